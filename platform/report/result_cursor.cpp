#include "platform/report/result_cursor.h"

namespace report {

bool ResultCursor::first() {
    row_ = 0;
    return row_ < result_.rows();
}

bool ResultCursor::next() {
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

}  // namespace report
