/*
 * Gives cursors a default lookup of fields by name, and walks rows held in memory with an index
 * that starts before the first row.
 */
#include "platform/report/data_cursor.h"

namespace report {

int DataCursor::fieldIndex(const QString& name) const {
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

MemoryCursor::MemoryCursor(QStringList fields, QList<QVariantList> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {}

bool MemoryCursor::first() {
    row_ = 0;
    return row_ < rows_.size();
}

bool MemoryCursor::next() {
    // Stops one past the last row, so further calls stay false and value() gives null.
    if (row_ < rows_.size()) ++row_;
    return row_ < rows_.size();
}

QVariant MemoryCursor::value(int field) const {
    if (row_ < 0 || row_ >= rows_.size()) return {};
    const QVariantList& r = rows_[row_];
    return field >= 0 && field < r.size() ? r[field] : QVariant();
}

}  // namespace report
