#pragma once

#include <QString>

#include "platform/report/report_document.h"

namespace report {

struct FindHit {
    int page = -1;  // 0-based
    int item = -1;  // into the page's items
    int start = 0;
    int length = 0;
    bool valid() const { return page >= 0; }
};

// Searches the laid-out pages for a text, without regard to case, in
// reading order (top to bottom, then left to right), wrapping at the ends.
class TextFinder {
public:
    explicit TextFinder(const ReportDocument& document) : doc_(document) {}

    // The first hit after `from`; with no valid `from`, the first from the
    // top of `startPage`. Invalid when the text is nowhere.
    FindHit next(const QString& text, const FindHit& from, int startPage) const;
    // The last hit before `from`; with no valid `from`, the last from the
    // bottom of `startPage`.
    FindHit previous(const QString& text, const FindHit& from, int startPage) const;

private:
    const ReportDocument& doc_;
};

}  // namespace report
