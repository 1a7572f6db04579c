#pragma once

#include <QFont>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <vector>

#include "platform/report/report_document.h"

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

// The text an item shows in its box: its whole text, or for a one-line text
// of an eliding style too wide for the box, the whole characters that fit
// followed by "…". The preview, the printer and the PDF show this.
QString shownText(const PageItem& item, const ObjectStyle& style);

// Painting units: hundredths of a millimetre.
constexpr double kPaintUnitsPerMm = 100.0;

// Glyphs of one font placed on the page, in painting units: glyph i sits at
// origin + positions[i] on its baseline and shows the character codes[i]
// (0 where unknown), or text[i] where there are no codes: one glyph per
// character. A PDF needs these to keep the text searchable.
struct PlacedGlyphs {
    QRawFont font;
    QPointF origin;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QList<char32_t> codes;
    QString text;
};

// A text item laid out as paintPage lays it out, for writers that place
// glyphs themselves.
struct PlacedText {
    std::vector<PlacedGlyphs> runs;
    std::vector<QRectF> underlines;  // filled rectangles
    QRectF clip;                     // null: the text stays within its rectangle
};

PlacedText placeText(const PageItem& item, const ObjectStyle& style);
// The same into `out`, whose lists keep their memory from one text to the
// next: a writer placing every text of a long report makes no allocations
// for most of them.
void placeText(const PageItem& item, const ObjectStyle& style, PlacedText& out);

// The rectangle (mm, on the page) a highlight covers, for scrolling to it.
QRectF highlightRect(const ReportDocument& document, const Page& page, const Highlight& highlight);

}  // namespace report
