/*
 * Turns the XML of a report design into a ReportTemplate, or throws a TemplateError that names the
 * file and usually the line. load() reads the file within a size limit and hands the bytes to
 * parse(), which runs a one-use Loader. The Loader walks the XML once, going down from the report
 * to its bands and their objects, and each reading method leaves the shared stream reader at the
 * end tag of its own element. Styles are resolved as they are met, so a style has to stand in the
 * file before the objects that use it. Checks that need the whole design, such as whether the
 * bands fit the page, run after the last element.
 */
#include "platform/report/report_template.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>

#include "platform/os/safe_file.h"

namespace report {

namespace {
QString errorText(const QString& file, int line, const QString& reason) {
    if (line <= 0) return QStringLiteral("%1: %2").arg(file, reason);
    return QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(reason);
}
}  // namespace

// The base class is initialised before the members, so errorText() still sees the full file and
// reason here; the moves into file_ and reason_ happen only afterwards.
TemplateError::TemplateError(QString file, int line, QString reason)
    : std::runtime_error(errorText(file, line, reason).toStdString()),
      file_(std::move(file)),
      line_(line),
      reason_(std::move(reason)) {}

// Rebuilt from the stored fields rather than from what(), so the text stays a QString and needs no
// conversion back from std::string.
QString TemplateError::message() const {
    return errorText(file_, line_, reason_);
}

// The pointers lead into this object's own optionals and its groups vector. They stop being valid
// when the template is moved or destroyed, or when groups grows.
std::vector<Band*> ReportTemplate::bands() {
    std::vector<Band*> out;
    // Here b points to an optional, so *b tests whether the band is present and &**b is the
    // address of the Band inside it.
    for (auto* b : {&reportTitle, &pageHeader})
        if (*b) out.push_back(&**b);
    for (Group& g : groups)
        if (g.header) out.push_back(&*g.header);
    if (data) out.push_back(&*data);
    // Footers run backwards, so that groups close in the reverse of the order they opened. With
    // groups A and B the result is header A, header B, data, footer B, footer A.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it)
        if (it->footer) out.push_back(&*it->footer);
    for (auto* b : {&reportSummary, &pageFooter})
        if (*b) out.push_back(&**b);
    return out;
}

std::vector<const Band*> ReportTemplate::bands() const {
    std::vector<const Band*> out;
    // The cast lets both overloads share one walk. It changes nothing, since the other overload
    // only collects addresses, and each pointer becomes const again on its way into the result.
    for (Band* b : const_cast<ReportTemplate*>(this)->bands()) out.push_back(b);
    return out;
}

namespace {

struct PaperSize {
    const char* name;
    double width, height;
};
constexpr double kMinPointSize = 1;
constexpr double kMaxPointSize = 400;

// Sizes are in millimetres and upright, width below height; readPage() swaps them for landscape.
constexpr PaperSize kPapers[] = {
    {"A3", 297, 420},         {"A4", 210, 297},        {"A5", 148, 210},
    {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// Holds the state of one parse. run() can be called once only, because it moves the finished
// template out, and the reading methods work only while run() is active, because reader_ points to
// a local variable of it.
class Loader {
public:
    Loader(const QByteArray& xml, QString fileName) : xml_(xml), file_(std::move(fileName)) {}

    ReportTemplate run() {
        QXmlStreamReader r(xml_);
        reader_ = &r;
        if (!nextElement())
            fail(r.hasError() ? xmlReason() : QStringLiteral("the file holds no report"));
        if (r.name() != QLatin1String("report"))
            fail(QStringLiteral("the first element is <%1>, not <report>").arg(r.name()));
        readReport();
        // t_ is a member, so it would not be moved on return by itself, and the template cannot be
        // copied because it owns its expressions through unique_ptr.
        return std::move(t_);
    }

private:
    // With the default of -1 the reader's present line is reported. Pass a line when the fault
    // lies earlier than where the reader stands, as for text content or a band checked after
    // reading.
    [[noreturn]] void fail(const QString& reason, int line = -1) const {
        throw TemplateError(file_, line >= 0 ? line : int(reader_->lineNumber()), reason);
    }

    QString xmlReason() const {
        return QStringLiteral("not a readable template: %1").arg(reader_->errorString());
    }

    // The next start element below the current one; false at its end.
    bool nextElement() {
        while (!reader_->atEnd()) {
            const auto token = reader_->readNext();
            if (token == QXmlStreamReader::StartElement) return true;
            if (token == QXmlStreamReader::EndElement) return false;
            // Whitespace between elements is layout and is passed over, as are comments; other
            // text is refused here, since only a text object may hold any and it reads its own.
            if (token == QXmlStreamReader::Characters && !reader_->isWhitespace()) {
                // The reader stands at the end of the text; name the line its words start on.
                const QString t = reader_->text().toString();
                qsizetype first = 0;
                while (first < t.size() && t[first].isSpace()) ++first;
                const int line = int(reader_->lineNumber()) - int(t.count(QLatin1Char('\n'))) +
                                 int(t.left(first).count(QLatin1Char('\n')));
                fail(QStringLiteral("unexpected text \"%1\"").arg(t.trimmed().left(40)), line);
            }
        }
        if (reader_->hasError()) fail(xmlReason());
        return false;
    }

    // Unknown attributes are refused, so that a misspelt one is not
    // silently ignored. `styled` also allows the style attributes.
    void checkAttributes(std::initializer_list<const char*> allowed, bool styled = false) const {
        static const char* const kStyle[] = {"font",        "size",    "bold",      "italic",
                                             "underline",   "color",   "fill",      "border",
                                             "borderWidth", "padding", "wordWrap",  "thickness",
                                             "align",       "valign",  "lineStyle", "elide"};
        for (const QXmlStreamAttribute& a : reader_->attributes()) {
            bool ok = false;
            for (const char* name : allowed) ok = ok || a.name() == QLatin1String(name);
            if (styled)
                for (const char* name : kStyle) ok = ok || a.name() == QLatin1String(name);
            if (!ok)
                fail(QStringLiteral("unknown attribute \"%1\" on <%2>")
                         .arg(a.name(), reader_->name()));
        }
    }

    bool has(const char* name) const {
        return reader_->attributes().hasAttribute(QLatin1String(name));
    }
    // The fallback stands in for a missing attribute only; one that is present but empty gives an
    // empty string.
    QString text(const char* name, const QString& fallback = {}) const {
        return has(name) ? reader_->attributes().value(QLatin1String(name)).toString() : fallback;
    }

    // Used for lengths and sizes, none of which may be negative. The fallback is returned
    // unchecked. An empty value is an error, not a request for the fallback, and the decimal sign
    // is a point whatever the user's locale, so "2,5" is refused.
    double number(const char* name, double fallback) const {
        if (!has(name)) return fallback;
        bool ok = false;
        const QString raw = text(name);
        const double v = raw.trimmed().toDouble(&ok);
        if (!ok) fail(QStringLiteral("%1=\"%2\" is not a number").arg(QLatin1String(name), raw));
        // "nan" and "inf" read as numbers but place nothing anywhere: every
        // comparison with NaN is false, so no range check below would catch it.
        if (!std::isfinite(v))
            fail(QStringLiteral("%1=\"%2\" is not a finite number").arg(QLatin1String(name), raw));
        if (v < 0) fail(QStringLiteral("%1=\"%2\" is negative").arg(QLatin1String(name), raw));
        return v;
    }

    bool flag(const char* name, bool fallback) const {
        if (!has(name)) return fallback;
        const QString v = text(name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("%1=\"%2\" is neither true nor false")
                 .arg(QLatin1String(name), text(name)));
    }

    // An invalid QColor is the result for an empty or missing value and for "none"; for a fill or
    // border it means that nothing is drawn.
    QColor colour(const char* name) const {
        const QString raw = text(name).trimmed();
        if (raw.isEmpty() || raw.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
            return {};
        bool isNumber = false;
        // Only decimal digits count as a number, so "#FF0000" goes on to the colour parser below.
        // For example, 255 has only its low byte set and gives pure red, while 16711680 (0xFF0000)
        // gives pure blue.
        const qulonglong v = raw.toULongLong(&isNumber);
        if (isNumber) {
            // A plain number is the design tool's colour value: blue in the
            // high byte, red in the low one.
            return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
        }
        const QColor c = QColor::fromString(raw);
        if (!c.isValid())
            fail(QStringLiteral("%1=\"%2\" is not a colour").arg(QLatin1String(name), raw));
        return c;
    }

    // A missing attribute gives null, which users of optional expressions such as `visible` must
    // check for. Required ones are tested with has() first.
    std::unique_ptr<Expression> expression(const char* name) const {
        if (!has(name)) return nullptr;
        return parseExpression(text(name), int(reader_->lineNumber()), QLatin1String(name));
    }

    std::unique_ptr<Expression> parseExpression(const QString& source, int line,
                                                const QString& where) const {
        // The total page count check throws the same exception type as the parser, so both end in
        // the one handler that adds the source text, the place and the line.
        try {
            auto e = std::make_unique<Expression>(source);
            if (e->uses(SystemValue::TotalPages) && !e->isTotalPages())
                throw ExpressionError(
                    QStringLiteral("[TotalPages#] can only be printed on its own, as in "
                                   "\"[Page#] of [TotalPages#]\""));
            return e;
        } catch (const ExpressionError& e) {
            fail(QStringLiteral("bad expression \"%1\" in %2: %3").arg(source, where, e.message()),
                 line);
        }
    }

    // Reads style attributes over `base`.
    ObjectStyle styleFrom(ObjectStyle s) const {
        if (has("font")) s.family = text("font");
        if (has("size")) {
            // Fonts far past a page's height have no glyphs to draw with.
            s.pointSize = number("size", s.pointSize);
            if (s.pointSize < kMinPointSize || s.pointSize > kMaxPointSize)
                fail(QStringLiteral("size=\"%1\" is outside %2 to %3 points")
                         .arg(text("size"))
                         .arg(kMinPointSize)
                         .arg(kMaxPointSize));
        }
        s.bold = flag("bold", s.bold);
        s.italic = flag("italic", s.italic);
        s.underline = flag("underline", s.underline);
        if (has("color")) s.color = colour("color");
        // has() matters here: fill="none" removes an inherited fill, while a missing attribute
        // keeps it. The same goes for the border.
        if (has("fill")) s.fill = colour("fill");
        if (has("border")) s.border = colour("border");
        s.borderWidth = number("borderWidth", s.borderWidth);
        s.padding = number("padding", s.padding);
        s.wordWrap = flag("wordWrap", s.wordWrap);
        s.elide = flag("elide", s.elide);
        s.lineWidth = number("thickness", s.lineWidth);
        if (has("align")) {
            const QString a = text("align").trimmed().toLower();
            // An empty alignment marks a word that matched nothing, which the test below turns
            // into an error.
            Qt::Alignment h = a == QLatin1String("left")     ? Qt::AlignLeft
                              : a == QLatin1String("right")  ? Qt::AlignRight
                              : a == QLatin1String("center") ? Qt::AlignHCenter
                              : a == QLatin1String("centre") ? Qt::AlignHCenter
                                                             : Qt::Alignment();
            if (!h)
                fail(
                    QStringLiteral("align=\"%1\" is not left, center or right").arg(text("align")));
            // Only the horizontal half is replaced. Starting from left and vertically centred,
            // align="right" gives right and still vertically centred.
            s.align = (s.align & Qt::AlignVertical_Mask) | h;
        }
        if (has("valign")) {
            const QString a = text("valign").trimmed().toLower();
            Qt::Alignment v = a == QLatin1String("top")      ? Qt::AlignTop
                              : a == QLatin1String("bottom") ? Qt::AlignBottom
                              : (a == QLatin1String("center") || a == QLatin1String("centre"))
                                  ? Qt::AlignVCenter
                                  : Qt::Alignment();
            if (!v)
                fail(QStringLiteral("valign=\"%1\" is not top, center or bottom")
                         .arg(text("valign")));
            // The counterpart for the vertical half: the horizontal alignment, inherited or just
            // set above, is kept.
            s.align = (s.align & Qt::AlignHorizontal_Mask) | v;
        }
        if (has("lineStyle")) {
            const QString a = text("lineStyle").trimmed().toLower();
            if (a == QLatin1String("solid"))
                s.lineStyle = Qt::SolidLine;
            else if (a == QLatin1String("dash"))
                s.lineStyle = Qt::DashLine;
            else if (a == QLatin1String("dot"))
                s.lineStyle = Qt::DotLine;
            else
                fail(QStringLiteral("lineStyle=\"%1\" is not solid, dash or dot")
                         .arg(text("lineStyle")));
        }
        return s;
    }

    // Fills t_ from the children of the report element. Bands may come in any order, since each
    // kind has its own slot, but the order of groups in the file is their nesting order, outermost
    // first.
    void readReport() {
        checkAttributes({"title", "dataset", "version"});
        t_.fileName = file_;
        t_.title = text("title");
        t_.datasetName = text("dataset");
        // A missing version is accepted as version 1. The comparison is on text, so "1.0" is
        // refused.
        if (has("version") && text("version").trimmed() != QLatin1String("1"))
            fail(QStringLiteral("version \"%1\" is not supported (this program reads version 1)")
                     .arg(text("version")));
        bool pageSeen = false;
        while (nextElement()) {
            const auto name = reader_->name();
            if (name == QLatin1String("page")) {
                if (pageSeen) fail(QStringLiteral("a second <page>"));
                pageSeen = true;
                readPage();
            } else if (name == QLatin1String("styles")) {
                readStyles();
            } else if (name == QLatin1String("group")) {
                readGroup();
            } else if (name == QLatin1String("dataExport")) {
                readDataExport();
            } else {
                const std::optional<Band::Type> type = bandType(name);
                // Group headers and footers are known names but belong inside a group, so at this
                // level they are refused like unknown ones.
                if (!type || *type == Band::Type::GroupHeader || *type == Band::Type::GroupFooter)
                    fail(QStringLiteral("unknown band <%1>").arg(name));
                // The two group types were ruled out above, so what falls through to the last
                // branch can only be the page footer. A new band type needs its own branch here,
                // or it would land in that slot.
                std::optional<Band>& slot = *type == Band::Type::ReportTitle     ? t_.reportTitle
                                            : *type == Band::Type::PageHeader    ? t_.pageHeader
                                            : *type == Band::Type::Data          ? t_.data
                                            : *type == Band::Type::ReportSummary ? t_.reportSummary
                                                                                 : t_.pageFooter;
                if (slot) fail(QStringLiteral("a second <%1> band").arg(name));
                slot = readBand(*type, -1);
            }
        }
        if (reader_->hasError()) fail(xmlReason());
        // Has to wait until here, because the page element may follow the bands and the header and
        // footer heights are needed as well.
        checkHeights();
    }

    static std::optional<Band::Type> bandType(QStringView name) {
        if (name == QLatin1String("reportTitle")) return Band::Type::ReportTitle;
        if (name == QLatin1String("pageHeader")) return Band::Type::PageHeader;
        if (name == QLatin1String("groupHeader")) return Band::Type::GroupHeader;
        if (name == QLatin1String("data")) return Band::Type::Data;
        if (name == QLatin1String("groupFooter")) return Band::Type::GroupFooter;
        if (name == QLatin1String("reportSummary")) return Band::Type::ReportSummary;
        if (name == QLatin1String("pageFooter")) return Band::Type::PageFooter;
        return std::nullopt;
    }

    // Settles the size in steps, each overriding the one before: the defaults, then the named
    // paper, then an explicit width or height, then the orientation. The limits are checked last,
    // on the final figures.
    void readPage() {
        checkAttributes({"size", "orientation", "width", "height", "marginLeft", "marginRight",
                         "marginTop", "marginBottom"});
        PageSetup& p = t_.page;
        if (has("size")) {
            const QString size = text("size").trimmed();
            bool found = false;
            for (const PaperSize& paper : kPapers) {
                if (size.compare(QLatin1String(paper.name), Qt::CaseInsensitive) == 0) {
                    p.width = paper.width;
                    p.height = paper.height;
                    found = true;
                }
            }
            if (!found) fail(QStringLiteral("unknown page size \"%1\"").arg(size));
        }
        p.width = number("width", p.width);
        p.height = number("height", p.height);
        const QString orientation =
            text("orientation", QStringLiteral("portrait")).trimmed().toLower();
        if (orientation == QLatin1String("landscape")) {
            p.landscape = true;
            // Swaps only an upright page. A4 becomes 297 by 210, while a page already given as 297
            // by 210 stays as it is instead of being turned back.
            if (p.width < p.height) std::swap(p.width, p.height);
        } else if (orientation != QLatin1String("portrait")) {
            fail(QStringLiteral("orientation=\"%1\" is neither portrait nor landscape")
                     .arg(orientation));
        }
        p.marginLeft = number("marginLeft", p.marginLeft);
        p.marginRight = number("marginRight", p.marginRight);
        p.marginTop = number("marginTop", p.marginTop);
        p.marginBottom = number("marginBottom", p.marginBottom);
        if (p.width > 600 || p.height > 600)
            fail(QStringLiteral("pages larger than 600 mm are not supported"));
        // This also catches a width or height of 0. With the default 10 mm margins an A4 page
        // passes with a body 190 mm wide.
        if (p.bodyWidth() <= 0 || p.height - p.marginTop - p.marginBottom <= 0)
            fail(QStringLiteral("the margins leave no room on the page"));
        // Consumes the end tag, so that the loop in readReport() goes on with the next sibling,
        // and refuses any child elements.
        skipToEnd();
    }

    void readStyles() {
        checkAttributes({});
        while (nextElement()) {
            if (reader_->name() != QLatin1String("style"))
                fail(QStringLiteral("unexpected <%1> in <styles>").arg(reader_->name()));
            checkAttributes({"name"}, true);
            const QString name = text("name").trimmed();
            if (name.isEmpty()) fail(QStringLiteral("a <style> without a name"));
            // A style named "default" is the base of every other style and object.
            namedStyles_.insert(name.toLower(), styleFrom(baseStyle()));
            skipToEnd();
        }
    }

    // Falls back to the built-in values of ObjectStyle while no style named "default" has been
    // read.
    ObjectStyle baseStyle() const {
        return namedStyles_.value(QStringLiteral("default"), ObjectStyle());
    }

    void readDataExport() {
        checkAttributes({});
        while (nextElement()) {
            if (reader_->name() != QLatin1String("field"))
                fail(QStringLiteral("unexpected <%1> in <dataExport>").arg(reader_->name()));
            checkAttributes({"name", "value"});
            DataExportField f;
            f.line = int(reader_->lineNumber());
            f.name = text("name").trimmed();
            if (f.name.isEmpty() || !has("value"))
                fail(QStringLiteral("a <field> of <dataExport> needs a name and a value"));
            f.value = expression("value");
            // f.value cannot be null here, because the has("value") test above has already refused
            // a field without one. Page numbers are refused because the export writes data, not
            // pages.
            if (f.value->uses(SystemValue::Page) || f.value->uses(SystemValue::TotalPages))
                fail(QStringLiteral("a <field> of <dataExport> has no page to number"));
            t_.dataExport.push_back(std::move(f));
            skipToEnd();
        }
    }

    void readGroup() {
        checkAttributes({"condition", "startNewPage"});
        Group g;
        g.line = int(reader_->lineNumber());
        if (!has("condition")) fail(QStringLiteral("a <group> needs a condition"));
        g.condition = expression("condition");
        g.startNewPage = expression("startNewPage");
        // The position this group will take once it is pushed below. Its header and footer store
        // it, and it stays right because no other group can be added in between: a group nested in
        // a group is refused.
        const int index = int(t_.groups.size());
        while (nextElement()) {
            // The name is a view into the reader's own data, so it may be used only until the
            // reader moves on; readBand() moves it.
            const auto name = reader_->name();
            if (name == QLatin1String("groupHeader")) {
                if (g.header) fail(QStringLiteral("a second <groupHeader> in one group"));
                g.header = readBand(Band::Type::GroupHeader, index);
            } else if (name == QLatin1String("groupFooter")) {
                if (g.footer) fail(QStringLiteral("a second <groupFooter> in one group"));
                g.footer = readBand(Band::Type::GroupFooter, index);
            } else {
                fail(QStringLiteral("unknown band <%1> in <group>").arg(name));
            }
        }
        // Moved, because a group owns its expressions and cannot be copied.
        t_.groups.push_back(std::move(g));
    }

    // Reads a band and its objects up to the end tag. `group` is the index of the owning group, or
    // -1 for a band outside groups.
    Band readBand(Band::Type type, int group) {
        Band b;
        b.type = type;
        b.group = group;
        b.line = int(reader_->lineNumber());
        // Each type accepts only the attributes that mean something for it. That is why the flags
        // further down can be read for every type: where a flag is not allowed it cannot be
        // present, and its default applies.
        switch (type) {
            case Band::Type::PageHeader:
                checkAttributes({"height", "visible", "printOnFirstPage"});
                break;
            case Band::Type::PageFooter:
                checkAttributes({"height", "visible", "printOnFirstPage", "printOnLastPage"});
                break;
            case Band::Type::GroupHeader:
                checkAttributes({"height", "visible", "reprintOnNewPage"});
                break;
            default:
                checkAttributes({"height", "visible"});
        }
        if (!has("height")) fail(QStringLiteral("<%1> needs a height").arg(reader_->name()));
        b.height = number("height", 0);
        // A band without height would print every row on top of the one before.
        if (b.height <= 0)
            fail(QStringLiteral("height=\"%1\" leaves the band no room; it must be above 0")
                     .arg(text("height")));
        b.visible = expression("visible");
        b.printOnFirstPage = flag("printOnFirstPage", true);
        b.printOnLastPage = flag("printOnLastPage", true);
        b.reprintOnNewPage = flag("reprintOnNewPage", false);
        while (nextElement()) b.objects.push_back(readObject());
        return b;
    }

    // Reads one text, line or box, and gives it a style of its own built from the base style, the
    // named style and its own attributes, in that order.
    ReportObject readObject() {
        ReportObject o;
        o.line = int(reader_->lineNumber());
        const auto name = reader_->name();
        if (name == QLatin1String("text"))
            o.kind = ReportObject::Kind::Text;
        else if (name == QLatin1String("line"))
            o.kind = ReportObject::Kind::Line;
        else if (name == QLatin1String("box"))
            o.kind = ReportObject::Kind::Box;
        else
            fail(QStringLiteral("unknown object <%1>").arg(name));
        checkAttributes({"x", "y", "width", "height", "style", "visible"}, true);
        o.x = number("x", 0);
        o.y = number("y", 0);
        o.width = number("width", 0);
        o.height = number("height", 0);
        ObjectStyle base = baseStyle();
        if (has("style")) {
            const QString styleName = text("style").trimmed().toLower();
            if (!namedStyles_.contains(styleName))
                fail(QStringLiteral("unknown style \"%1\"").arg(text("style")));
            // A named style replaces the base instead of being laid over it; it already took in
            // the default style when it was read.
            base = namedStyles_.value(styleName);
        }
        // The index is taken before the push, so it points to the entry added next: the third
        // object read gets 2. Entries are not shared, so changing one style affects one object.
        o.style = int(t_.styles.size());
        t_.styles.push_back(styleFrom(base));
        o.visible = expression("visible");
        if (o.kind == ReportObject::Kind::Line) {
            // One dimension is enough for a line, since a horizontal one has no height and a
            // vertical one no width. Texts and boxes need both.
            if (o.width <= 0 && o.height <= 0)
                fail(QStringLiteral("a <line> needs a width or a height"));
        } else if (o.width <= 0 || o.height <= 0) {
            fail(QStringLiteral("a <%1> needs a width and a height").arg(name));
        }
        if (o.kind == ReportObject::Kind::Text) {
            // Reads on to the end tag, so this branch needs no skipToEnd(). A child element inside
            // the text sets the reader's error, which is reported below.
            const QString content =
                reader_->readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (reader_->hasError()) fail(xmlReason());
            o.pieces = splitText(content, o.line);
        } else {
            skipToEnd();
        }
        return o;
    }

    // For elements that may have no children. It must be called once after their attributes are
    // read, because it also consumes the end tag.
    void skipToEnd() {
        if (nextElement()) fail(QStringLiteral("unexpected <%1>").arg(reader_->name()));
    }

    // Splits "Extension: [Extension]" into literal text and expressions.
    // Brackets nest, and quoted texts inside an expression may hold any
    // character, so "[IIF([Level] = '5', ']', '')]" is one expression.
    std::vector<TextPiece> splitText(const QString& s, int firstLine) const {
        std::vector<TextPiece> pieces;
        QString literal;
        int i = 0;
        while (i < s.size()) {
            if (s[i] == QLatin1Char(']'))
                fail(QStringLiteral("\"]\" without \"[\" in \"%1\"").arg(s),
                     firstLine + int(s.left(i).count('\n')));
            if (s[i] != QLatin1Char('[')) {
                literal += s[i++];
                continue;
            }
            // Text can span several lines, so line breaks before the bracket are added to the line
            // where the text starts; errors in the expression then point to its own line.
            const int line = firstLine + int(s.left(i).count('\n'));
            int depth = 0;
            int j = i;
            QChar quote;
            // Starts on the opening bracket, so depth is at least 1 before a closing one is met.
            // Inside quotes only the same quote character counts, and brackets are passed over.
            // The loop breaks at the bracket that brings depth back to 0.
            for (; j < s.size(); ++j) {
                const QChar c = s[j];
                if (!quote.isNull()) {
                    if (c == quote) quote = QChar();
                } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                    quote = c;
                } else if (c == QLatin1Char('[')) {
                    ++depth;
                } else if (c == QLatin1Char(']') && --depth == 0) {
                    break;
                }
            }
            // Reaching the end means the outer bracket was never closed. A quote left open ends
            // here too, since it hides every bracket after it.
            if (j >= s.size()) fail(QStringLiteral("\"[\" without \"]\" in \"%1\"").arg(s), line);
            // std::exchange hands over the literal and leaves it empty, so that text after the
            // expression starts a new piece.
            if (!literal.isEmpty())
                pieces.push_back(TextPiece{std::exchange(literal, {}), nullptr});
            const QString source = s.mid(i + 1, j - i - 1);
            pieces.push_back(TextPiece{{}, parseExpression(source, line, QStringLiteral("text"))});
            i = j + 1;
        }
        if (!literal.isEmpty()) pieces.push_back(TextPiece{literal, nullptr});
        return pieces;
    }

    // Makes sure that each band fits on an otherwise empty page. On A4 with 10 mm margins, a 20 mm
    // header and a 15 mm footer, room is 297 - 55 = 242 mm, so a band of 250 mm is refused. Page
    // header and footer count in full, even if they are left off the first or last page.
    void checkHeights() const {
        const PageSetup& p = t_.page;
        double fixed = p.marginTop + p.marginBottom;
        if (t_.pageFooter) fixed += t_.pageFooter->height;
        if (t_.pageHeader) fixed += t_.pageHeader->height;
        const double room = p.height - fixed;
        for (const Band* b : t_.bands()) {
            // These two are already part of `fixed`; comparing them with what they leave over
            // would count them twice.
            if (b->type == Band::Type::PageHeader || b->type == Band::Type::PageFooter) continue;
            if (b->height > room)
                fail(QStringLiteral("the band is %1 mm high but a page has room for %2 mm")
                         .arg(b->height)
                         .arg(room),
                     b->line);
        }
        if (room <= 0) fail(QStringLiteral("page header and footer leave no room on the page"), 1);
    }

    QByteArray xml_;
    QString file_;
    // Set by run() and valid only until it returns.
    QXmlStreamReader* reader_ = nullptr;
    ReportTemplate t_;
    // Keyed by the trimmed name in lower case; lookups must prepare the name in the same way.
    // Needed only while reading, as objects refer to t_.styles instead.
    QHash<QString, ObjectStyle> namedStyles_;
};

}  // namespace

// Each call has its own Loader, so when an error is thrown the half-filled template is destroyed
// with it and never reaches the caller. fileName is not opened; it only labels the template and
// its errors.
ReportTemplate ReportTemplate::parse(const QByteArray& xml, const QString& fileName) {
    return Loader(xml, fileName).run();
}

ReportTemplate ReportTemplate::load(const QString& path) {
    if (!QFileInfo::exists(path))
        throw TemplateError(path, 0, QStringLiteral("the template file does not exist"));
    // Templates are small; a pipe, device or huge file in the reports folder
    // is refused rather than waited on or read into memory.
    constexpr qint64 MaxTemplateSize = 8 * 1024 * 1024;
    const os::FileContent file = os::readFile(path, MaxTemplateSize);
    if (!file.ok)
        throw TemplateError(
            path, 0, QStringLiteral("the template file cannot be read: %1").arg(file.reason));
    return parse(file.data, path);
}

}  // namespace report
