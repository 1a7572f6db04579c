/*
 * Moves a row index over a held result, from which exactText() reads.
 */
#include "platform/report/result_cursor.h"

namespace report {

bool ResultCursor::first() {
    row_ = 0;
    return row_ < result_.rows();
}

bool ResultCursor::next() {
    // Stops at rows(), so further calls keep returning false; from -1 it reaches row 0.
    if (row_ < result_.rows()) ++row_;
    return row_ < result_.rows();
}

bool ResultCursor::exactText(int field, QString* text) const {
    if (row_ < 0 || row_ >= result_.rows() || !result_.isNumeric(field) ||
        result_.isNull(row_, field))
        return false;
    const QVariant v = result_.value(row_, field);
    // As with the refusals above, `text` stays untouched.
    if (v.typeId() != QMetaType::Double) return false;
    *text = result_.text(row_, field);
    return true;
}

}  // namespace report
