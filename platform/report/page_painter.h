#pragma once

#include <QFont>

#include "platform/report/document.h"

class QPainter;

namespace report {

// A stretch of one text item to mark, such as a hit of the preview's Find.
struct Highlight {
    int item = -1;
    int start = 0;
    int length = 0;
};

// Where Arial (and its serif and fixed-pitch siblings) is not installed,
// their metric twins from the Liberation family stand in, so a page lays
// out and breaks lines the same on every workstation. Safe to call often.
void installFontSubstitutes();

// The font of a style for painting in hundredths of a millimetre.
QFont paintFont(const ObjectStyle& style);

// Paints a page with its top-left corner at the painter's origin, at
// `pixelsPerMm` device pixels per millimetre. The painter's state is kept.
void paintPage(QPainter& painter, const ReportDocument& document, const Page& page,
               double pixelsPerMm, const Highlight* highlight = nullptr);

// The rectangle (mm, on the page) a highlight covers, for scrolling to it.
QRectF highlightRect(const ReportDocument& document, const Page& page, const Highlight& highlight);

}  // namespace report
