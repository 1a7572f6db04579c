#include "platform/report/page_painter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace report {

namespace {
// Painting works in hundredths of a millimetre so that fonts, which take
// whole pixel sizes, still land within a fraction of a percent.
constexpr double kUnits = kPaintUnitsPerMm;
constexpr double kPointInUnits = 25.4 / 72.0 * kUnits;

QRectF unitsRect(const PageItem& it) {
    return QRectF(it.x * kUnits, it.y * kUnits, it.w * kUnits, it.h * kUnits);
}

QRectF textRect(const PageItem& it, const ObjectStyle& s) {
    const double pad = s.padding * kUnits;
    QRectF r = unitsRect(it);
    if (r.width() > 2 * pad) r.adjust(pad, 0, -pad, 0);
    return r;
}

// A one-line text laid out from the font's character map and kerning,
// without the general text layout: report texts are short single lines, and
// this is most of the cost of a page. Texts the font cannot show (missing
// glyphs) and wrapped texts go through the general layout instead.
struct Line {
    QList<quint32> glyphs;
    QList<QPointF> positions;  // from the start of the line, on the baseline
    double width = 0;
    bool ok = false;
};

// What a line costs is looking its characters up: per character of the
// Latin-1 range, the glyph, and for each character that may follow it the
// kerned advance, filled in as they are met. A line of such characters, a
// date or an amount never seen before, then costs a table lookup per
// character and comes out exactly as QRawFont lays the whole line out, since
// its advances are per glyph and its kerning per pair of neighbours.
struct CharTables {
    static constexpr int kCodes = 256;
    static constexpr qint32 kUnknown = -1, kOther = -2;  // kOther: the general line layout
    std::array<qint32, kCodes> glyph;
    std::array<float, kCodes> last;  // the advance of a line's last character
    std::vector<float> pair;         // kerned advance of [first * kCodes + next]; NaN unknown
    CharTables() : pair(size_t(kCodes) * kCodes, std::numeric_limits<float>::quiet_NaN()) {
        glyph.fill(kUnknown);
        last.fill(std::numeric_limits<float>::quiet_NaN());
    }
};

// The fonts of one style, with the glyphs and advances of its characters.
struct FontSet {
    QString family;
    double pointSize = 0;
    bool bold = false, italic = false, underline = false;
    QFont font;
    QRawFont raw;
    double ascent = 0, height = 0;  // of the line box: ascent plus descent
    mutable std::unique_ptr<CharTables> chars;
};

const FontSet& fontsFor(const ObjectStyle& s) {
    thread_local std::vector<std::unique_ptr<FontSet>> cache;
    for (const auto& f : cache)
        if (f->pointSize == s.pointSize && f->bold == s.bold && f->italic == s.italic &&
            f->underline == s.underline && f->family == s.family)
            return *f;
    auto set = std::make_unique<FontSet>();
    set->family = s.family;
    set->pointSize = s.pointSize;
    set->bold = s.bold;
    set->italic = s.italic;
    set->underline = s.underline;
    set->font = paintFont(s);
    set->raw = QRawFont::fromFont(set->font);
    set->ascent = set->raw.ascent();
    set->height = set->ascent + set->raw.descent();
    cache.push_back(std::move(set));
    return *cache.back();
}

// The line as QRawFont lays it out from the whole text.
Line layOutLine(const FontSet& f, const QString& text) {
    Line line;
    if (!f.raw.isValid()) return line;
    line.glyphs = f.raw.glyphIndexesForString(text);
    if (line.glyphs.size() != text.size()) return line;  // surrogate pairs and the like
    for (qsizetype i = 0; i < text.size(); ++i)
        if (line.glyphs[i] == 0 && !text[i].isSpace()) return line;
    const QList<QPointF> advances =
        f.raw.advancesForGlyphIndexes(line.glyphs, QRawFont::KernedAdvances);
    line.positions.resize(advances.size());
    double x = 0;
    for (qsizetype i = 0; i < advances.size(); ++i) {
        line.positions[i] = QPointF(x, 0);
        x += advances[i].x();
    }
    line.width = x;
    line.ok = true;
    return line;
}

qint32 glyphOf(const FontSet& f, CharTables& t, char16_t c) {
    qint32& g = t.glyph[c];
    if (g == CharTables::kUnknown) {
        const QList<quint32> one = f.raw.glyphIndexesForString(QString(QChar(c)));
        // Glyph 0 shows nothing: only white space may have it.
        g = one.size() == 1 && (one[0] != 0 || QChar(c).isSpace()) && one[0] <= 0x7fffffffu
                ? qint32(one[0])
                : CharTables::kOther;
    }
    return g;
}

// An advance of QRawFont's, kept as a float where that is exact (its
// advances are whole 64ths of a unit); NaN where it is not.
float keptAdvance(double advance) {
    const float kept = float(advance);
    return double(kept) == advance ? kept : std::numeric_limits<float>::quiet_NaN();
}

// False where a character is beyond the tables or needs the general layout.
bool tableLine(const FontSet& f, const QString& text, QList<quint32>& glyphs,
               QList<QPointF>& positions, double* width) {
    const qsizetype n = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= CharTables::kCodes) return false;
    if (!f.chars) f.chars = std::make_unique<CharTables>();
    CharTables& t = *f.chars;
    glyphs.resize(n);
    positions.resize(n);
    double x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const qint32 g = glyphOf(f, t, s[i]);
        if (g == CharTables::kOther) return false;
        glyphs[i] = quint32(g);
        positions[i] = QPointF(x, 0);
        float advance;
        if (i + 1 < n) {
            float& kept = t.pair[size_t(s[i]) * CharTables::kCodes + s[i + 1]];
            if (std::isnan(kept)) {
                const qint32 next = glyphOf(f, t, s[i + 1]);
                if (next == CharTables::kOther) return false;
                const quint32 two[2] = {quint32(g), quint32(next)};
                QPointF advances[2];
                if (!f.raw.advancesForGlyphIndexes(two, advances, 2, QRawFont::KernedAdvances))
                    return false;
                kept = keptAdvance(advances[0].x());
                if (std::isnan(kept)) return false;
            }
            advance = kept;
        } else {
            float& kept = t.last[s[i]];
            if (std::isnan(kept)) {
                const quint32 one = quint32(g);
                QPointF a;
                if (!f.raw.advancesForGlyphIndexes(&one, &a, 1, QRawFont::KernedAdvances))
                    return false;
                kept = keptAdvance(a.x());
                if (std::isnan(kept)) return false;
            }
            advance = kept;
        }
        x += double(advance);
    }
    *width = x;
    return true;
}

Line lineOf(const FontSet& f, const QString& text) {
    Line line;
    line.ok = f.raw.isValid() && tableLine(f, text, line.glyphs, line.positions, &line.width);
    return line.ok ? line : layOutLine(f, text);
}

double widthOf(const FontSet& f, const QString& text) {
    const Line line = lineOf(f, text);
    return line.ok ? line.width : QFontMetricsF(f.font).horizontalAdvance(text);
}

// The slack a one-line text may overrun its box by before it is cut.
double roomFor(const QRectF& r) {
    return r.width() + 1;
}

// A text too wide for `room` as it shows in an eliding style: as many whole
// characters as fit (trailing blanks dropped) and "…".
QString elidedToFit(const QString& text, const FontSet& f, double room) {
    // Where each character ends, so that a cut never splits one.
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    const auto firstCharacters = [&](size_t n) {
        QString t = text.left(n ? ends[n - 1] : 0);
        while (!t.isEmpty() && t.back().isSpace()) t.chop(1);
        return t + QChar(u'\u2026');
    };
    // The most characters that fit beside the ellipsis; none when even it
    // alone is wider than the box (it is then cut at the box as any text).
    size_t fit = 0, over = ends.size();  // the whole text does not fit
    while (over - fit > 1) {
        const size_t mid = fit + (over - fit) / 2;
        if (widthOf(f, firstCharacters(mid)) <= room)
            fit = mid;
        else
            over = mid;
    }
    return firstCharacters(fit);
}

// What a text shows in its box `r`: the item's text, or `storage` holding
// it elided. The preview, the printer and the PDF all show what this gives.
const QString& shownText(const PageItem& it, const ObjectStyle& s, const QRectF& r,
                         const FontSet& f, QString& storage) {
    if (!s.elide || s.wordWrap || it.text.isEmpty()) return it.text;
    if (widthOf(f, it.text) <= roomFor(r)) return it.text;
    storage = elidedToFit(it.text, f, roomFor(r));
    return storage;
}

double lineLeft(const QRectF& r, const ObjectStyle& s, double width) {
    if (s.align & Qt::AlignRight) return r.right() - width;
    if (s.align & Qt::AlignHCenter) return r.center().x() - width / 2;
    return r.left();
}

// Top of the line box (ascent plus descent) within the rectangle.
double lineTop(const QRectF& r, const ObjectStyle& s, double height) {
    if (s.align & Qt::AlignBottom) return r.bottom() - height;
    if (s.align & Qt::AlignVCenter) return r.center().y() - height / 2;
    return r.top();
}

void drawText(QPainter& painter, const PageItem& it, const ObjectStyle& s) {
    const QRectF r = textRect(it, s);
    const FontSet& f = fontsFor(s);
    painter.setPen(s.color);
    if (!s.wordWrap) {
        // Laid out once; a second time only when it has to be elided.
        Line line = lineOf(f, it.text);
        if (line.ok && s.elide && line.width > roomFor(r))
            line = lineOf(f, elidedToFit(it.text, f, roomFor(r)));
        if (line.ok) {
            const double ascent = f.raw.ascent(), height = ascent + f.raw.descent();
            const QPointF origin(lineLeft(r, s, line.width), lineTop(r, s, height) + ascent);
            QGlyphRun run;
            run.setRawFont(f.raw);
            run.setGlyphIndexes(line.glyphs);
            run.setPositions(line.positions);
            run.setUnderline(s.underline);
            const bool overflows = line.width > roomFor(r);
            if (overflows) {
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
            }
            painter.drawGlyphRun(origin, run);
            if (overflows) painter.restore();
            return;
        }
    }
    QString elided;
    const QString& text = shownText(it, s, r, f, elided);
    painter.setFont(f.font);
    painter.drawText(
        r, int(s.align) | (s.wordWrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine)), text);
}

// The general layout of a text (wrapped, or with characters from a fallback
// font) in its rectangle, lines stacked as QPainter::drawText stacks them.
void placeLaidOut(PlacedText& out, const QString& text, const ObjectStyle& s, const QRectF& r,
                  const FontSet& f) {
    QTextLayout layout(text, f.font);
    QTextOption option(s.align & Qt::AlignHorizontal_Mask);
    option.setWrapMode(s.wordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    if (!s.wordWrap) option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    const QFontMetricsF fm(f.font);
    const double leading = fm.leading();
    double height = -leading, width = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(0.0, r.width()));
        height += leading;
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    double yoff = 0;
    if (s.align & Qt::AlignBottom) yoff = r.height() - height;
    if (s.align & Qt::AlignVCenter) yoff = (r.height() - height) / 2;
    const QPointF origin(r.left(), r.top() + yoff);
    if (height > r.height() + 1 || width > r.width() + 1) out.clip = r;

    for (const QGlyphRun& g : layout.glyphRuns()) {
        PlacedGlyphs run;
        run.font = g.rawFont();
        run.origin = origin;
        run.glyphs = g.glyphIndexes();
        run.positions = g.positions();
        // Which character each glyph shows, by looking the characters up.
        QHash<quint32, char32_t> shown;
        for (const char32_t c : text.toUcs4()) {
            const QList<quint32> one = run.font.glyphIndexesForString(QString::fromUcs4(&c, 1));
            if (!one.isEmpty() && one.first() != 0 && !shown.contains(one.first()))
                shown.insert(one.first(), c);
        }
        run.codes.reserve(run.glyphs.size());
        for (quint32 glyph : run.glyphs) run.codes.append(shown.value(glyph, 0));
        out.runs.push_back(std::move(run));
    }
    if (s.underline) {
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double t = fm.lineWidth();
            out.underlines.emplace_back(
                origin.x() + line.x() + line.cursorToX(0),
                origin.y() + line.y() + line.ascent() + fm.underlinePos() - t / 2,
                line.naturalTextWidth(), t);
        }
    }
}

// The hit's rectangle in painting units.
QRectF hitRect(const PageItem& it, const ObjectStyle& s, const Highlight& h) {
    const QRectF r = textRect(it, s);
    if (s.wordWrap) return r;
    const FontSet& f = fontsFor(s);
    QString elided;
    const QString& text = shownText(it, s, r, f, elided);
    const Line line = lineOf(f, text);
    double start = 0, end = 0, width = 0, height = 0;
    if (line.ok) {
        width = line.width;
        const qsizetype a = std::clamp<qsizetype>(h.start, 0, line.positions.size());
        const qsizetype b = std::clamp<qsizetype>(h.start + h.length, 0, line.positions.size());
        start = a < line.positions.size() ? line.positions[a].x() : width;
        end = b < line.positions.size() ? line.positions[b].x() : width;
        height = f.raw.ascent() + f.raw.descent();
    } else {
        const QFontMetricsF fm(f.font);
        width = fm.horizontalAdvance(text);
        start = fm.horizontalAdvance(text.left(h.start));
        end = start + fm.horizontalAdvance(text.mid(h.start, h.length));
        height = fm.height();
    }
    height = std::min(r.height(), height);
    const double left = lineLeft(r, s, width);
    return QRectF(left + start, lineTop(r, s, height), end - start, height);
}
}  // namespace

void installFontSubstitutes() {
    static bool done = false;
    if (done) return;
    done = true;
    const struct {
        const char* family;
        const char* twin;
    } twins[] = {{"Arial", "Liberation Sans"},
                 {"Times New Roman", "Liberation Serif"},
                 {"Courier New", "Liberation Mono"}};
    for (const auto& t : twins) {
        const QString family = QLatin1String(t.family);
        if (!QFontDatabase::hasFamily(family))
            QFont::insertSubstitution(family, QLatin1String(t.twin));
    }
}

QFont paintFont(const ObjectStyle& s) {
    installFontSubstitutes();
    QFont f(s.family);
    f.setPixelSize(std::max(1, int(std::lround(s.pointSize * kPointInUnits))));
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    // Unhinted outlines scale exactly, so the preview at any zoom, the
    // printer and the PDF place every glyph alike.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

void paintPage(QPainter& painter, const ReportDocument& doc, const Page& page, double pixelsPerMm,
               const Highlight* highlight) {
    painter.save();
    painter.scale(pixelsPerMm / kUnits, pixelsPerMm / kUnits);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    for (size_t i = 0; i < page.items.size(); ++i) {
        const PageItem& it = page.items[i];
        if (it.style >= doc.styles.size()) continue;
        const ObjectStyle& s = doc.styles[it.style];
        switch (it.kind) {
            case PageItem::Kind::Line: {
                QPen pen(s.color, std::max(1.0, s.lineWidth * kUnits), s.lineStyle, Qt::FlatCap);
                painter.setPen(pen);
                painter.drawLine(QPointF(it.x * kUnits, it.y * kUnits),
                                 QPointF((it.x + it.w) * kUnits, (it.y + it.h) * kUnits));
                break;
            }
            case PageItem::Kind::Box:
            case PageItem::Kind::Text: {
                const QRectF r = unitsRect(it);
                if (s.fill.isValid()) painter.fillRect(r, s.fill);
                if (s.border.isValid()) {
                    const double w = std::max(1.0, s.borderWidth * kUnits);
                    painter.setPen(QPen(s.border, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
                }
                if (it.kind == PageItem::Kind::Box || it.text.isEmpty()) break;
                if (highlight && highlight->item == int(i))
                    painter.fillRect(hitRect(it, s, *highlight), QColor(255, 214, 0, 160));
                drawText(painter, it, s);
                break;
            }
        }
    }
    painter.restore();
}

QString shownText(const PageItem& it, const ObjectStyle& s) {
    QString elided;
    return shownText(it, s, textRect(it, s), fontsFor(s), elided);
}

PlacedText placeText(const PageItem& it, const ObjectStyle& s) {
    PlacedText out;
    placeText(it, s, out);
    return out;
}

void placeText(const PageItem& it, const ObjectStyle& s, PlacedText& out) {
    out.underlines.clear();
    out.clip = QRectF();
    const QRectF r = textRect(it, s);
    const FontSet& f = fontsFor(s);
    if (!s.wordWrap) {
        out.runs.resize(1);
        PlacedGlyphs& run = out.runs.front();
        double width = 0;
        const auto layOut = [&](const QString& text) {
            if (f.raw.isValid() && tableLine(f, text, run.glyphs, run.positions, &width))
                return true;
            Line line = layOutLine(f, text);
            if (!line.ok) return false;
            run.glyphs = std::move(line.glyphs);
            run.positions = std::move(line.positions);
            width = line.width;
            return true;
        };
        // Laid out once; a second time only when it has to be elided.
        bool ok = layOut(it.text);
        QString elided;
        if (ok && s.elide && width > roomFor(r)) {
            elided = elidedToFit(it.text, f, roomFor(r));
            ok = layOut(elided);
        }
        if (ok) {
            run.font = f.raw;
            run.origin = QPointF(lineLeft(r, s, width), lineTop(r, s, f.height) + f.ascent);
            run.codes.clear();
            run.text = elided.isNull() ? it.text : elided;
            if (width > roomFor(r)) out.clip = r;
            if (s.underline) {
                const QFontMetricsF fm(f.font);
                const double t = fm.lineWidth();
                out.underlines.emplace_back(run.origin.x(),
                                            run.origin.y() + fm.underlinePos() - t / 2, width, t);
            }
            return;
        }
    }
    out.runs.clear();
    QString elided;
    placeLaidOut(out, shownText(it, s, r, f, elided), s, r, f);
}

QRectF highlightRect(const ReportDocument& doc, const Page& page, const Highlight& h) {
    if (h.item < 0 || h.item >= int(page.items.size())) return {};
    const PageItem& it = page.items[size_t(h.item)];
    const QRectF r = hitRect(it, doc.styles[it.style], h);
    return QRectF(r.x() / kUnits, r.y() / kUnits, r.width() / kUnits, r.height() / kUnits);
}

}  // namespace report
