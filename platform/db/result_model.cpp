/*
 * Shows a Result through Qt's table model calls, reading each cell from it when a view asks.
 * setResult() swaps the rows inside a model reset, and captions are kept apart from the result, so
 * they survive the swap.
 */
#include "platform/db/result_model.h"

namespace db {

void ResultModel::setResult(Result result) {
    beginResetModel();
    result_ = std::move(result);
    endResetModel();
}

void ResultModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    // Without columns there is no valid section range to announce.
    if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : result_.rows();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : result_.columns();
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole:
            // Display keeps the server's text, while EditRole hands out the typed value.
            return result_.text(index.row(), index.column());
        case Qt::EditRole:
            return result_.value(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return result_.isNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return section + 1;
    // A caption list shorter than the columns is allowed: with two captions, section 2 falls back
    // to its column name.
    if (section < captions_.size()) return captions_[section];
    return result_.columnName(section);
}

}  // namespace db
