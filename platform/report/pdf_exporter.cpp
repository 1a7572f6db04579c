#include "platform/report/pdf_exporter.h"

#include <QDateTime>
#include <QDir>
#include <QPen>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/safe_file.h"
#include "platform/report/page_painter.h"
#include "platform/report/truetype_subset.h"

namespace report {

// QPageSize takes the portrait form and the orientation turns it, so the shorter side always goes
// first. A setup of 297 x 210 becomes a size of 210 x 297 with Landscape, which gives 297 x 210
// back; a square page counts as Portrait.
QPageLayout pageLayoutOf(const PageSetup& setup) {
    const double shortSide = std::min(setup.width, setup.height);
    const double longSide = std::max(setup.width, setup.height);
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Millimeter);
    const auto orientation =
        setup.width > setup.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

namespace {

// Page streams are compressed at a fast level: the default level takes about
// twice as long on a long report for a file a sixth smaller.
constexpr int kPageCompression = 3;
// Used for font programs and character maps, which finish() writes once per font, so the slower
// level is paid far less often than it would be for page streams.
constexpr int kFontCompression = 9;

// Appends a decimal integer independent of the locale. The 24 characters hold any 64-bit value
// with its sign (at most 20), so to_chars cannot run out of room; it adds no terminator, hence the
// explicit length.
void appendInt(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));  // the (pointer, pointer) form makes a temporary
}

// A number with at most `decimals` (1 to 3) decimals, without trailing zeros.
void appendNum(std::string& out, double v, int decimals = 2) {
    // Works on a scaled integer, which avoids both exponents and a locale's decimal comma, neither
    // of which PDF accepts. With 2 decimals 12.5 becomes 1250, splits into 12 and 50, loses the
    // trailing zero and comes out as 12.5.
    static const long long scales[] = {1, 10, 100, 1000};
    const long long scale = scales[decimals];
    long long x = std::llround(v * double(scale));
    // The sign is taken after rounding, so -0.004 at two decimals is written as 0 and not as -0.
    if (x < 0) {
        out += '-';
        x = -x;
    }
    appendInt(out, x / scale);
    long long frac = x % scale;
    if (frac == 0) return;
    char digits[3];
    int n = decimals;
    // Filled from the right so that leading zeros of the fraction survive: 0.05 scales to 5, and
    // the digits become 0 and 5, not a lone 5.
    for (int i = n - 1; i >= 0; --i) {
        digits[i] = char('0' + frac % 10);
        frac /= 10;
    }
    while (n > 0 && digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, size_t(n));
}

// Four hex digits of the low 16 bits at `out`.
void hexDigits(char* out, quint32 v) {
    static const char hex[] = "0123456789ABCDEF";
    out[0] = hex[(v >> 12) & 15];
    out[1] = hex[(v >> 8) & 15];
    out[2] = hex[(v >> 4) & 15];
    out[3] = hex[v & 15];
}

// Characters above U+FFFF need two calls, one for each surrogate; pdfText gets this for free
// because a QString already holds UTF-16 units.
void appendHex16(std::string& out, quint32 v) {
    char b[4];
    hexDigits(b, v);
    out.append(b, 4);
}

// A text string of the document information: UTF-16 with its byte order mark.
std::string pdfText(const QString& text) {
    std::string out = "<FEFF";
    for (QChar c : text) appendHex16(out, c.unicode());
    out += '>';
    return out;
}

// A font of the document: one TrueType face, whatever the sizes it is used at.
struct PdfFont {
    // The raw font that first brought this face in; its size does not matter, as metrics are kept
    // relative to the em and the size is written with each font change.
    QRawFont raw;
    QString family, style;
    // Reserved when the font is first met, because pages refer to it long before writeFont()
    // writes it.
    int object = 0;  // the Type0 font
    TrueTypeMetrics metrics;
    std::vector<double> widths;  // PDF glyph widths (thousandths of the size), by glyph
    // Marked by glyphs() while pages are written and read by writeFont() to choose the subset, the
    // widths and the character map. It is complete only after the last page.
    std::vector<bool> used;
    std::vector<char32_t> unicode;  // what each used glyph shows
};

// What the content stream has set, so that it is set again only on a change.
struct GraphicsState {
    // These defaults are the ones PDF gives a new page: opaque black, line width 1, butt caps,
    // mitre joins, no dash, no font. They must stay equal to them, or the first change on a page
    // would be taken for no change and left out.
    QRgb fill = qRgb(0, 0, 0), stroke = qRgb(0, 0, 0);
    int fillAlpha = 255, strokeAlpha = 255;
    double lineWidth = 1;
    int cap = 0, join = 0;
    std::vector<double> dash;
    int font = -1;
    double fontSize = 0;
};

// One font's glyph shown on a page, with the character it shows (0 where
// unknown): what the page tells its document's font once it is written.
struct GlyphUse {
    int font;
    quint32 glyph;
    char32_t code;
};

// The document's fonts, shared by the pages being written at once. A page
// built on a worker thread only finds fonts; a font is added by the page
// that meets it first, on the writing thread in page order, so every font
// gets the number it gets when the pages are written one after another.
struct PdfFonts {
    std::mutex mutex;
    std::vector<std::unique_ptr<PdfFont>> list;

    // The font of `family` and `style`, or null. The family is compared
    // without regard to case: the fonts of one face made on two threads
    // give their family as "liberation sans" on one, "Liberation Sans" on
    // the other.
    PdfFont* find(const QString& family, const QString& style, int* index) {
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->style == style &&
                list[i]->family.compare(family, Qt::CaseInsensitive) == 0) {
                *index = int(i);
                return list[i].get();
            }
        return nullptr;
    }
    PdfFont* at(int index) {
        const std::lock_guard<std::mutex> lock(mutex);
        return list[size_t(index)].get();
    }
    int add(std::unique_ptr<PdfFont> font) {
        const std::lock_guard<std::mutex> lock(mutex);
        list.push_back(std::move(font));
        return int(list.size()) - 1;
    }
};

// A text that shows the total page count on a page written before the count
// is known. The page draws it where the text itself would be drawn, as a
// form the writer fills in once the layout has ended, with the colour the
// text would find there (the form sets its own font); the whole text is in
// the form, so a right-aligned or centred "3 of 120" sits where it would
// sit inline. Kept until the end, one a page: the item's text, box and
// style alone.
struct DeferredText {
    QString text;
    float x, y, w, h;
    quint16 style;
    quint8 fillAlpha;
    QRgb fill;
};

// One page's content stream, built from its items in the order and with
// the pens paintPage uses, and compressed: the work of a page that needs
// nothing of the pages before it, so pages are built side by side.
struct PageBuilder {
    const ReportDocument* doc = nullptr;
    PdfFonts* fonts = nullptr;
    // Makes a font met for the first time, numbered as the next object; null
    // where this page may only find fonts (a worker's): the page is then
    // built again in page order.
    std::function<int(const QRawFont&, const QString&, const QString&)> addFont;

    std::string content;
    QByteArray packed;  // the content, compressed
    std::vector<int> pageFonts, pageStates;
    std::vector<GlyphUse> shown;          // each glyph the first time on the page
    std::vector<DeferredText> deferred;   // the page's forms /T0, /T1 ... in order
    std::vector<std::vector<bool>> seen;  // by font, by glyph: in `shown`
    bool needsNewFont = false;

    std::vector<bool>& seenOf(int font, size_t glyphs) {
        if (seen.size() <= size_t(font)) seen.resize(size_t(font) + 1);
        std::vector<bool>& s = seen[size_t(font)];
        if (s.size() < glyphs) s.resize(glyphs, false);
        return s;
    }
    GraphicsState state;
    std::vector<GraphicsState> saved;
    bool inText = false;  // within BT and ET
    PlacedText placed;    // the text being written, its lists kept from text to text
    // The raw fonts met so far, with their document fonts.
    struct KnownFont {
        QRawFont raw;
        int index;
        PdfFont* font;
    };
    std::vector<KnownFont> fontOfRaw;

    // -1 where the font is new and this builder may not add it.
    int fontIndex(const QRawFont& raw, PdfFont** font) {
        for (const KnownFont& known : fontOfRaw)
            if (known.raw == raw) {
                *font = known.font;
                return known.index;
            }
        const QString family = raw.familyName(), style = raw.styleName();
        int index = -1;
        PdfFont* found = fonts->find(family, style, &index);
        if (!found) {
            if (!addFont) return -1;
            index = addFont(raw, family, style);
            found = fonts->at(index);
        }
        // Laid-out texts may bring raw fonts of their own; the list stays short.
        if (fontOfRaw.size() < 64) fontOfRaw.push_back(KnownFont{raw, index, found});
        *font = found;
        return index;
    }

    // Writes the three components as fractions of 1; `op` brings its leading space and tells fill
    // from stroke.
    static void colour(std::string& out, QRgb c, const char* op) {
        appendNum(out, qRed(c) / 255.0, 3);
        out += ' ';
        appendNum(out, qGreen(c) / 255.0, 3);
        out += ' ';
        appendNum(out, qBlue(c) / 255.0, 3);
        out += op;
    }

    // Transparency has no operator of its own in PDF and goes through a named graphics state. Fill
    // and stroke share one key space: alpha 128 is key 128 for fills and 384 for strokes, so one
    // number serves as resource name and lookup key.
    void setAlpha(int alpha, bool stroke) {
        int& current = stroke ? state.strokeAlpha : state.fillAlpha;
        if (current == alpha) return;
        current = alpha;
        const int key = alpha + (stroke ? 256 : 0);
        if (std::find(pageStates.begin(), pageStates.end(), key) == pageStates.end())
            pageStates.push_back(key);
        content += "/A";
        appendInt(content, key);
        content += " gs\n";
    }

    // The colour is compared without its alpha, which setAlpha() tracks separately; a change in
    // opacity alone thus writes no colour operator.
    void setFill(const QColor& c) {
        const QRgb rgb = c.rgb() & RGB_MASK;
        if (rgb != (state.fill & RGB_MASK)) {
            state.fill = rgb;
            colour(content, rgb, " rg\n");
        }
        setAlpha(c.alpha(), false);
    }

    // Writes only the pen settings that differ from the current ones. Width and dash lengths are
    // in painting units, because the page's matrix scales them along with the coordinates. An
    // empty dash writes [] 0 d, which returns to a solid line.
    void setStroke(const QColor& c, double width, int cap, int join,
                   const std::vector<double>& dash) {
        const QRgb rgb = c.rgb() & RGB_MASK;
        if (rgb != (state.stroke & RGB_MASK)) {
            state.stroke = rgb;
            colour(content, rgb, " RG\n");
        }
        setAlpha(c.alpha(), true);
        if (width != state.lineWidth) {
            state.lineWidth = width;
            appendNum(content, width);
            content += " w\n";
        }
        if (cap != state.cap) {
            state.cap = cap;
            appendInt(content, cap);
            content += " J\n";
        }
        if (join != state.join) {
            state.join = join;
            appendInt(content, join);
            content += " j\n";
        }
        if (dash != state.dash) {
            state.dash = dash;
            content += '[';
            for (size_t i = 0; i < dash.size(); ++i) {
                if (i) content += ' ';
                appendNum(content, dash[i]);
            }
            content += "] 0 d\n";
        }
    }

    // Any open text object is closed first, as paths may not be built between BT and ET. `op`
    // completes the line: fill, stroke, or clip.
    void rect(const QRectF& r, const char* op) {
        endText();
        appendNum(content, r.x());
        content += ' ';
        appendNum(content, r.y());
        content += ' ';
        appendNum(content, r.width());
        content += ' ';
        appendNum(content, r.height());
        content += " re";
        content += op;
    }

    // Pushes our copy of the state along with the reader's. Both must move together: after Q the
    // reader is back at the old colour and font, and without the matching restore() the next
    // setter would wrongly skip its operator. Every save() needs its restore() on the same page.
    void save() {
        endText();
        content += "q\n";
        saved.push_back(state);
    }
    void restore() {
        endText();
        content += "Q\n";
        state = saved.back();
        saved.pop_back();
    }

    // Places the text pen absolutely and opens the TJ array and its first hex string, which the
    // caller has to close. The -1 turns the glyphs upright again, since the page matrix flips the
    // y axis.
    void textMatrix(double x, double y) {
        content += "1 0 0 -1 ";
        appendNum(content, x, 1);
        content += ' ';
        appendNum(content, y, 1);
        content += " Tm\n[<";
    }

    // One text object per run: a single TJ, moving the pen only where the
    // kerned layout differs from the font's own advances.
    void glyphs(const PlacedGlyphs& run) {
        if (run.glyphs.isEmpty()) return;
        PdfFont* font = nullptr;
        const int index = fontIndex(run.font, &font);
        if (index < 0) {
            needsNewFont = true;
            return;
        }
        PdfFont& f = *font;
        const double size = run.font.pixelSize();
        if (std::find(pageFonts.begin(), pageFonts.end(), index) == pageFonts.end())
            pageFonts.push_back(index);
        if (!inText) {
            content += "BT\n";
            inText = true;
        }
        if (index != state.font || size != state.fontSize) {
            state.font = index;
            state.fontSize = size;
            content += "/F";
            appendInt(content, index);
            content += ' ';
            appendNum(content, size, 3);
            content += " Tf\n";
        }
        double penX = run.origin.x() + run.positions[0].x();
        double penY = run.origin.y() + run.positions[0].y();
        textMatrix(penX, penY);
        const size_t glyphCount = f.widths.size();
        // The glyphs' hex digits gather here and go to the stream in pieces.
        char hex[512];
        size_t hexLength = 0;
        const auto flush = [&] {
            content.append(hex, hexLength);
            hexLength = 0;
        };
        for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
            const quint32 g = run.glyphs[i];
            const double x = run.origin.x() + run.positions[i].x();
            const double y = run.origin.y() + run.positions[i].y();
            if (std::abs(y - penY) > 0.01) {
                flush();
                content += ">] TJ\n";
                penX = x;
                penY = y;
                textMatrix(penX, penY);
            } else {
                // Kerning; differences below half a thousandth of the size
                // (a few micrometres) are rounding and not written. Most
                // glyphs sit where the pen is, and are told apart without
                // rounding: below 4.5 the rounded shift stays under 0.5.
                const double tenths = (penX - x) * 10000.0 / size;
                const double shift = std::abs(tenths) < 4.5 ? 0 : std::round(tenths) / 10.0;
                if (std::abs(shift) >= 0.5) {
                    flush();
                    content += "> ";
                    appendNum(content, shift, 1);
                    content += " <";
                    penX -= shift * size / 1000.0;
                }
            }
            if (hexLength + 4 > sizeof hex) flush();
            hexDigits(hex + hexLength, g);
            hexLength += 4;
            if (g < glyphCount) {
                penX += f.widths[g] * size / 1000.0;
                const char32_t c = !run.codes.isEmpty()  ? (i < run.codes.size() ? run.codes[i] : 0)
                                   : i < run.text.size() ? run.text[i].unicode()
                                                         : 0;
                // The first of each glyph on the page is all its font needs.
                std::vector<bool>& seen = seenOf(index, glyphCount);
                if (!seen[g]) {
                    seen[g] = true;
                    shown.push_back(GlyphUse{index, g, c});
                }
            }
        }
        flush();
        content += ">] TJ\n";
    }

    // Must come before any path, q or Q, none of which is allowed inside a text object. Does
    // nothing when no text is open, so callers need not check.
    void endText() {
        if (!inText) return;
        content += "ET\n";
        inText = false;
    }

    // The form of a text waiting for the total page count (see DeferredText).
    void deferText(const PageItem& it) {
        endText();
        content += "/T";
        appendInt(content, qint64(deferred.size()));
        content += " Do\n";
        deferred.push_back(DeferredText{it.text, it.x, it.y, it.w, it.h, it.style,
                                        quint8(state.fillAlpha), state.fill});
    }

    // Draws one item's text inside the clip that placeText() asks for. The fill colour is set
    // after save(), so restore() takes it back along with the clip. Underlines are filled
    // rectangles in the same colour.
    void text(const PageItem& it, const ObjectStyle& s) {
        placeText(it, s, placed);
        if (placed.runs.empty() && placed.underlines.empty()) return;
        const bool clip = !placed.clip.isNull();
        if (clip) {
            save();
            rect(placed.clip, " W n\n");
        }
        setFill(s.color);
        for (const PlacedGlyphs& run : placed.runs) glyphs(run);
        for (const QRectF& u : placed.underlines) rect(u, " f\n");
        if (clip) restore();
    }

    // The items in the order and with the pens paintPage uses; false where
    // a font is met that this builder may not add (nothing is kept then).
    bool build(const Page& page, double pageHeight) {
        constexpr double u = kPaintUnitsPerMm;
        content.clear();
        content.reserve(1 << 16);
        packed.clear();
        reset();
        // Painting units, from the top-left corner, as in paintPage.
        content += "q\n";
        const double k = 72.0 / 25.4 / u;  // points per painting unit
        char scale[64];
        std::snprintf(scale, sizeof scale, "%.12f 0 0 %.12f 0 ", k, -k);
        content += scale;
        appendNum(content, pageHeight, 3);
        content += " cm\n";
        for (const PageItem& it : page.items) {
            if (it.style >= doc->styles.size()) continue;
            const ObjectStyle& s = doc->styles[it.style];
            switch (it.kind) {
                case PageItem::Kind::Line: {
                    if (s.lineStyle == Qt::NoPen) break;
                    const double w = std::max(1.0, s.lineWidth * u);
                    std::vector<double> dash;
                    if (s.lineStyle != Qt::SolidLine)
                        for (double d : QPen(s.lineStyle).dashPattern()) dash.push_back(d * w);
                    endText();
                    setStroke(s.color, w, 0, 2, dash);
                    appendNum(content, it.x * u);
                    content += ' ';
                    appendNum(content, it.y * u);
                    content += " m ";
                    appendNum(content, (it.x + it.w) * u);
                    content += ' ';
                    appendNum(content, (it.y + it.h) * u);
                    content += " l S\n";
                    break;
                }
                case PageItem::Kind::Box:
                case PageItem::Kind::Text: {
                    const QRectF r(it.x * u, it.y * u, it.w * u, it.h * u);
                    if (s.fill.isValid()) {
                        setFill(s.fill);
                        rect(r, " f\n");
                    }
                    if (s.border.isValid()) {
                        const double w = std::max(1.0, s.borderWidth * u);
                        setStroke(s.border, w, 2, 0, {});
                        rect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), " S\n");
                    }
                    if (it.kind != PageItem::Kind::Text || it.text.isEmpty()) break;
                    if (it.deferred && it.text.contains(QChar(kTotalPagesMark)))
                        deferText(it);
                    else
                        text(it, s);
                    break;
                }
            }
        }
        endText();
        content += "Q\n";
        return !needsNewFont;
    }

    // The content of a deferred text's form, the total page count written as
    // `total`: the operators the text would have had inline, from the colour it
    // finds, its font set; false where a font is met that this builder may
    // not add.
    bool buildForm(const DeferredText& d, const QString& total) {
        content.clear();
        reset();
        state.fill = d.fill;
        state.fillAlpha = d.fillAlpha;
        PageItem it;
        it.text = d.text;
        it.text.replace(QChar(kTotalPagesMark), total);
        it.x = d.x;
        it.y = d.y;
        it.w = d.w;
        it.h = d.h;
        it.style = d.style;
        if (it.style < doc->styles.size()) text(it, doc->styles[it.style]);
        endText();
        return !needsNewFont;
    }

    void reset() {
        pageFonts.clear();
        pageStates.clear();
        shown.clear();
        seen.clear();
        deferred.clear();
        needsNewFont = false;
        state = GraphicsState();
        saved.clear();
        inText = false;
    }

    void compress() {
        packed = qCompress(reinterpret_cast<const uchar*>(content.data()),
                           qsizetype(content.size()), kPageCompression);
    }

    // Frees what writing the page does not need, on the thread that built
    // it: freed on the writing thread, it cost that thread more than a
    // tenth of its time.
    void release() {
        std::string().swap(content);
        placed = PlacedText();
        seen = {};
        fontOfRaw = {};
    }
};

// A page handed to a worker, and its builder's result once `done`.
struct PageTask {
    Page page;
    int index = -1;  // the document's page to read, else `page`
    PageStore::TotalMark mark = PageStore::TotalMark::Unknown;
    PageBuilder builder;
    bool built = false;  // false: a font was new, built again in page order
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

}  // namespace

struct PdfExporter::Writer {
    std::unique_ptr<os::SafeFile> file;
    bool failed = false;
    std::vector<qint64> offsets{0};  // by object number; 0 is unused
    std::vector<int> pages;
    PdfFonts fonts;
    std::vector<std::pair<int, int>> alphaStates;  // (alpha, object); > 255: strokes
    // The forms of texts that show the total page count, by object, written
    // last: one a page, in a deque, which grows without moving them.
    std::deque<std::pair<int, DeferredText>> forms;
    const ReportDocument* doc = nullptr;
    double pageWidth = 595, pageHeight = 842;  // points

    // Pages are built and compressed on these threads, a few at a time,
    // and written here in their order.
    QThreadPool workers;
    std::deque<std::shared_ptr<PageTask>> building;
    size_t mostBuilding = 8;

    explicit Writer(int threads) {
        if (threads < 0) threads = std::clamp(QThread::idealThreadCount() - 1, 1, 8);
        workers.setMaxThreadCount(std::max(threads, 1));
        workers.setExpiryTimeout(-1);
        inline_ = threads == 0;
        mostBuilding = size_t(std::max(threads, 1)) * 4;
    }
    bool inline_ = false;  // every page built on the writing thread
    ~Writer() {
        // Every page task refers to the fonts and the document.
        workers.waitForDone();
    }

    // Hands out the next object number. The offset stays -1 until beginObject() records the real
    // one, which lets objects refer to others that come later in the file.
    int reserve() {
        offsets.push_back(-1);
        return int(offsets.size()) - 1;
    }

    // The first failure sticks: later writes are skipped, so callers may go on building objects
    // and check `failed` once at the end of a step.
    void write(const char* data, qsizetype size) {
        if (failed) return;
        if (!file->write(data, size)) failed = true;
    }
    void write(const std::string& s) { write(s.data(), qsizetype(s.size())); }

    // Records the position before the header is written, since the cross-reference table must
    // point at the object number itself.
    void beginObject(int id) {
        offsets[size_t(id)] = file->pos();
        std::string head;
        appendInt(head, id);
        head += " 0 obj\n";
        write(head);
    }

    // For objects without a stream; writeStream() frames its own. The explicit length 8 is that of
    // the closing text and has to change with it.
    void writeObject(int id, const std::string& body) {
        beginObject(id);
        write(body);
        write("\nendobj\n", 8);
    }

    // A stream object, compressed by qCompress; `dict` holds any further entries.
    void writePacked(int id, const QByteArray& packed, const std::string& dict = {}) {
        // qCompress puts the length in front of the zlib stream.
        const qsizetype length = packed.size() > 4 ? packed.size() - 4 : 0;
        std::string head = "<< /Filter /FlateDecode /Length ";
        appendInt(head, length);
        head += dict;
        head += " >>\nstream\n";
        beginObject(id);
        write(head);
        if (length > 0) write(packed.constData() + 4, length);
        write("\nendstream\nendobj\n", 18);
    }

    void writeStream(int id, const char* data, qsizetype size, int level,
                     const std::string& dict = {}) {
        writePacked(id, qCompress(reinterpret_cast<const uchar*>(data), size, level), dict);
    }

    int addFont(const QRawFont& raw, const QString& family, const QString& style) {
        auto f = std::make_unique<PdfFont>();
        f->raw = raw;
        f->family = family;
        f->style = style;
        f->object = reserve();
        f->metrics = trueTypeMetrics(raw);
        f->widths.resize(f->metrics.advances.size());
        for (size_t g = 0; g < f->widths.size(); ++g)
            f->widths[g] =
                std::round(f->metrics.advances[g] * 100000.0 / f->metrics.unitsPerEm) / 100.0;
        f->used.assign(f->widths.size(), false);
        f->unicode.assign(f->widths.size(), 0);
        return fonts.add(std::move(f));
    }

    void prepare(PageBuilder& b, bool mayAddFonts) {
        b.doc = doc;
        b.fonts = &fonts;
        if (mayAddFonts)
            b.addFont = [this](const QRawFont& raw, const QString& family, const QString& style) {
                return addFont(raw, family, style);
            };
        else
            b.addFont = nullptr;
    }

    // The page goes to a worker; the pages before it that are done are
    // written. With `index` >= 0 the worker reads page `index` of the
    // document itself, and `page` is not used. A page handed on before the
    // layout has ended draws its texts of the total page count as forms
    // (DeferredText); whether it does is decided here, on the caller's
    // thread, so the file does not depend on when a worker reads the page.
    void page(const Page& page, int index = -1) {
        const PageStore::TotalMark mark =
            doc->totalPages() < 0 ? PageStore::TotalMark::Kept : PageStore::TotalMark::Unknown;
        if (inline_) {
            PageBuilder b;
            prepare(b, true);
            b.build(index >= 0 ? doc->readPage(index, mark) : page, pageHeight);
            b.compress();
            writePage(b);
            return;
        }
        auto task = std::make_shared<PageTask>();
        if (index < 0) task->page = page;
        task->index = index;
        task->mark = mark;
        prepare(task->builder, false);
        batch.push_back(task);
        building.push_back(std::move(task));
        if (batch.size() >= kPagesPerBatch) submit();
        writeBuilt(false);
    }

    // The pages handed on since the last batch go to a worker together:
    // waking a worker for every page cost the caller's thread a tenth of
    // its time.
    static constexpr size_t kPagesPerBatch = 4;
    std::vector<std::shared_ptr<PageTask>> batch;
    void submit() {
        if (batch.empty()) return;
        const double height = pageHeight;
        const ReportDocument* document = doc;
        workers.start([tasks = std::move(batch), height, document] {
            for (const std::shared_ptr<PageTask>& task : tasks) {
                if (task->index >= 0) task->page = document->readPage(task->index, task->mark);
                task->built = task->builder.build(task->page, height);
                if (task->built) {
                    task->builder.compress();
                    task->builder.release();
                    task->page = Page();
                }
                const std::lock_guard<std::mutex> lock(task->mutex);
                task->done = true;
                task->finished.notify_one();
            }
        });
        batch.clear();
    }

    // Writes the built pages in their order: those done, or with `all`
    // every one, waiting; and at most mostBuilding left building.
    void writeBuilt(bool all) {
        if (all || building.size() > mostBuilding) submit();
        while (!building.empty()) {
            PageTask& task = *building.front();
            {
                std::unique_lock<std::mutex> lock(task.mutex);
                if (!task.done && !all && building.size() <= mostBuilding) return;
                task.finished.wait(lock, [&] { return task.done; });
            }
            if (!task.built) {
                // Met a font first: built again here, where fonts are added
                // in page order.
                prepare(task.builder, true);
                task.builder.build(task.page, pageHeight);
                task.builder.compress();
            }
            writePage(task.builder);
            building.pop_front();
        }
    }

    void writePage(PageBuilder& b) {
        std::vector<PdfFont*> byIndex;
        {
            const std::lock_guard<std::mutex> lock(fonts.mutex);
            for (const auto& f : fonts.list) byIndex.push_back(f.get());
        }
        markUsed(b, byIndex);
        const int contents = reserve();
        writePacked(contents, b.packed);
        const int id = reserve();
        pages.push_back(id);
        std::string obj = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendNum(obj, pageWidth, 3);
        obj += ' ';
        appendNum(obj, pageHeight, 3);
        obj += "] /Resources << /Font <<";
        for (int f : b.pageFonts) {
            obj += " /F";
            appendInt(obj, f);
            obj += ' ';
            appendInt(obj, byIndex[size_t(f)]->object);
            obj += " 0 R";
        }
        obj += " >>";
        if (!b.pageStates.empty()) {
            obj += " /ExtGState <<";
            for (int key : b.pageStates) {
                obj += " /A";
                appendInt(obj, key);
                obj += ' ';
                appendInt(obj, alphaState(key));
                obj += " 0 R";
            }
            obj += " >>";
        }
        if (!b.deferred.empty()) {
            obj += " /XObject <<";
            for (size_t i = 0; i < b.deferred.size(); ++i) {
                const int form = reserve();
                obj += " /T";
                appendInt(obj, qint64(i));
                obj += ' ';
                appendInt(obj, form);
                obj += " 0 R";
                forms.emplace_back(form, std::move(b.deferred[i]));
            }
            obj += " >>";
        }
        obj += " >> /Contents ";
        appendInt(obj, contents);
        obj += " 0 R >>";
        writeObject(id, obj);
    }

    // The glyphs a page or form shows, for the fonts' subsets and their
    // character maps.
    static void markUsed(const PageBuilder& b, const std::vector<PdfFont*>& byIndex) {
        for (const GlyphUse& use : b.shown) {
            PdfFont& f = *byIndex[size_t(use.font)];
            if (use.glyph >= f.used.size()) continue;
            f.used[use.glyph] = true;
            if (use.code && !f.unicode[use.glyph]) f.unicode[use.glyph] = use.code;
        }
    }

    // The forms of the texts that show the total page count, now known; in
    // page order on this thread, so a font first met here gets the same
    // number whatever the threads. They are a few operators each and are
    // written as they are: compressing each would cost more than it saves.
    void writeForms() {
        if (forms.empty()) return;
        const int total = doc->totalPages();
        const QString totalText = total < 0 ? QStringLiteral("?") : QString::number(total);
        std::string bbox = " /BBox [0 0 ";
        appendNum(bbox, pageWidth * 25.4 / 72.0 * kPaintUnitsPerMm);
        bbox += ' ';
        appendNum(bbox, pageHeight * 25.4 / 72.0 * kPaintUnitsPerMm);
        bbox += ']';
        PageBuilder b;
        prepare(b, true);
        std::vector<PdfFont*> byIndex;
        std::string head;
        for (const auto& [id, text] : forms) {
            b.buildForm(text, totalText);
            byIndex.clear();
            for (const auto& f : fonts.list) byIndex.push_back(f.get());
            markUsed(b, byIndex);
            head = "<< /Type /XObject /Subtype /Form";
            head += bbox;
            head += " /Resources <<";
            if (!b.pageFonts.empty()) {
                head += " /Font <<";
                for (int f : b.pageFonts) {
                    head += " /F";
                    appendInt(head, f);
                    head += ' ';
                    appendInt(head, byIndex[size_t(f)]->object);
                    head += " 0 R";
                }
                head += " >>";
            }
            if (!b.pageStates.empty()) {
                head += " /ExtGState <<";
                for (int key : b.pageStates) {
                    head += " /A";
                    appendInt(head, key);
                    head += ' ';
                    appendInt(head, alphaState(key));
                    head += " 0 R";
                }
                head += " >>";
            }
            head += " >> /Length ";
            appendInt(head, qint64(b.content.size()));
            head += " >>\nstream\n";
            beginObject(id);
            write(head);
            write(b.content);
            write("\nendstream\nendobj\n", 18);
        }
        forms.clear();
    }

    // Gives the object number for an alpha key, reserving it on first use. The list spans the
    // whole document, so pages with the same opacity share one object, written by finish().
    int alphaState(int key) {
        for (const auto& [k, id] : alphaStates)
            if (k == key) return id;
        const int id = reserve();
        alphaStates.emplace_back(key, id);
        return id;
    }

    // Writes the chain of objects behind one font: the Type0 font, its descendant with the widths,
    // the descriptor, the character map and the embedded program. Must run after the last page,
    // when the used glyphs are all marked.
    void writeFont(const PdfFont& f, int index) {
        const TrueTypeMetrics& m = f.metrics;
        // Font units to thousandths of the em: 1434 in an em of 2048 gives 700.
        const auto em = [&](int v) { return int(std::lround(v * 1000.0 / m.unitsPerEm)); };
        // Subset fonts are named with six capitals and a plus.
        std::string name = "KLVA";
        name += char('A' + index / 26 % 26);
        name += char('A' + index % 26);
        name += '+';
        const QString base =
            m.postScriptName.isEmpty() ? f.family + u'-' + f.style : m.postScriptName;
        for (QChar c : base)  // a PDF name, kept to plain letters
            if ((c.isLetterOrNumber() || c == u'-') && c.unicode() < 128) name += char(c.unicode());

        // The page streams hold the font's own glyph numbers, and the Identity encodings pass them
        // on unchanged, so this relies on the subset keeping the original numbering.
        const QByteArray program = subsetTrueType(f.raw, f.used);
        const int descendant = reserve(), descriptor = reserve(), toUnicode = reserve();
        // 0 stands for no embedded program, as object 0 is never handed out; the descriptor then
        // leaves out /FontFile2.
        const int file = program.isEmpty() ? 0 : reserve();

        std::string type0 = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name +
                            " /Encoding /Identity-H /DescendantFonts [";
        appendInt(type0, descendant);
        type0 += " 0 R] /ToUnicode ";
        appendInt(type0, toUnicode);
        type0 += " 0 R >>";
        writeObject(f.object, type0);

        std::string cid = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                          " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                          "/Supplement 0 >> /FontDescriptor ";
        appendInt(cid, descriptor);
        cid += " 0 R /CIDToGIDMap /Identity /DW ";
        appendNum(cid, f.widths.empty() ? 1000 : f.widths[0]);
        cid += "\n/W [";
        // Each stretch of neighbouring used glyphs becomes one entry, the first number followed by
        // the widths. Glyphs 3, 4 and 7 give 3 [w3 w4] and 7 [w7]. The inner loop moves g on, so
        // the outer one has no step of its own.
        for (size_t g = 0; g < f.used.size();) {
            if (!f.used[g]) {
                ++g;
                continue;
            }
            appendInt(cid, qint64(g));
            cid += " [";
            for (size_t first = g; g < f.used.size() && f.used[g]; ++g) {
                if (g != first) cid += ' ';
                appendNum(cid, f.widths[g]);
            }
            cid += "]\n";
        }
        cid += "] >>";
        writeObject(descendant, cid);

        int flags = 32;  // nonsymbolic
        if (m.italicAngle != 0) flags |= 64;
        std::string desc = "<< /Type /FontDescriptor /FontName /" + name + " /Flags ";
        appendInt(desc, flags);
        desc += " /FontBBox [";
        for (int v : {m.xMin, m.yMin, m.xMax, m.yMax}) {
            appendInt(desc, em(v));
            desc += ' ';
        }
        desc += "] /ItalicAngle ";
        appendNum(desc, m.italicAngle, 2);
        desc += " /Ascent ";
        appendInt(desc, em(m.ascent));
        desc += " /Descent ";
        appendInt(desc, em(m.descent));
        desc += " /CapHeight ";
        appendInt(desc, em(m.capHeight));
        desc += " /StemV 80";
        if (file) {
            desc += " /FontFile2 ";
            appendInt(desc, file);
            desc += " 0 R";
        }
        desc += " >>";
        writeObject(descriptor, desc);

        std::string cmap =
            "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        // The character map lets a reader copy and search the text, which the glyph numbers alone
        // do not allow. Glyphs without a known character are left out.
        std::vector<std::pair<quint32, char32_t>> shown;
        for (size_t g = 0; g < f.unicode.size(); ++g)
            if (f.used[g] && f.unicode[g]) shown.emplace_back(quint32(g), f.unicode[g]);
        // A bfchar block may hold at most 100 entries, so 250 characters go out as 100, 100 and
        // 50.
        for (size_t at = 0; at < shown.size(); at += 100) {
            const size_t n = std::min<size_t>(100, shown.size() - at);
            appendInt(cmap, qint64(n));
            cmap += " beginbfchar\n";
            for (size_t i = at; i < at + n; ++i) {
                cmap += '<';
                appendHex16(cmap, shown[i].first);
                cmap += "> <";
                const char32_t c = shown[i].second;
                // The map's values are UTF-16, so U+1F600 is written as D83DDE00.
                if (c > 0xFFFF) {
                    appendHex16(cmap, QChar::highSurrogate(c));
                    appendHex16(cmap, QChar::lowSurrogate(c));
                } else {
                    appendHex16(cmap, c);
                }
                cmap += ">\n";
            }
            cmap += "endbfchar\n";
        }
        cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        writeStream(toUnicode, cmap.data(), qsizetype(cmap.size()), kFontCompression);

        if (file) {
            std::string dict = " /Length1 ";
            // /Length1 is the size of the font program before compression; /Length, added by
            // writeStream(), is the size after it.
            appendInt(dict, program.size());
            writeStream(file, program.constData(), program.size(), kFontCompression, dict);
        }
    }
};

namespace {
// Reads the reason from the file object, so it has to be called before the writer is reset.
QString fileError(const os::SafeFile& file) {
    return QStringLiteral("The file \"%1\" cannot be written: %2")
        .arg(QDir::toNativeSeparators(file.fileName()), file.reason());
}
}  // namespace

PdfExporter::PdfExporter(QString creator, QString title)
    : creator_(std::move(creator)), title_(std::move(title)) {}

// Defined here, where Writer is a complete type and can be destroyed through its owning pointer.
PdfExporter::~PdfExporter() = default;

bool PdfExporter::begin(const ReportDocument& document, const QString& path) {
    writer_ = std::make_unique<Writer>(threads_);
    Writer& w = *writer_;
    w.doc = &document;
    const QRectF paper = pageLayoutOf(document.pageSetup).fullRectPoints();
    w.pageWidth = paper.width();
    w.pageHeight = paper.height();
    // Written beside the target and renamed over it by finish(), so a failed
    // export leaves any earlier file as it was.
    w.file = std::make_unique<os::SafeFile>(path);
    if (!w.file->open()) {
        error_ = fileError(*w.file);
        writer_.reset();
        return false;
    }
    // Objects 1 to 3: catalogue, page tree and document information.
    for (int i = 0; i < 3; ++i) w.reserve();
    w.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 15);
    return !w.failed;
}

bool PdfExporter::addPageOf(const ReportDocument& document, int index) {
    if (!writer_ || writer_->doc != &document) return addPage(document.page(index));
    writer_->page(Page{}, index);
    if (writer_->failed) {
        error_ = fileError(*writer_->file);
        return false;
    }
    return true;
}

// Returns false without an export under way. After a write error the writer stays, and finish() or
// abort() still has to end the export.
bool PdfExporter::addPage(const Page& page) {
    if (!writer_) return false;
    writer_->page(page);
    if (writer_->failed) {
        error_ = fileError(*writer_->file);
        return false;
    }
    return true;
}

bool PdfExporter::finish() {
    if (!writer_) return false;
    Writer& w = *writer_;
    if (w.pages.empty() && w.building.empty())
        w.page(Page{});  // a PDF needs a page, if a blank one
    w.writeBuilt(true);
    w.writeForms();
    for (size_t i = 0; i < w.fonts.list.size(); ++i) w.writeFont(*w.fonts.list[i], int(i));
    for (const auto& [key, id] : w.alphaStates) {
        std::string gs = key > 255 ? "<< /Type /ExtGState /CA " : "<< /Type /ExtGState /ca ";
        appendNum(gs, (key & 255) / 255.0, 3);
        gs += " >>";
        w.writeObject(id, gs);
    }

    std::string tree = "<< /Type /Pages /Count ";
    appendInt(tree, qint64(w.pages.size()));
    tree += " /Kids [";
    for (size_t i = 0; i < w.pages.size(); ++i) {
        tree += i % 10 ? " " : "\n";
        appendInt(tree, w.pages[i]);
        tree += " 0 R";
    }
    tree += "] >>";
    w.writeObject(2, tree);
    w.writeObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const QString created =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    std::string info = "<< /Title " + pdfText(title_) + " /Creator " + pdfText(creator_) +
                       " /Producer " + pdfText(creator_);
    if (!author_.isEmpty()) info += " /Author " + pdfText(author_);
    if (!subject_.isEmpty()) info += " /Subject " + pdfText(subject_);
    w.writeObject(3, info + " /CreationDate (D:" + created.toStdString() + "Z) >>");

    const qint64 xref = w.file->pos();
    std::string table = "xref\n0 ";
    appendInt(table, qint64(w.offsets.size()));
    table += "\n0000000000 65535 f \n";
    for (size_t id = 1; id < w.offsets.size(); ++id) {
        char line[24];
        std::snprintf(line, sizeof line, "%010lld 00000 n \n",
                      static_cast<long long>(w.offsets[id]));
        table += line;
    }
    table += "trailer\n<< /Size ";
    appendInt(table, qint64(w.offsets.size()));
    table += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    appendInt(table, xref);
    table += "\n%%EOF\n";
    w.write(table);
    const bool ok = !w.failed && w.file->commit();
    if (!ok) error_ = fileError(*w.file);
    writer_.reset();
    return ok;
}

void PdfExporter::abort() {
    writer_.reset();  // the temporary goes with its writer
}

}  // namespace report
