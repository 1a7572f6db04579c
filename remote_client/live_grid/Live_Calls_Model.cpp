#include "remote_client/live_grid/Live_Calls_Model.h"

#include <QFont>
#include <QSet>
#include <algorithm>

#include "platform/db/result.h"
#include "platform/widgets/icons.h"

QString Raised_Alert_Column(const QString& alias) {
    // Through the index of the alerts by call; a call raises few if any.
    return QStringLiteral(
               "EXISTS (SELECT FROM Alerts WHERE Alerts.TelephoneCallID = "
               "%1.TelephoneCallID) AS Raised_Alert")
        .arg(alias);
}

db::PreparedStatement Live_Data_Statement(const QString& alias) {
    return {QStringLiteral("live_data_") + alias.toLower(),
            (QStringLiteral("SELECT %1.*, ") + Raised_Alert_Column(alias) +
             QStringLiteral(" FROM (SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, "
                            "TelephoneCallID DESC "
                            "LIMIT $1::bigint) AS %1 ORDER BY CallDateTime, TelephoneCallID"))
                .arg(alias)};
}

db::PreparedStatement Live_Data_Since_Statement(const QString& alias) {
    return {QStringLiteral("live_since_") + alias.toLower(),
            (QStringLiteral("SELECT %1.*, ") + Raised_Alert_Column(alias) +
             QStringLiteral(" FROM (SELECT * FROM TelephoneCalls WHERE CallDateTime >= "
                            "$2::timestamp ORDER BY CallDateTime DESC, TelephoneCallID DESC "
                            "LIMIT $1::bigint) AS %1 ORDER BY CallDateTime, TelephoneCallID"))
                .arg(alias)};
}

namespace {

// The call-type picture, drawn the same on a selected row: the style's tint
// of selected pictures would wash out the blue incoming one.
QIcon callPicture(const char* name) {
    const QIcon source = kalvoIcon(QString::fromLatin1(name));
    QIcon icon;
    for (const int size : {16, 32}) {
        const QPixmap pixmap = source.pixmap(size, size);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

}  // namespace

Live_Calls_Model::Live_Calls_Model(QList<Live_Column> columns, QObject* parent)
    : QAbstractTableModel(parent),
      columns_(std::move(columns)),
      out_(callPicture("call_out")),
      in_(callPicture("call_in")),
      unanswered_(callPicture("call_unanswered")) {
    Q_ASSERT(columns_.size() <= 32);
}

Live_Calls_Model::~Live_Calls_Model() = default;

void Live_Calls_Model::setHighlighting(Highlight_Test test, QColor cost, QColor duration,
                                       QColor ring) {
    test_ = std::move(test);
    costColour_ = cost;
    durationColour_ = duration;
    ringColour_ = ring;
    for (Row& r : rows_) {
        r.tested = 0;
        r.highlights = 0;
        applyHighlights(r);
    }
    if (!rows_.isEmpty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void Live_Calls_Model::setTestedColumns(const QList<bool>& shown) {
    quint32 mask = 0;
    for (qsizetype c = 0; c < columns_.size() && c < shown.size(); ++c)
        if (shown[c]) mask |= 1u << c;
    testedColumns_ = mask;
    const int lastColumn = columnCount() - 1;
    for (int r = 0; r < rows_.size(); ++r)
        if (applyHighlights(rows_[r])) emit dataChanged(index(r, 0), index(r, lastColumn));
}

namespace {

// The server's "t" of the alert column.
bool alertedAt(const db::Result& result, int row, int alertField) {
    if (alertField < 0) return false;
    int length = 0;
    const char* bytes = result.rawText(row, alertField, &length);
    return length == 1 && *bytes == 't';
}

// True when a cell's bytes from the server read as `text` (NULL as ""):
// compared where they are, without making a string of them, as long as
// they are ASCII, as the cells of a call nearly always are.
bool sameText(const QString& text, const char* bytes, int length) {
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (text.size() == length) {
        const QChar* t = text.constData();
        int i = 0;
        while (i < length && ascii(bytes[i]) && t[i].unicode() == static_cast<char16_t>(bytes[i]))
            ++i;
        if (i == length) return true;
        if (ascii(bytes[i])) return false;  // the first i characters match, the next does not
    } else if (std::all_of(bytes, bytes + length, ascii)) {
        return false;  // as many characters as bytes
    }
    return text == QString::fromUtf8(bytes, length);
}

}  // namespace

Live_Calls_Model::Row Live_Calls_Model::makeRow(const db::Result& result, int row,
                                                const QList<int>& fields, int idField,
                                                int alertField) const {
    Row r;
    r.id = idField >= 0 ? result.toInt64(row, idField, -1) : -1;
    r.alerted = alertedAt(result, row, alertField);
    r.texts.reserve(fields.size());
    for (const int f : fields) r.texts << (f >= 0 ? result.text(row, f) : QString());
    applyHighlights(r);
    return r;
}

bool Live_Calls_Model::sameRow(const Row& shown, const db::Result& result, int row,
                               const QList<int>& fields, int alertField) const {
    if (shown.alerted != alertedAt(result, row, alertField)) return false;
    for (qsizetype c = 0; c < fields.size(); ++c) {
        int length = 0;
        const char* bytes = fields[c] >= 0 ? result.rawText(row, fields[c], &length) : nullptr;
        if (!sameText(shown.texts[c], bytes, length)) return false;
    }
    return true;
}

bool Live_Calls_Model::applyHighlights(Row& row) const {
    if (!test_) return false;
    const quint32 before = row.highlights;
    for (qsizetype c = 0; c < columns_.size(); ++c) {
        const quint32 bit = 1u << c;
        const Live_Highlight kind = columns_[c].highlight;
        if (kind == Live_Highlight::None || !(testedColumns_ & bit) || (row.tested & bit)) continue;
        row.tested |= bit;
        if (test_(kind, row.texts[c])) row.highlights |= bit;
    }
    return row.highlights != before;
}

void Live_Calls_Model::Replace_Rows(const db::Result& result) {
    QList<int> fields;
    for (const Live_Column& c : columns_) fields << result.column(c.field);
    const int idField = result.column(QStringLiteral("TelephoneCallID"));
    const int timeField = result.column(QStringLiteral("CallDateTime"));
    const int alertField = result.column(QStringLiteral("Raised_Alert"));

    const int n = result.rows();
    oldestCallTime_ = n > 0 && timeField >= 0 ? result.text(0, timeField) : QString();
    // The incoming calls' ids first: a row is made only for a call not shown
    // yet or one whose cells changed, and a refresh mostly finds the calls
    // it shows as they were.
    QList<qint64> incoming(n);
    QSet<qint64> ids;
    ids.reserve(n);
    for (int r = 0; r < n; ++r) {
        incoming[r] = idField >= 0 ? result.toInt64(r, idField, -1) : -1;
        ids.insert(incoming[r]);
    }

    const int lastColumn = columnCount() - 1;
    if (shiftRows(result, incoming, fields, idField, alertField)) {
        emit dataChanged(index(0, 0), index(n - 1, lastColumn));
        return;
    }

    // One pass: afterwards rows 0..n-1 are the incoming rows in order. Rows
    // of calls still present are updated where they stand, so the view's
    // selection and scroll position follow them.
    int i = 0;
    while (i < n) {
        if (i < rows_.size() && rows_[i].id == incoming[i]) {
            if (!sameRow(rows_[i], result, i, fields, alertField)) {
                rows_[i] = makeRow(result, i, fields, idField, alertField);
                emit dataChanged(index(i, 0), index(i, lastColumn));
            }
            ++i;
        } else if (i < rows_.size() && !ids.contains(rows_[i].id)) {
            int end = i + 1;
            while (end < rows_.size() && !ids.contains(rows_[end].id)) ++end;
            beginRemoveRows({}, i, end - 1);
            rows_.remove(i, end - i);
            endRemoveRows();
        } else {
            int end = i + 1;
            if (i < rows_.size())
                while (end < n && incoming[end] != rows_[i].id) ++end;
            else
                end = n;
            beginInsertRows({}, i, end - 1);
            for (int k = i; k < end; ++k)
                rows_.insert(k, makeRow(result, k, fields, idField, alertField));
            endInsertRows();
            i = end;
        }
    }
    if (rows_.size() > n) {
        beginRemoveRows({}, n, static_cast<int>(rows_.size()) - 1);
        rows_.remove(n, rows_.size() - n);
        endRemoveRows();
    }
    rows_.squeeze();
}

bool Live_Calls_Model::shiftRows(const db::Result& result, const QList<qint64>& incoming,
                                 const QList<int>& fields, int idField, int alertField) {
    // The refresh after new calls: the grid was full, its oldest calls went
    // and as many new ones came after the rest. The rows move up in place as
    // one change of every row instead of a removal and an insertion, which
    // make the view lay out its rows, its header and its selection again
    // (several times the cost of the rows themselves). Both grids on this
    // model make the newest call current after each refresh, so no selection
    // has to follow a call up.
    const qsizetype n = incoming.size();
    if (n == 0 || rows_.size() != n) return false;
    qsizetype gone = 1;
    while (gone < n && rows_[gone].id != incoming[0]) ++gone;
    if (gone == n) return false;
    for (qsizetype r = gone; r < n; ++r)
        if (rows_[r].id != incoming[r - gone]) return false;
    rows_.remove(0, gone);
    for (int r = 0; r < n - gone; ++r)
        if (!sameRow(rows_[r], result, r, fields, alertField))
            rows_[r] = makeRow(result, r, fields, idField, alertField);
    for (int r = static_cast<int>(n - gone); r < n; ++r)
        rows_.append(makeRow(result, r, fields, idField, alertField));
    return true;
}

void Live_Calls_Model::clear() {
    oldestCallTime_.clear();
    if (rows_.isEmpty()) return;
    beginRemoveRows({}, 0, static_cast<int>(rows_.size()) - 1);
    rows_.clear();
    endRemoveRows();
}

QString Live_Calls_Model::text(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return {};
    return rows_[row].texts[column];
}

bool Live_Calls_Model::highlighted(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_.size()) return false;
    return rows_[row].highlights & (1u << column);
}

qint64 Live_Calls_Model::callId(int row) const {
    return row >= 0 && row < rows_.size() ? rows_[row].id : -1;
}

int Live_Calls_Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int Live_Calls_Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QColor Live_Calls_Model::colourFor(Live_Highlight kind) const {
    switch (kind) {
        case Live_Highlight::Cost:
            return costColour_;
        case Live_Highlight::Duration:
            return durationColour_;
        case Live_Highlight::Ring:
            return ringColour_;
        case Live_Highlight::None:
            break;
    }
    return {};
}

QVariant Live_Calls_Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const Live_Column& c = columns_[index.column()];
    const Row& r = rows_[index.row()];
    const QString& text = r.texts[index.column()];
    const bool lit = r.highlights & (1u << index.column());
    switch (role) {
        case Qt::DisplayRole:
            return c.icon ? QVariant() : QVariant(text);
        case Qt::DecorationRole:
            if (!c.icon) return {};
            if (text == QLatin1String("O") || text == QLatin1String("OT")) return out_;
            if (text == QLatin1String("I") || text == QLatin1String("IT")) return in_;
            if (text == QLatin1String("U")) return unanswered_;
            return {};
        case Qt::ToolTipRole:
            if (r.alerted && !c.icon) return QStringLiteral("This call raised an alert");
            if (!c.icon) return {};
            if (text == QLatin1String("O") || text == QLatin1String("OT"))
                return QStringLiteral("Outgoing");
            if (text == QLatin1String("I") || text == QLatin1String("IT"))
                return QStringLiteral("Incoming");
            if (text == QLatin1String("U")) return QStringLiteral("Unanswered");
            return {};
        case Qt::ForegroundRole:
            return lit ? QVariant(colourFor(c.highlight)) : QVariant();
        case Qt::FontRole:
            if (!lit) return {};
            {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        case Qt::BackgroundRole:
            return r.alerted ? QVariant(QColor(255, 214, 214)) : QVariant();
        case Live_Alert_Role:
            return r.alerted;
        default:
            return {};
    }
}

QVariant Live_Calls_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    return Live_Column_Header(columns_, section, orientation, role);
}

Qt::ItemFlags Live_Calls_Model::flags(const QModelIndex& index) const {
    return Live_Cell_Flags(index);
}
