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

}  // namespace report
