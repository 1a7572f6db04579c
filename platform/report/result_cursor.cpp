/*
 * Steps through the rows of one finished query result and hands out their fields, typed by the
 * server's column type. The position starts before the first row, so first() or next() must
 * succeed before a field can be read. StreamedCursor builds its raw fields with the same
 * rawFieldOf().
 */
#include "platform/report/result_cursor.h"

namespace report {

RawField::Kind rawFieldKind(unsigned type) {
    // The server's type OIDs of the built-in types written through.
    constexpr unsigned kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kName = 19,
                       kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043,
                       kTimestamp = 1114, kNumeric = 1700;
    switch (type) {
        case kText:
        case kVarchar:
        case kBpchar:
        case kName:
            return RawField::Kind::Text;
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return RawField::Kind::Integer;
        case kNumeric:
        case kFloat4:
        case kFloat8:
            return RawField::Kind::Decimal;
        case kTimestamp:
            return RawField::Kind::Timestamp;
        // Boolean and date columns, for instance, end up here.
        default:
            return RawField::Kind::Other;
    }
}

RawField rawFieldOf(const db::Result& result, int row, int column) {
    RawField f;
    f.data = result.rawText(row, column, &f.size);
    // A null pointer decides Null before the column type is looked at.
    f.kind = f.data ? rawFieldKind(result.typeOid(column)) : RawField::Kind::Null;
    return f;
}

bool ResultCursor::first() {
    row_ = 0;
    return row_ < result_.rows();
}

bool ResultCursor::next() {
    // Stops at rows(), so with two rows the calls give true, true, then false however often
    // repeated.
    if (row_ < result_.rows()) ++row_;
    return row_ < result_.rows();
}

bool ResultCursor::exactText(int field, QString* text) const {
    // The decimal types only (read as doubles); no number is parsed here.
    if (row_ < 0 || row_ >= result_.rows() || !result_.isDecimal(field) ||
        result_.isNull(row_, field))
        return false;
    *text = result_.text(row_, field);
    return true;
}

// A NULL field still returns true, with kind Null; false means no current row or no such column,
// and leaves `out` untouched.
bool ResultCursor::rawField(int field, RawField* out) const {
    if (row_ < 0 || row_ >= result_.rows() || field < 0 || field >= result_.columns()) return false;
    *out = rawFieldOf(result_, row_, field);
    return true;
}

}  // namespace report
