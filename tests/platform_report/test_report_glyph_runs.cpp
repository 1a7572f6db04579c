// Texts placed for the PDF writer from its per-character glyph and advance
// tables land exactly where QRawFont lays the whole line out, for texts met
// once or often, in every style, and texts the tables cannot hold still go
// through the general layout.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>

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

double widthOf(const ObjectStyle& s, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(paintFont(s));
    double x = 0;
    for (const QPointF& a :
         raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::KernedAdvances))
        x += a.x();
    return x;
}

bool hasEveryGlyph(const ObjectStyle& s, const QString& text) {
    const QRawFont raw = QRawFont::fromFont(paintFont(s));
    const QList<quint32> glyphs = raw.glyphIndexesForString(text);
    return glyphs.size() == text.size() && !glyphs.contains(0u);
}

// Where each character of a text ends.
QList<qsizetype> characterEnds(const QString& text) {
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) ends << at;
    return ends;
}

constexpr char16_t kEllipsis = u'\u2026';

// A long destination in a column of Extension Detailed width: the text ends
// in "…" after the most whole characters that fit in the box, never half a
// letter; texts that fit, wrapped texts and styles without eliding print whole.
TEST(GlyphRuns, ElidedTextsEndInAnEllipsisAfterTheCharactersThatFit) {
    ObjectStyle elide = styleOf("Arial", 10, false, false);
    elide.elide = true;
    ObjectStyle right = elide;
    right.align = Qt::AlignRight | Qt::AlignVCenter;
    const QString acute = QStringLiteral("e\u0301");
    struct Case {
        QString text;
        float width;  // mm
        const ObjectStyle* style;
    };
    const Case cut[] = {
        {QStringLiteral("Sentinel Armed Response Services"), 40, &elide},
        {QStringLiteral("Sentinel Armed Response Services"), 40, &right},
        {QStringLiteral("Cape Town Metropolitan Municipality"), 30, &elide},
        {acute.repeated(40), 10, &elide},  // accents stay on their letter
        {QStringLiteral("9") + QStringLiteral("\U0001F600").repeated(20), 10,
         &elide},  // emoji whole
        {QStringLiteral("Ab cd ef gh ij kl mn op qr st uv wx yz"), 12, &elide},
    };
    for (const Case& c : cut) {
        PageItem it = itemOf(c.text);
        it.w = c.width;
        const QString shown = shownText(it, *c.style);
        SCOPED_TRACE(shown.toStdString());
        ASSERT_TRUE(shown.endsWith(kEllipsis));
        const QString kept = shown.chopped(1);
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_FALSE(kept.endsWith(u' ')) << "blanks before the ellipsis are dropped";
        EXPECT_TRUE(c.text.startsWith(kept));
        const QList<qsizetype> ends = characterEnds(c.text);
        ASSERT_TRUE(ends.contains(kept.size())) << "cut inside a character";
        const double room = (c.width - 2 * c.style->padding) * kPaintUnitsPerMm;
        if (hasEveryGlyph(*c.style, c.text)) {  // measurable here
            EXPECT_LE(widthOf(*c.style, shown), room + 1);
            // One character more would not have fitted.
            const qsizetype next = ends.at(ends.indexOf(kept.size()) + 1);
            QString longer = c.text.left(next);
            while (longer.endsWith(u' ')) longer.chop(1);
            EXPECT_GT(widthOf(*c.style, longer + kEllipsis), room + 1);
        }
        // The PDF places the shown text, inside the box, without cutting it.
        const PlacedText placed = placeText(it, *c.style);
        if (placed.runs.size() == 1 && placed.runs[0].codes.isEmpty()) {
            EXPECT_EQ(placed.runs[0].text, shown);
            EXPECT_TRUE(placed.clip.isNull());
        }
    }

    const Case whole[] = {
        {QStringLiteral("Jo Soap"), 40, &elide},
        {QStringLiteral("Sentinel Armed Response Services"), 120, &elide},
        {QString(), 10, &elide},
    };
    for (const Case& c : whole) {
        PageItem it = itemOf(c.text);
        it.w = c.width;
        EXPECT_EQ(shownText(it, *c.style), c.text);
    }
    PageItem narrow = itemOf(QStringLiteral("Sentinel Armed Response Services"));
    narrow.w = 40;
    ObjectStyle cutAtTheBox = elide;
    cutAtTheBox.elide = false;
    EXPECT_EQ(shownText(narrow, cutAtTheBox), narrow.text);
    EXPECT_FALSE(placeText(narrow, cutAtTheBox).clip.isNull()) << "cut at the box as before";
    ObjectStyle wrapped = elide;
    wrapped.wordWrap = true;
    EXPECT_EQ(shownText(narrow, wrapped), narrow.text);
    // A box narrower than the ellipsis itself shows what of it fits.
    narrow.w = 1.2f;
    EXPECT_EQ(shownText(narrow, elide), QString(QChar(kEllipsis)));
}

// The preview and the printer paint what the PDF places: an eliding text
// paints exactly as its shown text would, whole, without eliding.
TEST(GlyphRuns, ThePagePaintsTheElidedText) {
    ReportDocument doc;
    ObjectStyle elide = styleOf("Arial", 10, false, false);
    elide.elide = true;
    ObjectStyle plain = elide;
    plain.elide = false;
    doc.styles = {elide, plain};
    Page page;
    page.number = 1;
    PageItem it = itemOf(QStringLiteral("Sentinel Armed Response Services"));
    it.x = 5;
    it.y = 5;
    it.w = 40;
    const auto paint = [&](const PageItem& item) {
        page.items = {item};
        QImage image(600, 150, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        paintPage(p, doc, page, 12);
        p.end();
        return image;
    };
    const QImage elided = paint(it);
    PageItem asShown = it;
    asShown.text = shownText(it, elide);
    asShown.style = 1;
    ASSERT_NE(asShown.text, it.text);
    EXPECT_EQ(elided, paint(asShown));
    PageItem cut = it;
    cut.style = 1;
    EXPECT_NE(elided, paint(cut)) << "the elided text paints unlike the cut one";
}

}  // namespace
