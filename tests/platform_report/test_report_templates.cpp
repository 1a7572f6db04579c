// Reading templates: every fault is one error naming the file, the line and
// what is wrong.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/report/data_cursor.h"
#include "platform/report/report.h"

using namespace report;

namespace {

// Checks that faulty templates are refused with a TemplateError giving file, line and reason, and
// that a valid one is read into the expected page, groups, bands and styles. Rows of bad XML go
// through one lambda that parses them and compares the error; rows holding just a report body pass
// through wrap first, which moves their lines down by two. Some faults appear outside a plain
// parse: a missing file on load, and a total in a page header when prepare meets a dataset without
// a field of that name. The tests share no state, as each builds its own template or Report.
struct BadTemplate {
    const char* what;
    // A whole document in the first table of the test below, but just the part between the page
    // element and the closing tag in the second, where wrap supplies the rest.
    const char* xml;
    // Counted from 1 in the text that is parsed, so for a wrapped body the two lines wrap puts in
    // front are included.
    int line;
    const char* reason;  // a part of the reason
};

// A valid report around a body, the body starting on line 3.
QByteArray wrap(const char* body) {
    return QByteArray("<report title=\"T\">\n<page size=\"A4\"/>\n") + body + "\n</report>\n";
}

}  // namespace

TEST(ReportTemplates, FaultsNameFileLineAndReason) {
    const BadTemplate cases[] = {
        {"not XML", "this is not a template", 1, "not a readable template"},
        {"empty file", "", 1, "not a readable template"},
        {"other root", "<?xml version=\"1.0\"?>\n<invoice/>", 2,
         "the first element is <invoice>, not <report>"},
        {"broken XML",
         "<report>\n<page size=\"A4\"/>\n<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" "
         "height=\"5\"></data>\n</report>",
         4, "not a readable template"},
        {"unknown band", "<report>\n<page/>\n<detailBand height=\"5\"/>\n</report>", 3,
         "unknown band <detailBand>"},
        {"unknown band in a group",
         "<report>\n<group condition=\"A\">\n<header height=\"5\"/>\n</group>\n</report>", 3,
         "unknown band <header> in <group>"},
        {"unknown object", "<report>\n<data height=\"5\">\n<picture x=\"0\"/>\n</data>\n</report>",
         3, "unknown object <picture>"},
        {"second page element", "<report>\n<page/>\n<page/>\n</report>", 3, "a second <page>"},
        {"two data bands", "<report>\n<data height=\"5\"/>\n<data height=\"5\"/>\n</report>", 3,
         "a second <data> band"},
        {"version from the future", "<report version=\"2\"/>", 1, "version \"2\" is not supported"},
        {"huge paper", "<report>\n<page width=\"900\" height=\"900\"/>\n</report>", 2,
         "pages larger than 600 mm are not supported"},
        {"unknown paper", "<report>\n<page size=\"B7\"/>\n</report>", 2,
         "unknown page size \"B7\""},
        {"paper of NaN width", "<report>\n<page width=\"nan\"/>\n</report>", 2,
         "width=\"nan\" is not a finite number"},
        {"infinite margin", "<report>\n<page marginTop=\"inf\"/>\n</report>", 2,
         "marginTop=\"inf\" is not a finite number"},
    };
    const BadTemplate inBody[] = {
        {"unknown function",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" "
         "height=\"5\">[FOO(Name)]</text>\n</data>",
         4, "unknown function \"FOO\""},
        {"bad expression in text",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\">Total: [1 "
         "+]</text>\n</data>",
         4, "bad expression \"1 +\" in text: unexpected end of expression"},
        {"expression on a later line of the text",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "wordWrap=\"true\">first\nsecond [Trim(]</text>\n</data>",
         5, "bad expression \"Trim(\""},
        {"bad visibility",
         "<data height=\"5\">\n<line x=\"0\" y=\"0\" width=\"9\" visible=\"Level = \"/>\n</data>",
         4, "in visible"},
        {"bad group condition", "<group condition=\"Extension +\">\n</group>", 3, "in condition"},
        {"group without condition", "<group>\n</group>", 3, "a <group> needs a condition"},
        {"unclosed bracket",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" "
         "height=\"5\">[Name</text>\n</data>",
         4, "\"[\" without \"]\""},
        {"stray bracket",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" "
         "height=\"5\">Name]</text>\n</data>",
         4, "\"]\" without \"[\""},
        {"misspelt attribute",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" widht=\"9\" height=\"5\">a</text>\n</data>", 4,
         "unknown attribute \"widht\" on <text>"},
        {"not a number",
         "<data height=\"5\">\n<text x=\"abc\" y=\"0\" width=\"9\" height=\"5\">a</text>\n</data>",
         4, "x=\"abc\" is not a number"},
        {"negative size", "<data height=\"-5\">\n</data>", 3, "height=\"-5\" is negative"},
        // A band of no height prints every row over the one before; numbers
        // that are not finite would slip past every range check.
        {"band of no height", "<data height=\"0\">\n</data>", 3,
         "height=\"0\" leaves the band no room"},
        {"band of minus no height", "<pageFooter height=\"-0\">\n</pageFooter>", 3,
         "height=\"-0\" leaves the band no room"},
        {"band of NaN height", "<data height=\"nan\">\n</data>", 3,
         "height=\"nan\" is not a finite number"},
        {"group band of NaN height",
         "<group condition=\"A\">\n<groupHeader height=\"nan\">\n</groupHeader>\n</group>", 4,
         "height=\"nan\" is not a finite number"},
        {"band of infinite height", "<reportSummary height=\"inf\">\n</reportSummary>", 3,
         "height=\"inf\" is not a finite number"},
        {"text of NaN width",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"NaN\" height=\"5\">a</text>\n</data>",
         4, "width=\"NaN\" is not a finite number"},
        {"box at an infinite left edge",
         "<data height=\"5\">\n<box x=\"inf\" y=\"0\" width=\"9\" height=\"5\"/>\n</data>", 4,
         "x=\"inf\" is not a finite number"},
        {"line at minus infinity",
         "<data height=\"5\">\n<line x=\"0\" y=\"-inf\" width=\"9\"/>\n</data>", 4,
         "y=\"-inf\" is not a finite number"},
        {"text of NaN height",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"nan\">a</text>\n</data>",
         4, "height=\"nan\" is not a finite number"},
        {"font of NaN points", "<styles>\n<style name=\"odd\" size=\"nan\"/>\n</styles>", 4,
         "size=\"nan\" is not a finite number"},
        {"font of infinite points",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "size=\"inf\">a</text>\n</data>",
         4, "size=\"inf\" is not a finite number"},
        {"frame of NaN width",
         "<data height=\"5\">\n<box x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "borderWidth=\"nan\"/>\n</data>",
         4, "borderWidth=\"nan\" is not a finite number"},
        {"infinite padding", "<styles>\n<style name=\"pad\" padding=\"inf\"/>\n</styles>", 4,
         "padding=\"inf\" is not a finite number"},
        {"rule of NaN thickness",
         "<data height=\"5\">\n<line x=\"0\" y=\"0\" width=\"9\" thickness=\"nan\"/>\n</data>", 4,
         "thickness=\"nan\" is not a finite number"},
        {"band without height", "<pageFooter>\n</pageFooter>", 3, "<pageFooter> needs a height"},
        {"object without size", "<data height=\"5\">\n<text x=\"0\" y=\"0\">a</text>\n</data>", 4,
         "a <text> needs a width and a height"},
        {"unknown style",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "style=\"huge\">a</text>\n</data>",
         4, "unknown style \"huge\""},
        {"unknown colour",
         "<data height=\"5\">\n<box x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "fill=\"blurple\"/>\n</data>",
         4, "fill=\"blurple\" is not a colour"},
        {"bad alignment",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "align=\"middle\">a</text>\n</data>",
         4, "align=\"middle\" is not left, center or right"},
        {"bad flag", "<pageHeader height=\"5\" printOnFirstPage=\"sometimes\">\n</pageHeader>", 3,
         "printOnFirstPage=\"sometimes\" is neither true nor false"},
        {"total pages in arithmetic",
         "<pageFooter height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\">[TotalPages# - "
         "1]</text>\n</pageFooter>",
         4, "[TotalPages#] can only be printed on its own"},
        {"band taller than a page", "<data height=\"400\">\n</data>", 3,
         "the band is 400 mm high but a page has room for 277 mm"},
        {"text outside objects", "<data height=\"5\">\nstray words\n</data>", 4,
         "unexpected text \"stray words\""},
        {"font too large for any glyph",
         "<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\" "
         "size=\"2000\">a</text>\n</data>",
         4, "size=\"2000\" is outside 1 to 400 points"},
        {"font too small to see", "<styles>\n<style name=\"tiny\" size=\"0.5\"/>\n</styles>", 4,
         "size=\"0.5\" is outside 1 to 400 points"},
    };
    // Runs one row. The checks are non-fatal, so a row that fails is recorded and the rows after
    // it still run; each failure carries the row's description, since the source line is the same
    // for the whole table.
    const auto check = [](const char* what, const QByteArray& xml, int line, const char* reason) {
        try {
            // The XML is handed over as bytes, so no file of this name has to exist; the name is
            // there to come back in the error.
            ReportTemplate::parse(xml, QStringLiteral("reports/Broken.fr3"));
            // Reached when parse returns without throwing, which would mean the faulty template
            // was taken as good.
            ADD_FAILURE() << what << ": accepted";
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.file(), QStringLiteral("reports/Broken.fr3")) << what;
            EXPECT_EQ(e.line(), line) << what << ": " << e.message().toStdString();
            // A part is enough, so the wording around it, such as detail after "not a readable
            // template", can change without breaking the row.
            EXPECT_TRUE(e.reason().contains(QString::fromUtf8(reason)))
                << what << ": " << e.message().toStdString();
            EXPECT_TRUE(
                e.message().startsWith(QStringLiteral("reports/Broken.fr3, line %1: ").arg(line)));
        }
    };
    for (const BadTemplate& c : cases) check(c.what, QByteArray(c.xml), c.line, c.reason);
    // c.line goes through unchanged because the table already allows for the two wrapper lines.
    for (const BadTemplate& c : inBody) check(c.what, wrap(c.xml), c.line, c.reason);
}

// The expression has no parentheses, yet the expected reason speaks of nesting: when a chain of
// plus signs is grouped from the left, each sum holds the one before it as an operand, so the
// depth grows with the number of terms. The refusal has to come as an ordinary TemplateError from
// the parse, before anything walks such a tree.
TEST(ReportTemplates, ExpressionsTooDeepToWalkAreRefusedWithTheirLine) {
    // 200 000 terms in a text on line 4 of the file.
    QByteArray text = "1";
    for (int i = 0; i < 200000; ++i) text += "+1";
    // wrap takes a plain C string; the temporary QByteArray behind constData() lives until the end
    // of this full expression, so the pointer is still valid while wrap copies from it.
    const QByteArray xml =
        wrap(QByteArray("<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" height=\"5\">[" +
                        text + "]</text>\n</data>")
                 .constData());
    try {
        ReportTemplate::parse(xml, QStringLiteral("reports/Deep.fr3"));
        FAIL() << "a 200 000-term expression was accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.line(), 4);
        // Reasons for bad expressions can quote the expression, and this one is about 400 000
        // characters long, so the failure output is cut to 200.
        EXPECT_TRUE(e.reason().contains(QStringLiteral("nested too deeply")))
            << e.message().left(200).toStdString();
    }
}

TEST(ReportTemplates, MissingFileIsOneErrorWithoutALine) {
    Report rpt;
    try {
        rpt.load(QStringLiteral("/no/such/folder/reports/Report_ExtOverview.fr3"));
        FAIL() << "a missing template loaded";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.line(), 0);
        // With no line to give, the message goes straight from the file name to the reason,
        // without the ", line N" part.
        EXPECT_EQ(e.message(), QStringLiteral("/no/such/folder/reports/Report_ExtOverview.fr3: the "
                                              "template file does not exist"));
    }
    // A load that throws must leave the report unloaded, so a caller who catches the error can
    // still ask.
    EXPECT_FALSE(rpt.isLoaded());
}

TEST(ReportTemplates, NamesTheDatasetCannotResolveFailWhenLaidOut) {
    // An aggregate where no total can run only shows once the dataset is
    // known: a field of that name would have made it a plain field.
    const QByteArray xml = wrap(
        "<pageHeader height=\"5\">\n<text x=\"0\" y=\"0\" width=\"9\" "
        "height=\"5\">[SUM(Cost)]</text>\n</pageHeader>");
    Report rpt;
    rpt.loadFromData(xml, QStringLiteral("reports/Header.fr3"));
    // The column is literally named "SUM(Cost)", so the text in the header resolves to that field
    // and no total is needed.
    MemoryCursor withField({"SUM(Cost)"}, {{5}});
    EXPECT_NO_THROW(rpt.prepare(withField));
    MemoryCursor withoutField({"Cost"}, {{5}});
    try {
        // Loaded afresh so that the second layout does not start from a template already prepared
        // against the other dataset. This load is expected to succeed; the reason checked below
        // tells a layout error from a parse error, since both are caught here.
        rpt.loadFromData(xml, QStringLiteral("reports/Header.fr3"));
        rpt.prepare(withoutField);
        FAIL() << "an aggregate in a page header was laid out";
    } catch (const TemplateError& e) {
        // prepare is given no XML, so the line must have been kept with the object since loading.
        EXPECT_EQ(e.line(), 4);
        EXPECT_TRUE(e.reason().contains(
            QStringLiteral("totals can only be used in data, group footer and report")))
            << e.message().toStdString();
    }
}

TEST(ReportTemplates, ReadsPageStylesAndBands) {
    // The raw string opens directly with <report>, and its style attributes are split between
    // named styles and the objects themselves so that the checks below can tell where each value
    // came from.
    const QByteArray xml =
        R"(<report title="Call Directory Detail Report" dataset="frxDBDataset_DestDetail">
  <page size="A4" orientation="landscape" marginLeft="5" marginRight="4" marginTop="5" marginBottom="5"/>
  <styles>
    <style name="default" font="Arial" size="10"/>
    <style name="heading" bold="true" color="white" fill="10768896" align="center"/>
  </styles>
  <reportTitle height="20"><text x="0" y="0" width="50" height="8" size="18" bold="true">Title</text></reportTitle>
  <group condition="[Extension]" startNewPage="Trim([Page_Split]) = '1'">
    <groupHeader height="10" reprintOnNewPage="true">
      <text x="0" y="0" width="30" height="6" style="heading" align="left" valign="top">Date Time</text>
    </groupHeader>
    <groupFooter height="8"><line x="0" y="4" width="288" lineStyle="dash" thickness="0.4" color="#808080"/></groupFooter>
  </group>
  <data height="5"><box x="0" y="0" width="288" height="5" border="black" borderWidth="0.3"/></data>
  <pageFooter height="6" printOnFirstPage="false"/>
</report>)";
    const ReportTemplate t = ReportTemplate::parse(xml, QStringLiteral("x.fr3"));
    EXPECT_EQ(t.title, QStringLiteral("Call Directory Detail Report"));
    EXPECT_EQ(t.datasetName, QStringLiteral("frxDBDataset_DestDetail"));
    // A4 is 210 by 297 mm upright; landscape swaps the two, so the width is 297 and the height
    // 210.
    EXPECT_EQ(t.page.width, 297);
    EXPECT_EQ(t.page.height, 210);
    EXPECT_TRUE(t.page.landscape);
    // The paper width less the side margins: 297 - 5 - 4 = 288.
    EXPECT_EQ(t.page.bodyWidth(), 288);
    // Fatal, like the next check, because the lines after them index the group and dereference its
    // bands.
    ASSERT_EQ(t.groups.size(), 1u);
    ASSERT_TRUE(t.groups[0].header && t.groups[0].footer);
    EXPECT_TRUE(t.groups[0].header->reprintOnNewPage);
    EXPECT_FALSE(t.pageFooter->printOnFirstPage);
    const ReportObject& heading = t.groups[0].header->objects.at(0);
    // An object holds an index into the template's styles rather than a style of its own, so it
    // has to be looked up here.
    const ObjectStyle& s = t.styles.at(size_t(heading.style));
    // The "heading" style names no font; Arial is given just by the style called "default", so
    // this shows that other styles build on it.
    EXPECT_EQ(s.family, QStringLiteral("Arial"));
    EXPECT_TRUE(s.bold);
    EXPECT_EQ(s.color, QColor(Qt::white));
    // The number holds blue in its high byte and red in its low one: 10768896 is 164 * 65536 + 82
    // * 256 + 0, giving red 0, green 82, blue 164. Reading it as RGB would swap red and blue.
    EXPECT_EQ(s.fill, QColor(0, 82, 164));  // the design tool's colour value 10768896
    // The style says center, but the object's own align and valign win over it.
    EXPECT_EQ(s.align, Qt::AlignLeft | Qt::AlignTop);
    // The line names no style, yet its index is usable: its own attributes end up in an entry of
    // the same list.
    const ObjectStyle& rule = t.styles.at(size_t(t.groups[0].footer->objects.at(0).style));
    EXPECT_EQ(rule.lineStyle, Qt::DashLine);
    EXPECT_DOUBLE_EQ(rule.lineWidth, 0.4);
    const ObjectStyle& frame = t.styles.at(size_t(t.data->objects.at(0).style));
    EXPECT_EQ(frame.border, QColor(Qt::black));
    // No fill was asked for, and that is kept as an invalid QColor rather than as some default
    // colour. It also shows that the fill of "heading" does not reach other objects.
    EXPECT_FALSE(frame.fill.isValid());
}
