/*
 * Presents one query result to a table view through a list of described columns. setResult() swaps
 * in the rows and works out which result column feeds each described one; data() then reads cells
 * through that mapping. text() and rowValues() go by the result's own column names instead, so
 * they also reach fields the grid does not describe.
 */
#include "remote_client/reference/Reference_Model.h"

#include <QApplication>
#include <QStyle>

Reference_Model::Reference_Model(QList<Reference_Column> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
    marker_ = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Until a result arrives each column maps to -1, which data() answers with an empty value.
    for (int i = 0; i < columns_.size(); ++i) fieldIndex_ << -1;
}

void Reference_Model::setResult(db::Result result) {
    beginResetModel();
    result_ = std::move(result);
    // Result columns may come in another order than the described ones, so the mapping is rebuilt
    // inside the reset, before views ask for cells.
    for (int i = 0; i < columns_.size(); ++i) fieldIndex_[i] = result_.column(columns_[i].field);
    endResetModel();
}

QString Reference_Model::text(int row, const QString& field) const {
    const int c = result_.column(field);
    if (c < 0 || row < 0 || row >= result_.rows()) return {};
    return result_.text(row, c);
}

Reference_Values Reference_Model::rowValues(int row) const {
    Reference_Values values;
    // Callers may pass -1 for no current row and get an empty set.
    if (row < 0 || row >= result_.rows()) return values;
    for (int c = 0; c < result_.columns(); ++c) {
        QVariant v = result_.value(row, c);
        if (v.typeId() == QMetaType::QString) v = v.toString().trimmed();
        // Names are stored in lower case, so lookups must use lower case too.
        values.insert(result_.columnName(c).toLower(), v);
    }
    return values;
}

int Reference_Model::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent reports none.
    return parent.isValid() ? 0 : result_.rows();
}

int Reference_Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant Reference_Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int c = fieldIndex_.value(index.column(), -1);
    if (c < 0) return {};
    const Reference_Column& column = columns_[index.column()];
    // Each kind answers a single role: a Check column gives a tick state and no text, and a Marker
    // column shows its icon only for the value 1.
    switch (column.show) {
        case Column_Show::Check:
            if (role == Qt::CheckStateRole)
                return result_.toBool(index.row(), c) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Column_Show::Marker:
            if (role == Qt::DecorationRole && result_.toInt(index.row(), c) == 1) return marker_;
            return {};
        case Column_Show::Blank_None:
            if (role == Qt::DisplayRole) {
                const QString t = result_.text(index.row(), c);
                return t == QLatin1String("None...") ? QString() : t;
            }
            return {};
        case Column_Show::Text:
            if (role == Qt::DisplayRole) return result_.text(index.row(), c);
            return {};
    }
    return {};
}

QVariant Reference_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columns_.size())
        return columns_[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags Reference_Model::flags(const QModelIndex& index) const {
    // Without the user-checkable flag the ticks are display only.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
