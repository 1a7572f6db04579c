// Texts placed for the PDF writer from its per-character glyph and advance
// tables land exactly where QRawFont lays the whole line out, for texts met
// once or often, in every style, and texts the tables cannot hold still go
// through the general layout.
#include <gtest/gtest.h>

#include <QRawFont>

#include "platform/report/page_painter.h"

using namespace report;

namespace {

// The line as QRawFont lays it out from the whole text, in painting units
// from the start of the line.
struct WholeLine {
    QList<quint32> glyphs;
    QList<QPointF> positions;
};

WholeLine wholeLine(const ObjectStyle& s, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(paintFont(s));
    WholeLine line;
    line.glyphs = raw.glyphIndexesForString(text);
    const QList<QPointF> advances =
        raw.advancesForGlyphIndexes(line.glyphs, QRawFont::KernedAdvances);
    double x = 0;
    for (const QPointF& a : advances) {
        line.positions.append(QPointF(x, 0));
        x += a.x();
    }
    return line;
}

PageItem itemOf(const QString& text) {
    PageItem it;
    it.x = 10;
    it.y = 20;
    it.w = 400;  // wide enough for every text below
    it.h = 5;
    it.text = text;
    return it;
}

ObjectStyle styleOf(const char* family, double size, bool bold, bool italic) {
    ObjectStyle s;
    s.family = QString::fromLatin1(family);
    s.pointSize = size;
    s.bold = bold;
    s.italic = italic;
    return s;
}

const ObjectStyle kStyles[] = {
    styleOf("Arial", 8, false, false),         styleOf("Arial", 8, true, false),
    styleOf("Arial", 11, false, true),         styleOf("Times New Roman", 9, false, false),
    styleOf("Courier New", 7.5, false, false),
};

// Dates, times, amounts and numbers (unique in every row of a report),
// kerning pairs, Latin-1 letters, blanks and the empty text.
const char* const kTexts[] = {
    "21/12/2026 14:03:50",
    "2026-12-31 23:59:59",
    "R 1,234,567.89",
    "-0.25",
    "00:29:59",
    "0821 555 0199",
    "AVAWAY To Ta Te Yo LT P. V, F.",
    "Wolf & Wüst, Zoë Ørsted (ÀÉÎÕÜ) ß ÿ",
    "  leading and trailing  ",
    "\ttab",
    "",
    "x",
};

TEST(GlyphRuns, LikeTheWholeLineLayoutInEveryStyle) {
    for (int pass = 0; pass < 2; ++pass)  // first filling the tables, then from them
        for (const ObjectStyle& s : kStyles)
            for (const char* t : kTexts) {
                const QString text = QString::fromUtf8(t);
                const PlacedText placed = placeText(itemOf(text), s);
                ASSERT_EQ(placed.runs.size(), 1u) << t;
                const PlacedGlyphs& run = placed.runs.front();
                const WholeLine expected = wholeLine(s, text);
                EXPECT_EQ(run.glyphs, expected.glyphs) << t << " in " << s.family.toStdString();
                // Exactly: the PDF writes these positions, and its bytes must not move.
                EXPECT_EQ(run.positions, expected.positions)
                    << t << " in " << s.family.toStdString();
                EXPECT_EQ(run.text, text);
            }
}

TEST(GlyphRuns, ReusedListsGiveWhatFreshOnesGive) {
    const ObjectStyle& s = kStyles[0];
    PlacedText reused;
    const char* const texts[] = {"A long text of forty characters or so, 1", "12",          "",
                                 "Zürich – a dash beyond Latin-1",           "Short again", "→"};
    for (const char* t : texts) {
        const PageItem it = itemOf(QString::fromUtf8(t));
        placeText(it, s, reused);
        const PlacedText fresh = placeText(it, s);
        ASSERT_EQ(reused.runs.size(), fresh.runs.size()) << t;
        for (size_t i = 0; i < fresh.runs.size(); ++i) {
            EXPECT_EQ(reused.runs[i].glyphs, fresh.runs[i].glyphs) << t;
            EXPECT_EQ(reused.runs[i].positions, fresh.runs[i].positions) << t;
            EXPECT_EQ(reused.runs[i].codes, fresh.runs[i].codes) << t;
            EXPECT_EQ(reused.runs[i].origin, fresh.runs[i].origin) << t;
        }
        EXPECT_EQ(reused.clip, fresh.clip) << t;
        EXPECT_EQ(reused.underlines, fresh.underlines) << t;
    }
}

TEST(GlyphRuns, TextsBeyondTheTablesKeepTheirCharacters) {
    // A dash and an arrow are beyond Latin-1; the line still comes out as
    // QRawFont lays it, or through the general layout with its codes.
    const ObjectStyle& s = kStyles[0];
    for (const char* t : {"Zürich – Genève", "a → b", "€ 12.50"}) {
        const QString text = QString::fromUtf8(t);
        const PlacedText placed = placeText(itemOf(text), s);
        ASSERT_FALSE(placed.runs.empty()) << t;
        qsizetype glyphs = 0;
        for (const PlacedGlyphs& run : placed.runs) glyphs += run.glyphs.size();
        EXPECT_EQ(glyphs, text.size()) << t;
        if (placed.runs.size() == 1 && placed.runs[0].codes.isEmpty()) {
            const WholeLine expected = wholeLine(s, text);
            EXPECT_EQ(placed.runs[0].glyphs, expected.glyphs) << t;
            EXPECT_EQ(placed.runs[0].positions, expected.positions) << t;
        }
    }
}

}  // namespace
