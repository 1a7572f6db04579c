// What leaves the workstation from a report's preview: a masked code stays
// masked in the printout, the PDF, the spreadsheet and the CSV file, and
// money totals are exact decimals (a spreadsheet total is 99053.41, not the
// binary fraction next to it; the CSV writes the server's two decimals).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

#include "platform/report/preview_services.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Every save dialog answered with the next path; the printer prints to a PDF file.
struct FileServices final : report::PreviewServices {
    QStringList paths;
    QString printed;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        // Paths are used up in the order of the exports, so the list must hold one for each save
        // dialog the run will open. An empty list at the end proves that all of them were asked
        // for.
        return paths.takeFirst();
    }
    bool choosePrinter(QWidget*, QPrinter& printer, int) override {
        // Sends the print job to a file, so the printout can be read back as text just like the
        // exported PDF.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    }
    bool openFile(const QString&) override { return true; }
    // The exports under test are expected to succeed, so an error message counts as a test failure
    // instead of waiting for someone to close a box.
    void showError(QWidget*, const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void showInformation(QWidget*, const QString&) override {}
};

// Returns what the program wrote to standard output, waiting at most 30 seconds. A program that is
// not installed gives an empty text, not an error, so callers need a check for something that must
// be present.
QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Pdf_Text(const QString& path) {
    // The final "-" makes pdftotext write to standard output, where Tool picks it up; -layout
    // keeps the columns of a row side by side.
    return Tool(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The sheet's cells and shared texts, as written.
QString Xlsx_Xml(const QString& path) {
    // Both parts are needed: numbers stand in the sheet itself, while texts may stand there only
    // as an index into the shared strings.
    return Tool(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/worksheets/sheet1.xml")}) +
           Tool(QStringLiteral("unzip"),
                {QStringLiteral("-p"), path, QStringLiteral("xl/sharedStrings.xml")});
}

QString Read(const QString& path) {
    QFile f(path);
    // Decodes as UTF-8 and keeps a byte order mark as the first character. A file that cannot be
    // opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs a report window against the test database and takes every export from inside the preview.
// Show_Modal is called while the button click is being handled, so the four files are complete
// when run() returns.
class ReportExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
        f.installReports();
        exports.printed = out.filePath(QStringLiteral("printed.pdf"));
        for (const char* name : {"report.pdf", "report.xlsx", "report.csv"})
            exports.paths << out.filePath(QLatin1String(name));
        // Every export of the preview, one after the other.
        f.context.Show_Modal = [](QDialog& d) {
            // The slots are called by name. The order matters: the three after "print" take the
            // PDF, XLSX and CSV paths in turn. A slot that was renamed would not run and would
            // leave its path in the list.
            for (const char* slot : {"print", "exportPdf", "exportXlsx", "exportCsv"})
                QMetaObject::invokeMethod(&d, slot);
            return 0;
        };
    }
    void run(TReport_Window& window) {
        // Has to come before the click, because the click opens the preview and the exports ask
        // these services for their paths.
        window.setPreviewServices(&exports);
        window.dateRange()->setRange(
            {QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59")});
        window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    }
    ClientFixture f;
    RecordingServices services;
    // The folder and the files in it are deleted when the fixture goes.
    QTemporaryDir out;
    FileServices exports;
};

TEST_F(ReportExportsTest, MaskedCodesStayMaskedInEveryExport) {
    // Two calls with one pin. The name is not masked and so marks an export that really holds the
    // report, while 48213 must be hidden or shown by level.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, CallCost, "
        "CallCost_VAT, Duration, PinCode, PinName) VALUES "
        "('2026-12-02 10:00', 'O', '7001', '0821', 1.50, 1.73, 65, '48213', 'Jo Soap'), "
        "('2026-12-03 10:00', 'O', '7001', '0822', 2.25, 2.59, 10, '48213', 'Jo Soap')"));
    struct Case {
        int level;
        bool clear;
    };
    // Levels 1 and 7 must see asterisks and level 9 the code itself, so the boundary lies above 7.
    for (const Case c : {Case{1, false}, Case{7, false}, Case{9, true}}) {
        for (const std::function<TReport_Window*()>& make :
             std::initializer_list<std::function<TReport_Window*()>>{
                 [&] { return new TfrmReport_PinDetail(f.context); },
                 [&] { return new TfrmReport_PinOverview(f.context); },
                 [&] { return new TfrmReport_TopPin(f.context); },
                 [&] {
                     auto* top = new TfrmReport_TopReport(f.context);
                     // The top report can list several things; this button selects the one that
                     // carries the pin code and name the checks look for.
                     top->typeButton(5)->setChecked(true);
                     return top;
                 }}) {
            // The level is set before the window is made, so it holds both for the constructor and
            // for the run. That is why the list above contains factories and not finished windows.
            f.holdLevel(c.level);
            std::unique_ptr<TReport_Window> window(make());
            SCOPED_TRACE(window->objectName().toStdString() + " at level " +
                         std::to_string(c.level));
            // The previous pass used up the list. The names are the same each time, so a pass
            // overwrites the files of the one before.
            exports.paths = {out.filePath(QStringLiteral("report.pdf")),
                             out.filePath(QStringLiteral("report.xlsx")),
                             out.filePath(QStringLiteral("report.csv"))};
            run(*window);
            // Without this, an export that did not run would leave the file of an earlier window
            // in place, and the checks below would read that one.
            ASSERT_TRUE(exports.paths.isEmpty()) << "every export ran";
            const QStringList outputs = {Pdf_Text(exports.printed),
                                         Pdf_Text(out.filePath(QStringLiteral("report.pdf"))),
                                         Xlsx_Xml(out.filePath(QStringLiteral("report.xlsx"))),
                                         Read(out.filePath(QStringLiteral("report.csv")))};
            const QStringList names = {"printout", "PDF", "XLSX", "CSV"};
            for (int i = 0; i < outputs.size(); ++i) {
                SCOPED_TRACE(names[i].toStdString());
                EXPECT_TRUE(outputs[i].contains(QStringLiteral("Jo Soap")))
                    << "the export holds the report: " << outputs[i].left(400).toStdString();
                // Checked in both directions: a masked export must lack the digits and show the
                // asterisks, and a clear one must show the digits and no asterisks.
                EXPECT_EQ(outputs[i].contains(QStringLiteral("48213")), c.clear);
                EXPECT_EQ(outputs[i].contains(QStringLiteral("*****")), !c.clear);
            }
        }
    }
}

TEST_F(ReportExportsTest, MoneyTotalsAreExactDecimals) {
    // 997 amounts whose sum in binary floating point is 99053.40999999997.
    QRandomGenerator random(3);
    qint64 cents = 0;
    double binary = 0;
    QStringList values;
    for (int i = 0; i < 997; ++i) {
        // An amount from 0.00 to 199.99, kept as whole cents so that the reference sum is exact;
        // the double beside it collects the rounding errors.
        const qint64 c = random.bounded(20000);
        cents += c;
        binary += double(c) / 100;
        // 1205 cents become 12.05; the padding to two digits keeps the 5 from reading as 12.5.
        // Both cost columns get the same amount, and i % 3 spreads the calls over accounts A0, A1
        // and A2.
        values << QStringLiteral(
                      "('2026-12-05 10:00', 'O', '7001', %1.%2, %1.%2, 10, 'A%3', "
                      "'Acc %3')")
                      .arg(c / 100)
                      .arg(c % 100, 2, 10, QLatin1Char('0'))
                      .arg(i % 3);
    }
    f.database.admin().exec(
        QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, CallCost, "
                       "CallCost_VAT, Duration, AccountCode, AccountName) VALUES ") +
        values.join(u','));
    const QString total =
        QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    f.holdLevel(5);
    TfrmReport_AccOverview window(f.context);
    run(window);
    const QString sheet = Xlsx_Xml(out.filePath(QStringLiteral("report.xlsx")));
    // The spreadsheet library writes 16 significant digits, so a cell may read
    // "99273.07000000001": the same double as 99273.07. The binary sum is
    // another double, a cent's fraction away.
    ASSERT_NE(binary, double(cents) / 100) << "the amounts show the fault";
    QList<double> cells;
    // Also matches the index of a shared text, which does no harm: the list is only searched for
    // the two totals.
    static const QRegularExpression number(QStringLiteral("<v>([-0-9.E+]+)</v>"));
    for (auto m = number.globalMatch(sheet); m.hasNext();) cells << m.next().captured(1).toDouble();
    EXPECT_TRUE(cells.contains(double(cents) / 100)) << total.toStdString();
    EXPECT_FALSE(cells.contains(binary));
    const QString csv = Read(out.filePath(QStringLiteral("report.csv")));
    const QStringList rows = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The heading and one row for each of the three accounts; the CSV has no row for the grand
    // total.
    ASSERT_EQ(rows.size(), 4);
    // Read leaves the byte order mark in front of the first heading, so it is removed before
    // comparing.
    EXPECT_EQ(QString(rows[0]).remove(QChar(0xFEFF)),
              QStringLiteral("AccountCode,AccountName,COUNT(AccountCode),SUM(Duration),"
                             "SUM(CallCost),SUM(CallCost_VAT)"));
    // Starts after the heading. The pattern is tied to the end of the row, where the two money
    // columns stand, so 12.5 or 12.500 would fail.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].contains(
            QRegularExpression(QStringLiteral(",[0-9]+\\.[0-9]{2},[0-9]+\\.[0-9]{2}$"))))
            << "money with two decimals: " << rows[i].toStdString();
}

}  // namespace
