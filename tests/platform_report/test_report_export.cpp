// Exports read back with the tools a user's programs would use: the PDF
// through poppler's pdfinfo and pdftotext, the XLSX by unzipping its sheet,
// the CSV as text, printing through a PDF printer, a page as a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "platform/report/csv_export.h"
#include "platform/report/layout_engine.h"
#include "platform/report/page_painter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/printing.h"
#include "platform/report/report.h"
#include "platform/report/xlsx_exporter.h"

using namespace report;

namespace {

// KALVO_SOURCE_DIR has to be a string literal supplied by the build, as it is pasted to the path
// at compile time. The tests therefore find their fixtures whatever directory they are started
// from.
QString fixture(const QString& name) {
    return QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures/") + name;
}

// Blocks until the program ends and returns only its standard output, read as UTF-8. A program
// that cannot start, or is still running after 30 seconds, gives an empty string, and neither exit
// code nor standard error is looked at. An empty result also satisfies a check that some text is
// absent, so such a check needs one beside it that expects text.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pins what would otherwise vary by machine and by run: number and date forms through the locale,
// and the moment of printing. The footers can then be compared with the literal "05/03/2024
// 14:07:09".
LayoutOptions fixedOptions() {
    LayoutOptions o;
    o.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    o.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    return o;
}

// Answers the variables a template asks for, ignoring the case of their names; an unknown name
// gets an invalid QVariant. The lambda holds its own copy of split, so it stays valid after this
// call returns. With "1" for Page_Split the call detail fixture starts a page for each group.
VariableSource variables(const QString& split = QStringLiteral("0")) {
    return [=](const QString& name) -> QVariant {
        if (name.compare(QLatin1String("CompanyName"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Acme Ltd");
        if (name.compare(QLatin1String("Page_Split"), Qt::CaseInsensitive) == 0) return split;
        if (name.compare(QLatin1String("DateTimeRange"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Date Range Between 01/03/2024 00:00 and 31/03/2024 23:59");
        return {};
    };
}

// The figures are picked up again by the sheet test's totals: InBound adds up to 3 + 7 + 22 = 32,
// the cost to 48.25 + 0 + 1234.5 = 1282.75 and the cost with VAT to 55.49 + 0 + 1419.68 = 1475.17.
// Changing a row here means changing those expectations.
MemoryCursor overviewRows() {
    MemoryCursor rows({"Extension", "ExtensionName", "OutBound", "InBound", "Unanswered",
                       "COUNT(Extension)", "SUM(Duration)", "SUM(CallCost)", "SUM(CallCost_VAT)"});
    rows.addRow({"2001", "Anna Botha", 12, 3, 1, 16, 3661, 48.25, 55.49});
    rows.addRow({"2002", "Ben Cele", 0, 7, 2, 9, 620, 0.0, 0.0});
    rows.addRow({"2003", "Carla du Toit", 40, 22, 0, 62, 360000, 1234.5, 1419.68});
    return rows;
}

// Makes three groups, extensions 2001 to 2003, with the rows of a group next to each other. Each
// group starts again at 08:00 with a call every ten minutes, and call i lasts 61 * i seconds, so
// the first call of a group has no duration and no cost.
MemoryCursor detailRows(int perGroup) {
    MemoryCursor rows({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                       "DestinationName", "PinCode", "Duration", "CallCost", "CallCost_VAT"});
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0));
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < perGroup; ++i)
            rows.addRow({start.addSecs(i * 600), i % 2 ? "I" : "O", QString::number(2001 + g),
                         "Name", QStringLiteral("0821%1").arg(i), "Cape Town", "", 61 * i, 1.5 * i,
                         1.725 * i});
    return rows;
}

std::shared_ptr<ReportDocument> layOut(const QString& file, DataCursor& rows,
                                       const QString& split = "0") {
    // The engine reads the rows through the caller's cursor while it runs. The tests go on using
    // the returned document after this template has gone out of scope.
    ReportTemplate tpl = ReportTemplate::load(fixture(file));
    return LayoutEngine(tpl, fixedOptions(), variables(split)).run(rows);
}

// The shipped Extension Overview, money printed with the currency symbol "R".
std::shared_ptr<ReportDocument> layOutOverview(DataCursor& rows) {
    ReportTemplate tpl =
        ReportTemplate::load(QStringLiteral(KALVO_SOURCE_DIR "/reports/Report_ExtOverview.fr3"));
    LayoutOptions options = fixedOptions();
    options.formatting.currencySymbol = QStringLiteral("R");
    return LayoutEngine(tpl, options, variables()).run(rows);
}

// One sheet's cells by reference ("C4"), with their type, value and style.
struct Cell {
    // The type is the cell's "t" attribute and stays empty for a plain number. The value is the
    // final text, with shared strings already looked up, and the style is an index into the list
    // cellFormats returns.
    QString type, value;
    int style = 0;
};

// Works in two passes, because a text cell may hold only an index into the workbook's shared
// strings, so that table has to be read first. A sheet that is not in the workbook gives an empty
// map, since the reader also reports its end when it meets an error.
QMap<QString, Cell> readSheet(const QString& xlsx,
                              const QString& sheet = QStringLiteral("sheet1")) {
    QStringList shared;
    {
        // Each "t" element becomes one entry, so the indices fit as long as a shared string is
        // written as a single run of text. A string split into several runs would shift every
        // index after it.
        QXmlStreamReader r(run(QStringLiteral("unzip"), {"-p", xlsx, "xl/sharedStrings.xml"}));
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("t"))
                shared << r.readElementText();
    }
    QMap<QString, Cell> cells;
    QXmlStreamReader r(run(QStringLiteral("unzip"),
                           {"-p", xlsx, QStringLiteral("xl/worksheets/%1.xml").arg(sheet)}));
    // Remembers the cell opened last, because the value comes as a nested element that does not
    // carry the reference itself.
    QString ref;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement) continue;
        if (r.name() == QLatin1String("c")) {
            ref = r.attributes().value("r").toString();
            cells[ref].type = r.attributes().value("t").toString();
            cells[ref].style = r.attributes().value("s").toInt();
        } else if (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")) {
            // Both forms of content end up here: "v" for numbers and shared string indices, "t"
            // for text written directly in the cell.
            Cell& c = cells[ref];
            c.value = r.readElementText();
            // For type "s" the number just read is a position in the shared table and is replaced
            // by the text found there. A position outside the table gives an empty string.
            if (c.type == QLatin1String("s")) c.value = shared.value(c.value.toInt());
        }
    }
    return cells;
}

// The number format of each cell style, by style index.
QStringList cellFormats(const QString& xlsx) {
    // Formats 0, 2 and 4 are built into the spreadsheet format and need no definition in the
    // styles part, so they are filled in beforehand. The numFmt elements add the workbook's own.
    // An id found in neither place shows up as an empty string in the result.
    QMap<int, QString> codes = {{0, "General"}, {2, "0.00"}, {4, "#,##0.00"}};
    QStringList formats;
    QXmlStreamReader r(run(QStringLiteral("unzip"), {"-p", xlsx, "xl/styles.xml"}));
    // The styles part also has xf elements under cellStyleXfs. A cell's style index counts only
    // those inside cellXfs, so taking in the others would shift the whole list.
    bool inXfs = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement && r.name() == QLatin1String("numFmt"))
            codes[r.attributes().value("numFmtId").toInt()] =
                r.attributes().value("formatCode").toString();
        if (t == QXmlStreamReader::StartElement && r.name() == QLatin1String("cellXfs"))
            inXfs = true;
        if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs"))
            inXfs = false;
        if (t == QXmlStreamReader::StartElement && inXfs && r.name() == QLatin1String("xf"))
            formats << codes.value(r.attributes().value("numFmtId").toInt());
    }
    return formats;
}

// The words of a PDF's first page with their boxes (points, from the top left).
struct Word {
    QString text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Asks pdftotext for page 1 alone and keeps the words in the order it prints them. findWord counts
// repeated words in that same order.
std::vector<Word> pdfWords(const QString& pdf) {
    std::vector<Word> words;
    const QString html =
        run(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    // The four numbers are captured in the order Word keeps its coordinates, with the text as the
    // fifth group. The text is taken as it stands in the HTML, so a character that is escaped
    // there, such as an ampersand, would have to be searched for in its escaped form.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto m = word.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        words.push_back({w.captured(5), w.captured(1).toDouble(), w.captured(2).toDouble(),
                         w.captured(3).toDouble(), w.captured(4).toDouble()});
    }
    return words;
}

// nth counts from zero and goes down only on a match, because the second half of the condition is
// not evaluated otherwise. With nth = 1 the first "AVATAR" compares 1 with 0 and leaves 0, and the
// second one is returned. The pointer leads into the caller's vector and is valid only while that
// lives unchanged; too few matches give nullptr.
const Word* findWord(const std::vector<Word>& words, const QString& text, int nth = 0) {
    for (const Word& w : words)
        if (w.text == text && nth-- == 0) return &w;
    return nullptr;
}

constexpr double kPt = 72.0 / 25.4;  // points per millimetre

}  // namespace

// Page_Split "1" puts each of the three groups on a page of its own, which gives the three pages
// expected both in the document and in the file. The 30 rows of a group have to fit on one page
// for that to hold.
TEST(ReportExport, PdfCarriesCreatorTitlePagesAndText) {
    QTemporaryDir dir;
    MemoryCursor rows = detailRows(30);
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, QStringLiteral("1"));
    ASSERT_EQ(doc->pageCount(), 3);
    const QString path = dir.filePath(QStringLiteral("detail.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    pdf.setAuthor(QStringLiteral("Kalvo ®"));
    pdf.setSubject(QStringLiteral("Mirvo Pro® PDF export"));
    QString error;
    ASSERT_EQ(exportDocument(*doc, pdf, path, {}, &error), ExportResult::Done)
        << error.toStdString();

    const QString info = run(QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Mirvo Pro®"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Kalvo ®"))));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Mirvo Pro® PDF export"))));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Title:\\s+Extension Detail Report"))));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3"))));
    // A4 measures 595.28 by 841.89 points, so the height may be printed as 841 or 842 and either
    // side may carry decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(
        QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
        << info.toStdString();

    const QString text = run(QStringLiteral("pdftotext"), {"-layout", path, "-"});
    // "07:22:15" is the total duration of one group. The 30 calls last 61 * (0 + 1 + ... + 29) =
    // 61 * 435 = 26535 seconds, which is 7 hours, 22 minutes and 15 seconds.
    for (const char* expected :
         {"Extension Detail Report", "Acme Ltd", "Extension:", "2002", "07:22:15", "PAGE BREAK",
          "Kalvo: Extension Detailed Report on 05/03/2024 14:07:09", "3 of 3"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // The date-time keeps its picture (pdftotext evens out the double blank).
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("01/03/2024 +08:10:00 am"))));
    // Page 2 holds the second group only.
    const QString page2 =
        run(QStringLiteral("pdftotext"), {"-f", "2", "-l", "2", "-layout", path, "-"});
    // Finding 2002 shows that pdftotext did deliver the page, so the missing 2003 on the next line
    // means something.
    EXPECT_TRUE(page2.contains(QStringLiteral("2002")));
    EXPECT_FALSE(page2.contains(QStringLiteral("2003")));
}

TEST(ReportExport, LandscapePagesStayLandscape) {
    QByteArray xml = R"(<report title="Wide"><page size="A4" orientation="landscape"/>
        <data height="5"><text x="0" y="0" width="200" height="5">[Name]</text></data></report>)";
    ReportTemplate tpl = ReportTemplate::parse(xml, QStringLiteral("wide.fr3"));
    MemoryCursor rows({"Name"}, {{"one"}, {"two"}});
    const auto doc = LayoutEngine(tpl, fixedOptions(), {}).run(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    ASSERT_EQ(exportDocument(*doc, pdf, path), ExportResult::Done);
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // These are the sides of upright A4 the other way round, with the long one first.
    EXPECT_TRUE(info.contains(QRegularExpression(
        QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))))
        << info.toStdString();
}

// Left- and right-aligned texts land where the page places them, kerning
// included, in embedded fonts that map back to the characters.
TEST(ReportExport, PdfPlacesTextLikeThePageInEmbeddedFonts) {
    // The text area is 210 - 10 - 20 = 180 mm wide, and the second box ends exactly there, at 70 +
    // 110. With unequal margins, exchanging left and right would move both texts by 10 mm, far
    // beyond the tolerance of 0.3 points.
    QByteArray xml = R"(<report title="Placed">
        <page size="A4" marginLeft="10" marginRight="20" marginTop="10" marginBottom="10"/>
        <data height="10">
          <text x="0" y="0" width="60" height="10">[Name]</text>
          <text x="70" y="0" width="110" height="10" align="right" bold="true">[Name]</text>
        </data></report>)";
    ReportTemplate tpl = ReportTemplate::parse(xml, QStringLiteral("placed.fr3"));
    // One row fills both boxes, so each word appears twice on the page: occurrence 0 belongs to
    // the left box and occurrence 1 to the right one.
    MemoryCursor rows({"Name"}, {{"AVATAR Tea 11"}});
    const auto doc = LayoutEngine(tpl, fixedOptions(), {}).run(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("placed.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    ASSERT_EQ(exportDocument(*doc, pdf, path), ExportResult::Done);

    const std::vector<Word> words = pdfWords(path);
    const Word* left = findWord(words, QStringLiteral("AVATAR"));
    const Word* right = findWord(words, QStringLiteral("11"), 1);
    const Word* rightStart = findWord(words, QStringLiteral("AVATAR"), 1);
    ASSERT_TRUE(left && right && rightStart) << words.size();
    // Padding of half a millimetre inside each rectangle.
    EXPECT_NEAR(left->x0, 10.5 * kPt, 0.3);
    // The right edge is the 10 mm margin plus the box's end at 180 mm, less the padding: 189.5 mm,
    // or about 537.2 points.
    EXPECT_NEAR(right->x1, (10 + 180 - 0.5) * kPt, 0.3);
    // The kerned width the page lays out ("AV", "Te" and "11" are kerning pairs).
    ObjectStyle bold;
    // The right-hand text is bold, so it has to be measured in the bold font; regular glyphs have
    // other widths.
    bold.bold = true;
    // The metrics answer in paint units. Dividing by kPaintUnitsPerMm gives millimetres, and kPt
    // turns those into the points pdftotext reports.
    const double width =
        QFontMetricsF(paintFont(bold)).horizontalAdvance(QStringLiteral("AVATAR Tea 11")) /
        kPaintUnitsPerMm * kPt;
    // From the start of the first word to the end of the last, so the blanks between the words are
    // checked along with the kerning.
    EXPECT_NEAR(right->x1 - rightStart->x0, width, 0.3);
    // Vertically centred in the 10 mm row below the 10 mm top margin.
    EXPECT_NEAR((left->y0 + left->y1) / 2, 15 * kPt, 1.5);

    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    // The name must have a subset prefix, which ends in "+". The three "yes" columns of pdffonts
    // say that the font is embedded, that it is a subset, and that it has a map back to Unicode,
    // which searching and copying rely on.
    const auto embedded = QRegularExpression(
        QStringLiteral(R"(\+LiberationSans\S*\s+CID TrueType\s+Identity-H\s+yes\s+yes\s+yes)"));
    // One entry for the regular face and one for the bold. A third would mean that a face had been
    // embedded twice.
    EXPECT_EQ(fonts.count(embedded), 2) << fonts.toStdString();
}

// Wrapped lines, characters beyond Latin-1 and an underline keep the text
// searchable, each line within its rectangle.
TEST(ReportExport, PdfKeepsWrappedAndForeignTextSearchable) {
    // The box lies between 10 and 40 mm on the page. With half a millimetre of padding on either
    // side, the words have to stay between 10.5 and 39.5 mm, which is what the loop below checks.
    QByteArray xml = R"(<report title="Wrapped"><page size="A4"/>
        <data height="40">
          <text x="0" y="0" width="30" height="40" wordWrap="true" underline="true">[Name]</text>
        </data></report>)";
    ReportTemplate tpl = ReportTemplate::parse(xml, QStringLiteral("wrapped.fr3"));
    QString text = QStringLiteral("Grüße aus Köln, naïve café Ωmega € 42");
    // The check mark is tried only where this family is installed. Elsewhere the text goes without
    // it, so the words expected below always match what was laid out.
    const bool fallback = QFontDatabase::hasFamily(QStringLiteral("DejaVu Sans"));
    if (fallback) text += QStringLiteral(" ✓");  // not in Liberation Sans: a fallback font
    MemoryCursor rows({"Name"}, {{text}});
    const auto doc = LayoutEngine(tpl, fixedOptions(), {}).run(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wrapped.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    ASSERT_EQ(exportDocument(*doc, pdf, path), ExportResult::Done);

    const std::vector<Word> words = pdfWords(path);
    // Collects the tops of the words in whole points. Words on one line share a top, so several
    // different values show that the text was wrapped.
    QSet<int> lines;
    // Punctuation stays attached, as in "Köln,", because pdftotext also separates words at blanks
    // and findWord compares whole words.
    for (const QString& expected : text.split(u' ')) {
        const Word* w = findWord(words, expected);
        ASSERT_TRUE(w) << expected.toStdString();
        EXPECT_GE(w->x0, 10.5 * kPt - 0.3) << expected.toStdString();
        EXPECT_LE(w->x1, 39.5 * kPt + 0.3) << expected.toStdString();
        lines.insert(int(w->y0));
    }
    EXPECT_GE(lines.size(), 3);
}

// A destination too long for its column of Extension Detailed: the PDF
// shows it elided as text, within the column, and the sheet has it whole.
TEST(ReportExport, LongNamesEndInAnEllipsisOnThePageAndStayWholeInTheSheet) {
    ReportTemplate tpl =
        ReportTemplate::load(QStringLiteral(KALVO_SOURCE_DIR "/reports/Report_ExtDetail.fr3"));
    const QString name = QStringLiteral("Sentinel Armed Response Services");
    MemoryCursor rows({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                       "AreaName", "Duration", "CallCost", "CallCost_VAT", "DestinationName"});
    rows.addRow({QDateTime(QDate(2024, 3, 1), QTime(9, 0)), "O", "2001", "Anna Botha", "0114567890",
                 "Johannesburg", 60, 1.5, 1.73, name});
    const auto doc = LayoutEngine(tpl, fixedOptions(), variables()).run(rows);
    QTemporaryDir dir;
    const QString pdfPath = dir.filePath(QStringLiteral("elided.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    ASSERT_EQ(exportDocument(*doc, pdf, pdfPath), ExportResult::Done);
    const std::vector<Word> words = pdfWords(pdfPath);
    // The column runs from 83 mm (plus the 5 mm margin) for 40 mm.
    const double left = 88 * kPt, right = 128 * kPt;
    // Anchors the table row: the words belonging to the column are those whose top lies within a
    // point of this one and whose box lies inside the column.
    const Word* first = findWord(words, QStringLiteral("Sentinel"));
    ASSERT_TRUE(first);
    QStringList shown;
    for (const Word& w : words)
        if (std::abs(w.y0 - first->y0) < 1 && w.x0 >= left - 0.3 && w.x1 <= right + 0.3)
            shown << w.text;
    // Two whole words and a shortened third. Anything more would mean that text had run on within
    // the column, anything less that the name was cut earlier than its width requires.
    ASSERT_EQ(shown.size(), 3) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.mid(0, 2), QStringList({"Sentinel", "Armed"}));
    EXPECT_TRUE(shown.at(2).endsWith(QChar(u'\u2026'))) << shown.at(2).toStdString();
    // Without the ellipsis, what is shown must be the beginning of the name. "Sentinel Armed Re…",
    // for example, becomes "Sentinel Armed Re", while a changed or skipped letter would fail.
    EXPECT_TRUE(name.startsWith(shown.join(u' ').chopped(1)));
    for (const Word& w : words)
        EXPECT_FALSE(w.text == QLatin1String("Services") || w.text == QLatin1String("Response"))
            << "the hidden part is not in the PDF";

    // The same document goes to the sheet after the PDF has been written, so it must still hold
    // the name in full even though the page shows it shortened.
    const QString xlsxPath = dir.filePath(QStringLiteral("elided.xlsx"));
    XlsxExporter xlsx;
    ASSERT_EQ(exportDocument(*doc, xlsx, xlsxPath), ExportResult::Done);
    bool whole = false;
    // Looks through all the cells, since what counts here is the text and not the cell it lands
    // in.
    for (const Cell& c : readSheet(xlsxPath)) whole = whole || c.value == name;
    EXPECT_TRUE(whole) << "the sheet has the whole name";
}

TEST(ReportExport, CancelledOrFailedExportLeavesNoFile) {
    MemoryCursor rows = detailRows(30);
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, QStringLiteral("1"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stopped.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
    // The callback counts its own calls. The first gives 1 < 2 and lets the export go on, the
    // second gives 2 < 2 and stops it. A final count of 2 also shows that it is not called again
    // after it has returned false.
    int pages = 0;
    EXPECT_EQ(exportDocument(*doc, pdf, path, [&](int, int) { return ++pages < 2; }),
              ExportResult::Cancelled);
    EXPECT_EQ(pages, 2);
    EXPECT_FALSE(QFile::exists(path));

    QString error;
    // The folders in this path do not exist, and the exporters are expected to report a failure
    // instead of creating them.
    PdfExporter nowhere(QStringLiteral("Mirvo Pro®"), doc->title);
    EXPECT_EQ(exportDocument(*doc, nowhere, dir.filePath(QStringLiteral("no/such/folder/x.pdf")),
                             {}, &error),
              ExportResult::Failed);
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be written"))) << error.toStdString();
    XlsxExporter sheet;
    EXPECT_EQ(exportDocument(*doc, sheet, dir.filePath(QStringLiteral("no/such/folder/x.xlsx")), {},
                             &error),
              ExportResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReportExport, XlsxHasTheReportLinesAsRowsWithNumbersAsNumbers) {
    MemoryCursor rows = overviewRows();
    const auto doc = layOutOverview(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("overview.xlsx"));
    XlsxExporter xlsx;
    QString error;
    ASSERT_EQ(exportDocument(*doc, xlsx, path, {}, &error), ExportResult::Done)
        << error.toStdString();

    const QString workbook = run(QStringLiteral("unzip"), {"-p", path, "xl/workbook.xml"});
    EXPECT_EQ(workbook.count(QStringLiteral("<sheet ")), 1) << workbook.toStdString();
    const QMap<QString, Cell> cells = readSheet(path);
    const QStringList formats = cellFormats(path);
    // Goes from a reference to the cell's style index and from there to its format. An unknown
    // reference gives a default cell and so the format of style 0.
    const auto formatOf = [&](const QString& ref) { return formats.value(cells.value(ref).style); };

    // Row 1 the title with the company name beside it, row 3 the headings.
    EXPECT_EQ(cells.value("A1").value, QStringLiteral("Extension Overview Report"));
    EXPECT_EQ(cells.value("D1").value, QStringLiteral("Acme Ltd"));
    EXPECT_EQ(cells.value("A2").value,
              QStringLiteral("Date Range Between 01/03/2024 00:00 and 31/03/2024 23:59"));
    // The report puts In Bound before Out Bound, the reverse of the cursor's fields. C4 must
    // therefore hold 3 and not 12.
    const QStringList headings = {"Extension",  "Extension Name", "In Bound", "Out Bound",
                                  "Unanswered", "Total",          "Duration", "Cost"};
    // The column letter comes from the position, 0 to 7 giving A3 to H3. This works only up to 26
    // headings.
    for (int c = 0; c < headings.size(); ++c)
        EXPECT_EQ(cells.value(QString(QChar('A' + c)) + "3").value, headings[c]);
    // The first extension's line: text stays text, counts are numbers,
    // the duration a time of day fraction, the cost a number with two decimals.
    EXPECT_EQ(cells.value("A4").value, QStringLiteral("2001"));
    EXPECT_NE(cells.value("A4").type, QString());  // a string cell
    EXPECT_EQ(cells.value("C4").type, QString());  // a number cell
    EXPECT_EQ(cells.value("C4").value, QStringLiteral("3"));
    EXPECT_EQ(cells.value("F4").value, QStringLiteral("16"));
    // Spreadsheets keep times in days: 3661 seconds are 3661 / 86400, about 0.0424, and show as
    // 01:01:01. The division is not exact in binary, hence the small tolerance.
    EXPECT_NEAR(cells.value("G4").value.toDouble(), 3661.0 / 86400.0, 1e-12);
    // The brackets let the hours run past 24. Without them the 360000 seconds in G6 would show as
    // 04:00:00 instead of 100:00:00.
    EXPECT_EQ(formatOf("G4"), QStringLiteral("[hh]:mm:ss"));
    EXPECT_EQ(cells.value("H4").value.toDouble(), 48.25);
    // The currency symbol belongs to the format and not to the value, so the cell stays a number
    // that can be added up. The part after the semicolon is for negative amounts and puts the
    // minus sign before the symbol.
    EXPECT_EQ(formatOf("H4"), QStringLiteral("\"R\"#,##0.00;-\"R\"#,##0.00"));
    EXPECT_NEAR(cells.value("G6").value.toDouble(), 360000.0 / 86400.0, 1e-12);  // 100 hours
    // The totals line after the three extensions.
    EXPECT_EQ(cells.value("B7").value, QStringLiteral("Totals"));
    EXPECT_EQ(cells.value("C7").value, QStringLiteral("32"));
    // Compared without a tolerance, which works because 48.25, 1234.5 and their sum are all exact
    // in binary.
    EXPECT_EQ(cells.value("H7").value.toDouble(), 1282.75);
    // This amount has no exact binary form, so the text in the sheet must read back as the very
    // same double as the literal 1475.17.
    EXPECT_EQ(cells.value("H9").value.toDouble(), 1475.17);
    EXPECT_EQ(formatOf("H9"), QStringLiteral("\"R\"#,##0.00;-\"R\"#,##0.00"));
    // The page footer is the last line.
    EXPECT_EQ(cells.value("A10").value,
              QStringLiteral("Kalvo: Extension Overview Report on 05/03/2024 14:07:09"));
    EXPECT_EQ(cells.value("G10").value, QStringLiteral("1 of 1"));
}

// Three groups of 30 calls need at least 90 rows, so with a limit of 50 a second sheet cannot be
// avoided. Row numbers begin again on it: A1 is filled, and the absence of A51 shows that the
// limit holds there too.
TEST(ReportExport, XlsxStartsAnotherSheetPastTheRowLimit) {
    MemoryCursor rows = detailRows(30);
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    XlsxExporter xlsx;
    xlsx.setRowLimit(50);
    ASSERT_EQ(exportDocument(*doc, xlsx, path), ExportResult::Done);
    const QString workbook = run(QStringLiteral("unzip"), {"-p", path, "xl/workbook.xml"});
    EXPECT_GE(workbook.count(QStringLiteral("<sheet ")), 2);
    EXPECT_TRUE(workbook.contains(QStringLiteral("Report (2)")));
    const QMap<QString, Cell> second = readSheet(path, QStringLiteral("sheet2"));
    EXPECT_TRUE(second.contains(QStringLiteral("A1")));
    EXPECT_FALSE(second.contains(QStringLiteral("A51")));
}

TEST(ReportExport, CsvHoldsTheDatasetQuotedWhereNeeded) {
    // The rows cover the forms a field can take: a comma, a double quote, a line break and a
    // leading blank, which all need quoting, and also missing values, a date with and without a
    // time, a negative number and a small fraction.
    MemoryCursor rows({"Name", "When", "Cost", "Count", "Note"});
    rows.addRow({"Botha, Anna", QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7)), 12.5, 3, QVariant()});
    rows.addRow({"Say \"hi\"", QDate(2024, 2, 29), 0.1, -1, "two\nlines"});
    rows.addRow({" padded", QVariant(), 1e-3, 0, "Ünïcode"});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    QString error;
    ASSERT_TRUE(exportCsv(rows, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding. The comparison below skips these three bytes.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CR LF, while the line feed inside the quoted note stays as it was. Quotes
    // within a field are doubled, missing values leave the field empty, and 1e-3 is written out as
    // 0.001.
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("Name,When,Cost,Count,Note\r\n"
                             "\"Botha, Anna\",2024-03-05 09:08:07,12.5,3,\r\n"
                             "\"Say \"\"hi\"\"\",2024-02-29,0.1,-1,\"two\nlines\"\r\n"
                             "\" padded\",,0.001,0,Ünïcode\r\n"));
    EXPECT_FALSE(exportCsv(rows, dir.filePath(QStringLiteral("no/folder/data.csv")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("cannot be written")));
}

// A text a spreadsheet would run as a formula gets an apostrophe, unless it
// is a plain negative number; white space at either end is quoted.
TEST(ReportExport, CsvKeepsFormulasFromRunning) {
    // A plain negative number needs digits on both sides if it has a point, and no exponent, so
    // "-5.", "-.5" and "-1e5" get the apostrophe. One line feed at the end still passes as a
    // number, two do not. The apostrophe goes inside the quotes, and a sign at the end, as in
    // "5-", does no harm.
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"-5", "-5"},
        {"-12.50", "-12.50"},
        {"-5.", "'-5."},
        {"-.5", "'-.5"},
        {"-", "'-"},
        {"-1e5", "'-1e5"},
        {"-5\n", "\"-5\n\""},
        {"-5\n\n", "\"'-5\n\n\""},
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+27", "'+27"},
        {"@x", "'@x"},
        {"tail ", "\"tail \""},
        {"5-", "5-"},
    };
    QTemporaryDir dir;
    // All cases write to this one path, so each export has to replace the previous file
    // completely; left-over bytes would fail the comparison.
    const QString path = dir.filePath(QStringLiteral("texts.csv"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MemoryCursor rows({"T"});
        rows.addRow({QString::fromUtf8(c.text)});
        ASSERT_TRUE(exportCsv(rows, path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compares bytes after the byte order mark: the header line with the field name T, then
        // the one field as it should be written.
        EXPECT_EQ(f.readAll().mid(3), QByteArray("T\r\n") + c.written + "\r\n");
    }
}

TEST(ReportExport, PrintingPrintsTheChosenPages) {
    MemoryCursor rows = detailRows(30);
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, QStringLiteral("1"));
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Sets the printer up for the document first. The output format, file name and page range come
    // afterwards, so the test's choices have the last word, and PDF output needs no real printer.
    setUpPrinter(printer, *doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    // Page numbers count from 1. With one group to a page, pages 2 and 3 hold extensions 2002 and
    // 2003, so 2001 must not appear in the printed text.
    printer.setFromTo(2, 3);
    ASSERT_EQ(printDocument(*doc, printer), ExportResult::Done);
    const QString info = run(QStringLiteral("pdfinfo"), {printer.outputFileName()});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)")));
    const QString text = run(QStringLiteral("pdftotext"), {printer.outputFileName(), "-"});
    EXPECT_FALSE(text.contains(QStringLiteral("2001")));
    EXPECT_TRUE(text.contains(QStringLiteral("2003")));
}

TEST(ReportExport, PagePaintsHeadingsOnBlueAndTextInBlack) {
    MemoryCursor rows = overviewRows();
    const auto doc = layOutOverview(rows);
    // Pixels per millimetre at 150 dots per inch, about 5.9. The A4 image becomes 1240 by 1753
    // pixels, and multiplying by ppm turns the report's millimetres into the pixel positions
    // checked below.
    const double ppm = 150 / 25.4;
    QImage image(QSize(int(210 * ppm), int(297 * ppm)), QImage::Format_RGB32);
    // A new QImage has undefined contents. The check for blank paper further down needs the white
    // background.
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is saved or its pixels are read.
        QPainter p(&image);
        paintPage(p, *doc, doc->page(0), ppm);
    }
    // With this variable set to a file name, the page is also saved there to be looked at. It has
    // no influence on the result of the test.
    const QString out = qEnvironmentVariable("KALVO_REPORT_PNG");
    if (!out.isEmpty()) image.save(out);
    // Inside the "Extension" heading box (5..25 mm, 27..33 mm) but left of its caption.
    EXPECT_EQ(image.pixelColor(int(6 * ppm), int(28 * ppm)), QColor(0, 82, 164));
    // The red company name on the right of the title band.
    bool red = false, dark = false;
    // The edges of letters are blended with the background, so the search covers an area and is
    // content with a single pixel of pure red.
    for (int x = int(150 * ppm); x < int(206 * ppm); ++x)
        for (int y = int(6 * ppm); y < int(12 * ppm); ++y)
            red = red || image.pixelColor(x, y) == QColor(255, 0, 0);
    // Again one pixel is enough. Pure red has a qGray of 87, so red text cannot pass for the black
    // that is looked for here.
    for (int x = int(5 * ppm); x < int(60 * ppm); ++x)
        for (int y = int(5 * ppm); y < int(14 * ppm); ++y)
            dark = dark || qGray(image.pixel(x, y)) < 40;
    EXPECT_TRUE(red);
    EXPECT_TRUE(dark);
    // Below the report summary the page is blank down to the footer rule.
    for (int y = int(90 * ppm); y < int(284 * ppm); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));
}

// Pages built side by side on worker threads make the file the calling
// thread makes alone, byte for byte but for the creation time: fonts first
// met on later pages (bold, italic, glyphs beyond Latin-1) get the same
// numbers and every glyph its character; and an export given up while pages
// are still being built leaves no file.
TEST(ReportExport, PdfBuiltOnWorkerThreadsIsTheFileBuiltAlone) {
    // Bold first on a late page (a group's footer), italic and a script of
    // its own only in the summary on the last.
    QByteArray xml = R"(<report title="Threads"><page size="A4"/>
        <group condition="[Group]">
          <groupHeader height="5"><text x="0" y="0" width="60" height="5">Group [Group]</text></groupHeader>
          <groupFooter height="5"><text x="0" y="0" width="90" height="5" bold="true">Ends [Group]</text></groupFooter>
        </group>
        <data height="5">
          <text x="0" y="0" width="60" height="5">[Name]</text>
          <text x="140" y="0" width="50" height="5" align="right">[Line]</text>
        </data>
        <reportSummary height="10"><text x="0" y="0" width="120" height="10" italic="true">Zoë Ωmega ☎ ends</text></reportSummary>
        </report>)";
    ReportTemplate tpl = ReportTemplate::parse(xml, QStringLiteral("threads.fr3"));
    MemoryCursor rows({"Name", "Line", "Group"});
    // Rows 0 to 1499 form group 1 and the other 900 form group 2, so the first bold footer comes
    // well into the document. Not more than 59 rows of 5 mm fit into the 297 mm of a page, so 2400
    // rows need at least 41 pages.
    for (int i = 0; i < 2400; ++i)
        rows.addRow({QStringLiteral("Line %1").arg(i), i, i < 1500 ? 1 : 2});
    const auto doc = LayoutEngine(tpl, fixedOptions(), {}).run(rows);
    ASSERT_TRUE(doc);
    ASSERT_GT(doc->pageCount(), 40);
    QTemporaryDir dir;
    const auto write = [&](int threads, const QString& name) {
        const QString path = dir.filePath(name);
        PdfExporter pdf(QStringLiteral("Mirvo Pro"), doc->title);
        pdf.setPageThreads(threads);
        // The checks in this lambda are EXPECT and not ASSERT, because ASSERT returns without a
        // value and the lambda has to return the bytes.
        EXPECT_EQ(exportDocument(*doc, pdf, path), ExportResult::Done);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // The creation time is the writer's clock.
        QByteArray bytes = f.readAll();
        // The date is cut out with a fixed length, which removes the same stretch from each file,
        // so everything after it still lines up. If the key is not found, the check fails and the
        // bytes are returned as they are.
        const qsizetype at = bytes.indexOf("/CreationDate (D:");
        EXPECT_GE(at, 0);
        return at < 0 ? bytes : bytes.remove(at, 34);
    };
    // Zero threads means that the calling thread builds every page, which gives the file the
    // others are measured against.
    const QByteArray alone = write(0, QStringLiteral("alone.pdf"));
    // Each round overwrites threads.pdf, so the text read afterwards comes from the file made with
    // eight threads.
    for (const int threads : {1, 3, 8}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(write(threads, QStringLiteral("threads.pdf")), alone);
    }
    const QString text =
        run(QStringLiteral("pdftotext"), {dir.filePath(QStringLiteral("threads.pdf")), "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("Zoë Ωmega ☎ ends"))) << "searchable as written";
    EXPECT_TRUE(text.contains(QStringLiteral("Ends 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Line 2399")));

    // Given up after a few pages: the pages still building are waited for.
    const QString dropped = dir.filePath(QStringLiteral("dropped.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro"), doc->title);
    pdf.setPageThreads(4);
    // The first false comes at 20 pages out of more than 40, when four threads still have pages
    // ahead of them.
    EXPECT_EQ(exportDocument(*doc, pdf, dropped, [](int done, int) { return done < 20; }),
              ExportResult::Cancelled);
    EXPECT_FALSE(QFile::exists(dropped));
}

// A PDF written while the report is laid out, each page as soon as it is
// finished, before the total page count is known, looks like the one
// written afterwards: every page the same pixels (the count right-aligned,
// centred, left, in a colour, with a fill, wrapped, elided), and pdftotext
// gives the same text, words and spacing. Its bytes do not depend on the
// threads.
TEST(ReportExport, PdfWrittenDuringTheLayoutLooksLikeThePdfWrittenAfter) {
    // The total count appears in each form whose place depends on its width. While the layout runs
    // it is only a "?", so a count of three digits has to be aligned, wrapped and elided anew when
    // it is known.
    const QByteArray xml = R"(<report title="Counts"><page size="A4"/>
        <pageHeader height="6">
          <text x="0" y="0" width="60" height="6" color="red" fill="#FFFFC0">Page [Page#] of [TotalPages#]</text>
          <text x="130" y="0" width="60" height="6" align="center" bold="true">[TotalPages#]</text>
        </pageHeader>
        <data height="5">
          <text x="0" y="0" width="60" height="5">[Name]</text>
          <text x="140" y="0" width="50" height="5" align="right">[Line]</text>
        </data>
        <pageFooter height="12">
          <text x="0" y="0" width="190" height="5" align="right" color="gray">[Page#] of [TotalPages#]</text>
          <text x="0" y="5" width="14" height="7" wordWrap="true" italic="true">seen on [Page#] of [TotalPages#] pages</text>
          <text x="150" y="5" width="16" height="5" elide="true">page [Page#] of [TotalPages#]</text>
        </pageFooter>
        </report>)";
    // Gives each layout its own cursor over the same rows. With 10 mm margins above and below, 297
    // - 20 - 18 = 259 mm are left for rows, 51 to a page, so 5300 rows make 104 pages.
    const auto rowsOf = [] {
        MemoryCursor rows({"Name", "Line"});
        for (int i = 0; i < 5300; ++i) rows.addRow({QStringLiteral("Line %1").arg(i), i});
        return rows;
    };
    QTemporaryDir dir;
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("/CreationDate (D:");
        EXPECT_GE(at, 0);
        return at < 0 ? bytes : bytes.remove(at, 34);
    };
    // Each page handed to the writer as soon as the layout has finished it.
    const auto during = [&](int threads, const QString& name) {
        MemoryCursor rows = rowsOf();
        Report rpt;
        rpt.loadFromData(xml, QStringLiteral("counts.fr3"));
        rpt.setOptions(fixedOptions());
        // Stops after the first page with the layout unfinished, so a document already exists for
        // begin while almost all of its pages are still to come.
        EXPECT_TRUE(rpt.prepareFirstPage(rows));
        EXPECT_FALSE(rpt.layoutFinished());
        const QString path = dir.filePath(name);
        PdfExporter pdf(QStringLiteral("Mirvo Pro"), QStringLiteral("Counts"));
        pdf.setPageThreads(threads);
        EXPECT_TRUE(pdf.begin(*rpt.document(), path));
        // Both counters live outside the callback and keep their values between its calls. handed
        // is the index of the next page to write.
        int handed = 0, beforeTheCount = 0;
        EXPECT_TRUE(rpt.finishLayout([&](const ReportDocument& doc) {
            // The callback sees the document as it grows and hands over whatever has been added
            // since the last time. With handed at 1 and three pages there, it writes pages 1 and
            // 2, so every page goes out once and in order.
            for (; handed < doc.pageCount(); ++handed) {
                // A negative total means that the count is not known yet.
                if (doc.totalPages() < 0) ++beforeTheCount;
                EXPECT_TRUE(pdf.addPageOf(doc, handed));
            }
        }));
        EXPECT_GT(beforeTheCount, 90) << "pages written before the count was known";
        // Comes after the layout has ended, because the pages written early still show a count
        // that only then becomes known.
        EXPECT_TRUE(pdf.finish());
        return path;
    };
    const QString streamed = during(0, QStringLiteral("during.pdf"));
    MemoryCursor rows = rowsOf();
    Report rpt;
    rpt.loadFromData(xml, QStringLiteral("counts.fr3"));
    rpt.setOptions(fixedOptions());
    // Lays out the whole report in one go, so the exporter below knows the count from its first
    // page on.
    ASSERT_TRUE(rpt.prepare(rows));
    const int pages = rpt.document()->pageCount();
    ASSERT_GT(pages, 99) << "a count of three digits, wider than the \"?\" of the layout";
    const QString after = dir.filePath(QStringLiteral("after.pdf"));
    PdfExporter pdf(QStringLiteral("Mirvo Pro"), QStringLiteral("Counts"));
    ASSERT_EQ(exportDocument(*rpt.document(), pdf, after), ExportResult::Done);

    const QString total = QString::number(pages);
    // Plain mode compares the words in reading order; "-layout" also reproduces their spacing,
    // where a count placed differently would show.
    for (const QStringList& mode : {QStringList{}, QStringList{"-layout"}}) {
        const QString text = run(QStringLiteral("pdftotext"), mode + QStringList{after, "-"});
        EXPECT_TRUE(text.contains(QStringLiteral("Page 7 of ") + total))
            << text.left(300).toStdString();
        // No row contains a question mark, so one in the text would be a count that was never
        // filled in.
        EXPECT_FALSE(text.contains(u'?'));
        // The checks above have shown that text is not empty, so two failed runs cannot pass for
        // equal files.
        EXPECT_EQ(run(QStringLiteral("pdftotext"), mode + QStringList{streamed, "-"}), text);
    }
    // First, middle and last pages, drawn by poppler.
    for (const int page : {1, pages / 2, pages}) {
        SCOPED_TRACE(page);
        QImage images[2];
        for (int i = 0; i < 2; ++i) {
            // Index 0 is the file written afterwards and index 1 the one written during the
            // layout. "-singlefile" keeps pdftoppm from adding a page number, so the picture's
            // name is known; each page overwrites the pictures of the one before.
            const QString stem = dir.filePath(QStringLiteral("page%1").arg(i));
            run(QStringLiteral("pdftoppm"),
                {"-r", "100", "-f", QString::number(page), "-l", QString::number(page),
                 "-singlefile", "-png", i ? streamed : after, stem});
            images[i] = QImage(stem + QStringLiteral(".png"));
            // Two null images compare equal, so a picture that could not be made has to stop the
            // test here.
            ASSERT_FALSE(images[i].isNull());
        }
        EXPECT_TRUE(images[0] == images[1]);
    }
    // Bytes are compared only between files written during the layout. The file written afterwards
    // has to look the same but may be built differently.
    const QByteArray alone = bytesOf(streamed);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(bytesOf(during(threads, QStringLiteral("threads.pdf"))), alone);
    }
}
