#include "platform/report/page_painter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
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

// The fonts of one style, with the lines recently laid out in them: the
// texts of a long report repeat a lot (names, codes, amounts).
struct FontSet {
    QString family;
    double pointSize = 0;
    bool bold = false, italic = false, underline = false;
    QFont font;
    QRawFont raw;
    mutable QHash<QString, Line> lines;
};

// Bounds the memory of the laid-out lines of one style.
constexpr qsizetype kKeptLines = 2048;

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
    cache.push_back(std::move(set));
    return *cache.back();
}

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

Line cachedLine(const FontSet& f, const QString& text) {
    const auto it = f.lines.constFind(text);
    if (it != f.lines.constEnd()) return *it;
    if (f.lines.size() >= kKeptLines) f.lines.clear();
    const Line line = layOutLine(f, text);
    f.lines.insert(text, line);
    return line;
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
        const Line line = cachedLine(f, it.text);
        if (line.ok) {
            const double ascent = f.raw.ascent(), height = ascent + f.raw.descent();
            const QPointF origin(lineLeft(r, s, line.width), lineTop(r, s, height) + ascent);
            QGlyphRun run;
            run.setRawFont(f.raw);
            run.setGlyphIndexes(line.glyphs);
            run.setPositions(line.positions);
            run.setUnderline(s.underline);
            const bool overflows = line.width > r.width() + 1;
            if (overflows) {
                painter.save();
                painter.setClipRect(r, Qt::IntersectClip);
            }
            painter.drawGlyphRun(origin, run);
            if (overflows) painter.restore();
            return;
        }
    }
    painter.setFont(f.font);
    painter.drawText(
        r, int(s.align) | (s.wordWrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine)), it.text);
}

// The general layout of a text (wrapped, or with characters from a fallback
// font) in its rectangle, lines stacked as QPainter::drawText stacks them.
void placeLaidOut(PlacedText& out, const PageItem& it, const ObjectStyle& s, const QRectF& r,
                  const FontSet& f) {
    QTextLayout layout(it.text, f.font);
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
        for (const char32_t c : it.text.toUcs4()) {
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
    const Line line = cachedLine(f, it.text);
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
        width = fm.horizontalAdvance(it.text);
        start = fm.horizontalAdvance(it.text.left(h.start));
        end = start + fm.horizontalAdvance(it.text.mid(h.start, h.length));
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

PlacedText placeText(const PageItem& it, const ObjectStyle& s) {
    PlacedText out;
    const QRectF r = textRect(it, s);
    const FontSet& f = fontsFor(s);
    if (!s.wordWrap) {
        Line line = cachedLine(f, it.text);
        if (line.ok) {
            const double ascent = f.raw.ascent(), height = ascent + f.raw.descent();
            PlacedGlyphs run;
            run.font = f.raw;
            run.origin = QPointF(lineLeft(r, s, line.width), lineTop(r, s, height) + ascent);
            run.glyphs = std::move(line.glyphs);
            run.positions = std::move(line.positions);
            run.text = it.text;
            if (line.width > r.width() + 1) out.clip = r;
            if (s.underline) {
                const QFontMetricsF fm(f.font);
                const double t = fm.lineWidth();
                out.underlines.emplace_back(
                    run.origin.x(), run.origin.y() + fm.underlinePos() - t / 2, line.width, t);
            }
            out.runs.push_back(std::move(run));
            return out;
        }
    }
    placeLaidOut(out, it, s, r, f);
    return out;
}

QRectF highlightRect(const ReportDocument& doc, const Page& page, const Highlight& h) {
    if (h.item < 0 || h.item >= int(page.items.size())) return {};
    const PageItem& it = page.items[size_t(h.item)];
    const QRectF r = hitRect(it, doc.styles[it.style], h);
    return QRectF(r.x() / kUnits, r.y() / kUnits, r.width() / kUnits, r.height() / kUnits);
}

}  // namespace report
