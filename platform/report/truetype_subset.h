#pragma once

#include <QByteArray>
#include <QRawFont>
#include <vector>

namespace report {

// A TrueType font program for embedding in a PDF, holding only the outlines
// of the glyphs marked in `used` (by glyph index) and of the glyphs those
// are built from. Glyph indexes stay as they are, so text drawn with the
// full font shows the same with the subset. Empty if the font has no
// TrueType outlines.
QByteArray subsetTrueType(const QRawFont& font, const std::vector<bool>& used);

// Metrics of a TrueType font read from its tables, in its own units.
struct TrueTypeMetrics {
    int unitsPerEm = 1000;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    int ascent = 0, descent = 0, capHeight = 0;
    double italicAngle = 0;
    std::vector<quint16> advances;  // by glyph index
    QString postScriptName;         // empty if the font has none
};

TrueTypeMetrics trueTypeMetrics(const QRawFont& font);

}  // namespace report
