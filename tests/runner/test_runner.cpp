// remote_client --report: a report run without a person. Its files must be
// the ones the window's preview exports for the same choices (the runner
// drives the window itself), its failures one line and exit status 1, its
// masking the level's, granted only by the level's password.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "platform/report/preview_services.h"
#include "platform/widgets/placement_store.h"
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Call_Options.h"
#include "remote_client/report_windows/Report_Call_Types.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "tests/platform_os/file_size_limit.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// The preview's save dialog answered with one path; nothing is opened.
struct FileServices final : report::PreviewServices {
    // Given as the answer to each save dialog, so a test sets it before the window exports.
    QString path;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
    // False tells the preview that no printer was chosen, so nothing is printed.
    bool choosePrinter(QWidget*, QPrinter&, int) override { return false; }
    bool openFile(const QString&) override { return true; }
    // An error dialog in the preview becomes a test failure carrying its text. ADD_FAILURE does
    // not stop the test, so the comparisons after it still run and report too.
    void showError(QWidget*, const QString& text) override { ADD_FAILURE() << text.toStdString(); }
    void showInformation(QWidget*, const QString&) override {}
};

// A file that cannot be opened reads as empty, the same as an empty file. Two missing files would
// therefore compare equal, so a caller comparing files must also check that there is content.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs pdftotext from the PATH; "-layout" keeps the columns in place and "-" sends the text to
// standard output. Each page ends with a form feed, which lets a test count pages. If the tool
// gives nothing the result is empty, so an "is not in the PDF" check means something only beside
// one for text that must be there.
QString Pdf_Text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The range takes in the three November calls that SetUp inserts and leaves out the one of 2
// December. The same strings serve as command line arguments and as the window's range, so both
// runs ask for the same period.
const QString From = QStringLiteral("2026-11-01 00:00");
const QString To = QStringLiteral("2026-11-30 23:59");

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The windows' kept choices in a configuration folder of this test's own.
        qputenv("HOME", home.path().toLocal8Bit());
        f.installReports();
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // The two outgoing calls differ in extension, department and trunk but share PIN 48213 and
        // account AC77, so a report by extension has two groups where one by PIN has one.
        // CallCost_VAT is the cost plus 15%: 3.40 gives 3.91, and 9.05 gives 10.4075, stored as
        // 10.41. The password of level 9 is stored as a bcrypt hash; 4 is the lowest cost pgcrypto
        // takes, which keeps the tests quick.
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, "
            "NumberOut, DestinationName, AreaName, Duration, CallCost, CallCost_VAT, DepartmentID, "
            "Department_Number, Department_Name, PinCode, PinName, AccountCode, AccountName, "
            "TrunkNumber, TrunkName) VALUES "
            "('2026-11-03 09:15', 'O', '2001', 'Ann Lee', '0215550101', 'Cape Office', 'Cape', "
            "125, 3.40, 3.91, 'D1', '10', 'Sales', '48213', 'Jo Soap', 'AC77', 'Client Seven', "
            "'T01', 'Main Line'), "
            "('2026-11-04 14:02', 'O', '2002', 'Ben Ngu', '0115550199', 'Jozi Depot', 'Joburg', "
            "610, 9.05, 10.41, 'D2', '20', 'Stores', '48213', 'Jo Soap', 'AC77', 'Client Seven', "
            "'T02', 'Second Line'), "
            "('2026-11-05 08:30', 'I', '2001', 'Ann Lee', '', '', '', 40, 0, 0, 'D1', '10', "
            "'Sales', '', '', '', '', 'T01', 'Main Line'), "
            // Outside the range: in no report.
            "('2026-12-02 10:00', 'O', '2001', 'Ann Lee', '0219990000', 'Late Call', 'Cape', 99, "
            "77.77, 89.44, 'D1', '10', 'Sales', '55555', 'Not Shown', 'AC99', 'Late', 'T01', "
            "'Main Line');"
            "INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES "
            "(9, crypt('nine-pass', gen_salt('bf', 4)));"));
    }

    // The runner in this process over the fixture's context; its standard
    // error lines kept.
    int runner(QStringList args) {
        // Only the errors start afresh, so after a call they are those of the latest run; output
        // goes on growing over the runs of one test.
        errors.clear();
        Runner_Streams s;
        s.out = [this](const QString& text) { output += text; };
        s.err = [this](const QString& line) { errors << line; };
        // The run works on the same context the test uses for its own windows, so settings changed
        // there, such as the server port, reach it. The value returned is the exit status: 0 for
        // success, 1 for failure.
        return Run_Report_Command(f.context, args, s);
    }
    QString file(const QString& name) const { return out.filePath(name); }

    // A carrier's bill of trunk T01, matched: line 2 bills the call of
    // 2026-11-03 3 s late at 3.50 against our 3.40, line 3 bills it again,
    // line 4 a call never made. The carrier's clock is an hour ahead of ours.
    // Returns the bill's number.
    QString Make_Bill() {
        db::Session& s = f.database.admin();
        s.execScript(QStringLiteral(
            "INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, Duration_Column, "
            "Amount_Column, Time_Zone, Country_Code) VALUES ('Runner CSV', 'Start', 'Number', "
            "'Seconds', 'Charge', 'Europe/Berlin', '27');"
            "INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash, Line_Count) "
            "VALUES ('Runner CSV', 'T01', 'november.csv', repeat('a', 64), 3);"
            "INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, NumberOut, "
            "Duration, Amount, TrunkNumber, Rate_Name) "
            "SELECT Bill_ID, n, t + interval '1 hour', t, number, d, a, 'T01', rate "
            "FROM Bills, (VALUES (2, timestamp '2026-11-03 09:15:03', '+27 21 555 0101', 125, "
            "3.5000, 'National'), (3, '2026-11-03 09:15:04', '+27 21 555 0101', 125, 3.5000, "
            "'National'), (4, '2026-11-20 12:00:00', '+27 99 000 0111', 60, 1.2500, '')) "
            "AS v(n, t, number, d, a, rate);"
            "SELECT Bill_Match(Bill_ID) FROM Bills;"));
        return s.exec(QStringLiteral("SELECT Bill_ID FROM Bills")).text(0, 0);
    }

    // Declared before the fixture, so it is created before it and removed after it: the folder is
    // still there while the fixture is being destroyed.
    QTemporaryDir home;
    ClientFixture f;
    QTemporaryDir out;
    // One entry for each call of the error stream, so its size is the number of lines reported.
    QStringList errors;
    QString output;
};

// One report of each family, run by the runner and by its window with the
// same choices: the CSV files are byte for byte the same, the PDF reads as
// the report, and both runs leave the window's audit entry, the runner's
// naming the runner.
TEST_F(RunnerTest, EachFamilyWritesWhatItsWindowExports) {
    struct Case {
        const char* report;
        // Each family has a window class of its own, so the case carries a function that makes
        // one. It returns a bare pointer, which the caller must own.
        std::function<TReport_Window*(AppContext&)> window;
        // Text that a call inside the range puts in this report, which proves that the PDF holds
        // data and not just a heading.
        const char* inPdf;
    };
    const Case cases[] = {
        {"extension-detail", [](AppContext& c) { return new TfrmReport_ExtDetail(c); },
         "Cape Office"},
        {"department-detail", [](AppContext& c) { return new TfrmReport_DepDetailed(c); },
         "Stores"},
        {"pin-detail", [](AppContext& c) { return new TfrmReport_PinDetail(c); }, "Jo Soap"},
        {"account-detail", [](AppContext& c) { return new TfrmReport_AccDetail(c); },
         "Client Seven"},
        {"trunk-detail", [](AppContext& c) { return new TfrmReport_TrunkDetail(c); },
         "Second Line"},
        {"company-top", [](AppContext& c) { return new TfrmReport_TopReport(c); }, "0115550199"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const QString pdf = file(QStringLiteral("%1.pdf").arg(QLatin1String(c.report)));
        const QString csv = file(QStringLiteral("%1.csv").arg(QLatin1String(c.report)));
        // An ASSERT here ends the whole test, not just this pass: without the runner's files there
        // is nothing to compare.
        ASSERT_EQ(
            runner({"--report", c.report, "--from", From, "--to", To, "--pdf", pdf, "--csv", csv}),
            0)
            << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors.isEmpty());
        const QString text = Pdf_Text(pdf);
        EXPECT_TRUE(text.contains(QLatin1String(c.inPdf))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Date Range Between ") + From))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Late Call")));

        // The window, as a user runs it and exports the data from its preview.
        f.context.session().close();
        // The runner's session is closed and the fixture connects again, so the window works on a
        // session of its own rather than on what the runner left.
        f.connect();
        RecordingServices services;
        f.context.services = &services;
        // Declared before the window and so destroyed after it: the window keeps only a pointer to
        // this object.
        FileServices exports;
        exports.path = file(QStringLiteral("window.csv"));
        // Stands in for showing the preview and waiting for a person. The export is called by name
        // through Qt's meta-object system and, being in the same thread, runs at once, so the file
        // is written before this returns.
        f.context.Show_Modal = [](QDialog& d) {
            QMetaObject::invokeMethod(&d, "exportCsv");
            return 0;
        };
        std::unique_ptr<TReport_Window> window(c.window(f.context));
        window->setPreviewServices(&exports);
        window->dateRange()->setRange({From, To});
        // The runner was not given --page-breaks, so the window must not use them either. A window
        // without that choice returns null here.
        if (window->pageBreakBox()) window->pageBreakBox()->setChecked(false);
        window->findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
        // The window goes while its session is still open; only then is the session closed.
        window.reset();
        f.context.session().close();
        const QByteArray runnerCsv = Read(csv);
        // More than one line break means a heading and at least one row. Without this, two files
        // that were both missing would pass the comparison below as equal.
        EXPECT_GT(runnerCsv.count('\n'), 1);
        EXPECT_EQ(runnerCsv, Read(exports.path));

        // The runner ran first and the window second, so their entries are the last but one and
        // the last. The size is asserted because the index below would otherwise run off the front
        // of the list.
        const QStringList audit = f.auditRows();
        ASSERT_GE(audit.size(), 2);
        // Fields are parted by "|"; value() gives an empty string for a field that is not there,
        // so a short row fails a comparison instead of reading out of range. The first two fields
        // must match, and the third differs only by the runner's "Report_Runner: " in front.
        const QStringList byRunner = audit[audit.size() - 2].split(u'|');
        const QStringList byWindow = audit.last().split(u'|');
        EXPECT_EQ(byRunner.value(0), byWindow.value(0));
        EXPECT_EQ(byRunner.value(1), byWindow.value(1));
        EXPECT_EQ(byRunner.value(2), QStringLiteral("Report_Runner: ") + byWindow.value(2));
    }
}

// A run that writes only the data takes it straight from the rows, with no
// page laid out: for every report (and every Company Top type) its file is
// byte for byte the one written beside the laid-out pages.
TEST_F(RunnerTest, TheDataAloneIsTheFileWrittenBesideThePages) {
    std::vector<QStringList> runs;
    for (const Report_Definition& d : Report_Definitions()) {
        if (d.runnerName.isEmpty()) continue;
        if (d.controls.bill) {
            runs.push_back({"--report", d.runnerName, "--bill", Make_Bill()});
            continue;
        }
        const QStringList run{"--report", d.runnerName, "--from", From, "--to", To};
        if (!d.controls.reportTypes) {
            runs.push_back(run);
            continue;
        }
        for (const Company_Top_Type& t : Company_Top_Types())
            runs.push_back(run + QStringList{"--type", t.name});
    }
    ASSERT_GE(runs.size(), size_t(20));
    const QString pdf = file(QStringLiteral("pages.pdf"));
    const QString withPages = file(QStringLiteral("with-pages.csv"));
    const QString alone = file(QStringLiteral("alone.csv"));
    int withRows = 0;
    for (const QStringList& run : runs) {
        SCOPED_TRACE(run.join(u' ').toStdString());
        ASSERT_EQ(runner(run + QStringList{"--pdf", pdf, "--csv", withPages}), 0)
            << errors.join(u'\n').toStdString();
        ASSERT_EQ(runner(run + QStringList{"--csv", alone}), 0) << errors.join(u'\n').toStdString();
        const QByteArray expected = Read(withPages);
        EXPECT_TRUE(expected.startsWith("\xEF\xBB\xBF"));
        EXPECT_EQ(Read(alone), expected);
        if (expected.count('\n') > 1) ++withRows;
    }
    // The fixture gives most reports rows, so the comparison is of rows.
    EXPECT_GE(withRows, int(runs.size()) / 2);
}

// The bill check: the summary page first (the bill's counts and totals,
// the totals per trunk and per rate), then each kind of difference, money
// to the cent with the symbol, the carrier's times beside ours; the CSV file
// the same rows with the server's decimals.
TEST_F(RunnerTest, BillCheckPrintsTheSummaryThenEachDifference) {
    const QString bill = Make_Bill();
    // A call of the bill's trunk and days that no line bills.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, Duration, "
        "CallCost, TrunkNumber) VALUES ('2026-11-10 11:00', 'O', '2002', '0115550123', 30, "
        "0.55, 'T01')"));
    const QString pdf = file(QStringLiteral("bill.pdf")), csv = file(QStringLiteral("bill.csv"));
    ASSERT_EQ(runner({"--report", "bill-check", "--bill", bill, "--pdf", pdf, "--csv", csv}), 0)
        << errors.join(u'\n').toStdString();
    const QStringList pages = Pdf_Text(pdf).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    const QString summary = pages[0].simplified();
    for (const char* shown :
         {"Carrier Bill Check", "Bill 1: november.csv, format Runner CSV, trunk T01",
          "Lines on the bill 3", "Matched to a call 1", "Duplicate lines 1", "Lines with no call 1",
          "Calls with no line 1", "Billed R8.25", "Our cost of the matched calls R3.40",
          "Difference R4.85 142.65 %", "Our cost of the calls with no line R0.55",
          "The whole bill 3 1 R8.25 R3.40 R4.85", "Trunk T01 3 1 R8.25 R3.40 R4.85 142.65 %",
          "Rate (none named) 1 0 R1.25 R0.00 R1.25", "Rate National 2 1 R7.00 R3.40 R3.60 105.88 %",
          "in Europe/Berlin"})
        EXPECT_TRUE(summary.contains(QLatin1String(shown))) << shown << "\n"
                                                            << summary.toStdString();
    EXPECT_FALSE(summary.contains(QLatin1String("as line 2")))
        << "the summary has a page of its own";
    const QString rest = pages.mid(1).join(u' ').simplified();
    for (const char* shown :
         {"Lines billed at another cost than ours", "Carrier (Europe/Berlin)",
          "2 03/11/2026 09:15:03 03/11/2026 10:15:03 +27 21 555 0101 00:02:05 National R3.50 "
          "R3.40 R0.10",
          "Duplicate lines", "3 03/11/2026 09:15:04 03/11/2026 10:15:04", "as line 2",
          "Lines with no call", "4 20/11/2026 12:00:00 20/11/2026 13:00:00 +27 99 000 0111",
          "Calls with no line", "10/11/2026 11:00:00 0115550123 00:00:30", "R0.55 -R0.55",
          "ext 2002"})
        EXPECT_TRUE(rest.contains(QLatin1String(shown))) << shown << "\n" << rest.toStdString();

    const QStringList lines = QString::fromUtf8(Read(csv)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 9) << "the header, four totals, a line of each kind and the call";
    EXPECT_TRUE(lines[0].contains(QLatin1String("Section,Section_Title,Row_Kind")));
    EXPECT_TRUE(lines[1].contains(QLatin1String(",bill,,3,1,8.25,3.40,4.85,142.65,")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[5].startsWith(QLatin1String("2,")));
    EXPECT_TRUE(lines[5].contains(QLatin1String(",3.50,3.40,0.10,2.94,2,2026-11-03 09:15:03,")))
        << lines[5].toStdString();
    EXPECT_TRUE(lines[8].contains(QLatin1String(",0.55,-0.55,"))) << lines[8].toStdString();
}

TEST_F(RunnerTest, BillCheckNeedsABillAndNoRange) {
    const QString bill = Make_Bill();
    const QString csv = file(QStringLiteral("bill.csv"));
    const struct {
        QStringList args;
        const char* error;
    } cases[] = {
        {{"--report", "bill-check", "--csv", csv}, "no bill: give --bill ID"},
        {{"--report", "bill-check", "--bill", "99", "--csv", csv}, "there is no bill 99"},
        {{"--report", "bill-check", "--bill", "x1", "--csv", csv},
         "--bill takes a bill's number, not \"x1\""},
        {{"--report", "bill-check", "--bill", bill, "--range", "Today", "--csv", csv},
         "the report bill-check takes no date range"},
        {{"--report", "trunk-usage", "--bill", bill, "--range", "Today", "--csv", csv},
         "the report trunk-usage has no option --bill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(runner(c.args), 1);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.error))) << errors[0].toStdString();
    }
}

// The report's own options set the window's controls: only the chosen
// extension, only outgoing calls, the list length of a Top report.
// A scheduled run makes no window: no widget of the process receives an
// event while the runner runs a report to its files.
TEST_F(RunnerTest, ARunMakesNoWindow) {
    struct Widget_Events : QObject {
        int events = 0;
        bool eventFilter(QObject* watched, QEvent*) override {
            if (watched->isWidgetType()) ++events;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    const int status =
        runner({"--report", "extension-detail", "--from", From, "--to", To, "--pdf",
                file(QStringLiteral("x.pdf")), "--csv", file(QStringLiteral("x.csv"))});
    qApp->removeEventFilter(&watch);
    ASSERT_EQ(status, 0) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("x.pdf"))).size() > 0);
    EXPECT_EQ(watch.events, 0);
}

// The report's own options set the window's controls: only the chosen
// extension, only outgoing calls, the list length of a Top report.
TEST_F(RunnerTest, OptionsSetTheWindowsControls) {
    // The option picks from the extensions on file, and a key not found there is an error, as the
    // failure test shows for trunk T99. So the two extensions must exist before the run.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName) VALUES "
                       "('E1', '2001', 'Ann', 'Lee'), ('E2', '2002', 'Ben', 'Ngu')"));
    const QString csv = file(QStringLiteral("ext.csv"));
    // Extension 2002 made only the call to 0115550199; the call to 0215550101 is from 2001 and
    // must be gone.
    ASSERT_EQ(runner({"--report", "extension-detail", "--from", From, "--to", To, "--extensions",
                      "2002", "--call-types", "O", "--csv", csv}),
              0)
        << errors.join(u'\n').toStdString();
    const QByteArray rows = Read(csv);
    EXPECT_TRUE(rows.contains("0115550199"));
    EXPECT_FALSE(rows.contains("0215550101"));

    // Of the calls in the range the dearest costs 9.05, against 3.40 and 0, so a list of one holds
    // 0115550199. The run writes to the same file as the one before, and the count of two line
    // breaks also shows that the old rows were replaced, not added to.
    ASSERT_EQ(runner({"--report", "company-top", "--type", "expensive", "--top", "1", "--from",
                      From, "--to", To, "--csv", csv}),
              0)
        << errors.join(u'\n').toStdString();
    const QByteArray top = Read(csv);
    EXPECT_EQ(top.count('\n'), 2) << top.toStdString();  // the heading and the dearest call
    EXPECT_TRUE(top.contains("0115550199"));
    // Section 1 is the second field of the row, the entry's text; the space after "OK." is part of
    // it.
    EXPECT_EQ(f.auditRows().last().section(u'|', 1, 1),
              QStringLiteral("Report: Top Expensive Call Report Generated OK. "));
}

// A scheduled run is not the user's: the choices the window keeps (its last
// range, page breaks) neither reach the run nor are overwritten by it.
TEST_F(RunnerTest, KeptWindowChoicesStayOutOfTheRun) {
    {
        // Both kept values differ from what the first run asks for: another start and page breaks
        // on. The block ends this store before the runner starts, and sync writes the values out
        // first.
        PlacementStore kept(QStringLiteral("Report_ExtDetail.ini"));
        kept.setValue(QStringLiteral("Range/From"), QStringLiteral("2001-01-01 00:00"));
        kept.setValue(QStringLiteral("Options/PageBreak"), true);
        kept.sync(nullptr);
    }
    const QString pdf = file(QStringLiteral("ext.pdf"));
    const QStringList run = {"--report", "extension-detail", "--from", From, "--to", To, "--pdf",
                             pdf};
    ASSERT_EQ(runner(run), 0) << errors.join(u'\n').toStdString();
    const QString onePage = Pdf_Text(pdf);
    // The form feeds are the page count. Had the kept page break setting reached the run,
    // extensions 2001 and 2002 would have taken a page each and the count would be 2.
    EXPECT_EQ(onePage.count(u'\f'), 1) << "two extensions on one page without page breaks";
    ASSERT_EQ(runner(run + QStringList{"--page-breaks"}), 0);
    EXPECT_EQ(Pdf_Text(pdf).count(u'\f'), 2) << "one page per extension";

    // A new store, opened after both runs, so it reads what they left behind and not values still
    // held by the first one.
    PlacementStore kept(QStringLiteral("Report_ExtDetail.ini"));
    EXPECT_EQ(kept.value(QStringLiteral("Range/From")).toString(),
              QStringLiteral("2001-01-01 00:00"));
    EXPECT_TRUE(kept.value(QStringLiteral("Options/PageBreak")).toBool());
}

// Every way a run can fail: exit status 1, one line on standard error that
// says what went wrong, and no file left behind.
TEST_F(RunnerTest, FailuresGiveOneLineAndStatusOne) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    const QString pdf = file(QStringLiteral("r.pdf"));
    const QStringList range = {"--from", From, "--to", To};
    const QStringList detail = QStringList{"--report", "extension-detail", "--pdf", pdf} + range;
    const QStringList top = QStringList{"--report", "company-top", "--pdf", pdf} + range;
    const QString fifo = file(QStringLiteral("password.fifo"));
    const QString link = file(QStringLiteral("link.csv"));
    struct Case {
        const char* what;
        QStringList args;
        QString message;
        std::function<void()> arrange = [] {};
    };
    const QString same = QStringLiteral(
        "remote_client: --pdf %1 and %2 are the same file: give "
        "each output its own");
    std::vector<Case> cases = {
        {"unknown report",
         QStringList{"--report", "extension-everything", "--range", "Today", "--pdf", pdf},
         "remote_client: unknown report \"extension-everything\" (one of extension-overview,"},
        {"bad range name",
         QStringList{"--report", "extension-overview", "--range", "Someday", "--pdf", pdf},
         "remote_client: unknown range \"Someday\" (one of All, Today, Yesterday,"},
        {"bad time",
         QStringList{"--report", "extension-overview", "--from", "2026-11-31 00:00", "--to", To,
                     "--pdf", pdf},
         "remote_client: --from \"2026-11-31 00:00\" is not a time of the form YYYY-MM-DD hh:mm"},
        {"no range", QStringList{"--report", "extension-overview", "--pdf", pdf},
         "remote_client: no date range: give --range RANGE or --from and --to"},
        {"option of another report",
         QStringList{"--report", "extension-overview", "--top", "5", "--pdf", pdf} + range,
         "remote_client: the report extension-overview has no option --top"},
        {"no output", QStringList{"--report", "extension-overview"} + range,
         "remote_client: no output: give --pdf, --xlsx or --csv FILE"},
        {"file not writable",
         QStringList{"--report", "extension-overview", "--pdf", "/nonexistent-folder/r.pdf"} +
             range,
         "remote_client: cannot write /nonexistent-folder/r.pdf: the folder /nonexistent-folder "
         "does not exist"},
        {"server unreachable", QStringList{"--report", "extension-overview", "--pdf", pdf} + range,
         "remote_client: cannot connect to the server 127.0.0.1:",
         [&] { f.context.values.Server_Port = deadPort; }},
        {"template missing", QStringList{"--report", "pin-overview", "--pdf", pdf} + range,
         "remote_client: template missing: ",
         [&] { QFile::remove(f.appFolder() + QStringLiteral("reports/Report_PinOverview.fr3")); }},
        {"unknown key",
         QStringList{"--report", "trunk-detail", "--trunks", "T99", "--pdf", pdf} + range,
         "remote_client: there is no trunk line \"T99\" to choose"},
        {"level without its password",
         QStringList{"--report", "pin-detail", "--level", "9", "--pdf", pdf} + range,
         "remote_client: --level 9 needs the level's password: give --password-file FILE"},
        {"a pipe as the password file",
         QStringList{"--report", "pin-detail", "--level", "9", "--password-file", fifo, "--pdf",
                     pdf} +
             range,
         "remote_client: cannot read the password file ",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0); }},
        {"a range given twice",
         QStringList{"--report", "extension-overview", "--range", "Today", "--range", "All",
                     "--pdf", pdf},
         "remote_client: --range is given twice: it takes one value"},
        {"a report's option given twice", top + QStringList{"--top", "5", "--top=6"},
         "remote_client: --top is given twice: it takes one value"},
        {"one file for two outputs", detail + QStringList{"--csv", pdf},
         same.arg(pdf, QStringLiteral("--csv ") + pdf)},
        {"one file spelt two ways", detail + QStringList{"--xlsx", file("sub/.././r.pdf")},
         same.arg(pdf, QStringLiteral("--xlsx ") + file("sub/.././r.pdf"))},
        {"one file through a link", detail + QStringList{"--csv", link},
         same.arg(pdf, QStringLiteral("--csv ") + link),
         [&] { ASSERT_EQ(::symlink("r.pdf", QFile::encodeName(link).constData()), 0); }},
    };
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("sub")));
    // Amounts and lengths the window's fields would not take.
    for (const char* cost :
         {"1e3", "1e20", "NaN", "inf", "-inf", "1,000", "", "R", "0x10", "0000000000005.00"})
        cases.push_back({"cost", detail + QStringList{"--cost-greater", cost},
                         "remote_client: --cost-greater takes an amount such as 5.00, not"});
    for (const char* duration :
         {"00:00:1e1", "100:00:00", "-1:00:00", "00:00", "1:2:3:4", "00:+5:00", "inf:00:00"})
        cases.push_back({"duration", detail + QStringList{"--duration-greater", duration},
                         "remote_client: --duration-greater takes hh:mm:ss, not"});
    for (const char* n : {"1e3", "inf", "-1", "100001", "+5", "5.0"})
        cases.push_back({"top", top + QStringList{"--top", n},
                         "remote_client: --top takes a whole number from 0 to 100000, not"});
    const quint16 port = f.context.values.Server_Port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what + std::string(" ") + c.args.join(u' ').toStdString());
        c.arrange();
        EXPECT_EQ(runner(c.args), 1);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(c.message)) << errors[0].toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        f.context.values.Server_Port = port;
        f.context.session().close();
    }
}

// The window's "Cost Greater:" and "Duration Greater:" fields read an amount
// and whole numbers; the runner takes what they take, as they read it.
TEST_F(RunnerTest, CostAndDurationAreReadAsTheWindowReadsThem) {
    const QString csv = file(QStringLiteral("calls.csv"));
    struct Case {
        const char* cost;
        const char* duration;
        std::optional<qint64> cents;  // as the window reads the cost
        QList<QByteArray> numbers;    // the calls reported
    };
    const Case cases[] = {
        {"5", "00:00:00", 500, {"0115550199"}},
        {"R 3.40", "00:00:00", 340, {"0215550101", "0115550199"}},
        {" 9.054 ", "00:00:00", 905, {"0115550199"}},
        {"9.055", "00:00:00", 906, {}},
        {"-1.50", "00:00:00", -150, {"0215550101", "0115550199"}},
        {"0", "00:10:11", 0, {}},
        {"0", "00:10:10", 0, {"0115550199"}},
        {"0", "0:2:5", 0, {"0215550101", "0115550199"}},
        {"0", "00:99:00", 0, {}},  // as many minutes as the field holds
    };
    TfrmReport_ExtDetail window(f.context);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cost) + " " + c.duration);
        std::optional<db::Money> read = Cost_Greater_Amount(QString::fromLatin1(c.cost));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->cents(), *c.cents);
        window.callOptions()->edtCallCost->setText(QString::fromLatin1(c.cost));
        EXPECT_EQ(window.callOptions()->Cost().cents(), *c.cents);

        ASSERT_EQ(
            runner({"--report", "extension-detail", "--from", From, "--to", To, "--call-types", "O",
                    "--cost-greater", c.cost, "--duration-greater", c.duration, "--csv", csv}),
            0)
            << errors.join(u'\n').toStdString();
        const QByteArray rows = Read(csv);
        for (const QByteArray& number : {QByteArray("0215550101"), QByteArray("0115550199")})
            EXPECT_EQ(rows.contains(number), c.numbers.contains(number)) << number.constData();
        f.context.session().close();
    }
    // What the runner refuses, the window reads as 0 (every call).
    for (const char* text : {"1e3", "NaN", "inf", "1,000"}) {
        EXPECT_FALSE(Cost_Greater_Amount(QString::fromLatin1(text))) << text;
        window.callOptions()->edtCallCost->setText(QString::fromLatin1(text));
        EXPECT_EQ(window.callOptions()->Cost().cents(), 0) << text;
    }
    for (const char* field : {"-1", "+5", "1e", "5.0"}) {
        EXPECT_FALSE(Duration_Field_Value(QString::fromLatin1(field))) << field;
        window.callOptions()->ovcMinutes->setText(QString::fromLatin1(field));
        EXPECT_EQ(window.callOptions()->Seconds(), 0) << field;
    }
}

// A From after the To is taken as the window takes it: the report runs and
// has no call rows, and the run is audited as any other.
TEST_F(RunnerTest, AFromAfterTheToGivesAReportWithoutCallRows) {
    const QString csv = file(QStringLiteral("backwards.csv"));
    const QString pdf = file(QStringLiteral("backwards.pdf"));
    ASSERT_EQ(runner({"--report", "extension-detail", "--from", To, "--to", From, "--csv", csv,
                      "--pdf", pdf}),
              0)
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty());
    const QByteArray rows = Read(csv);
    EXPECT_EQ(rows.count('\n'), 1) << "the heading only: " << rows.constData();
    EXPECT_TRUE(
        Pdf_Text(pdf).contains(QStringLiteral("Date Range Between ") + To + " and " + From));
    EXPECT_EQ(f.auditRows().last().section(u'|', 1, 1),
              QStringLiteral("Report: Extension Detail report Generated OK. "));
}

// The run's audit entry is part of the run. Lost once with its connection,
// it is written again on a fresh one; refused again, the run fails.
TEST_F(RunnerTest, AnUnauditedRunIsNoSuccess) {
    struct Case {
        const char* what;
        int refusals;        // of the report's entry, before it is taken
        const char* action;  // what the server does instead
        int status;
    };
    const Case cases[] = {
        {"the connection dies under it once", 1, "PERFORM pg_terminate_backend(pg_backend_pid())",
         0},
        {"the server refuses it every time", 1000, "RAISE EXCEPTION 'the audit trail is full'", 1},
    };
    const QString csv = file(QStringLiteral("audited.csv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.database.admin().execScript(
            QStringLiteral(
                "DROP TRIGGER IF EXISTS refuse_report_entry ON AuditTrails;"
                "DROP SEQUENCE IF EXISTS report_entry_refusals; "
                "CREATE SEQUENCE report_entry_refusals; "
                "CREATE OR REPLACE FUNCTION refuse_report_entry() RETURNS trigger "
                "LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
                "IF NEW.ItemName LIKE 'Report:%' AND nextval('report_entry_refusals') <= %1 THEN "
                "%2; END IF; RETURN NEW; END $$; "
                "CREATE TRIGGER refuse_report_entry BEFORE INSERT ON AuditTrails "
                "FOR EACH ROW EXECUTE FUNCTION refuse_report_entry();")
                .arg(c.refusals)
                .arg(QLatin1String(c.action)));
        QFile::remove(csv);
        const qsizetype before = f.auditRows().size();
        EXPECT_EQ(
            runner({"--report", "extension-detail", "--from", From, "--to", To, "--csv", csv}),
            c.status);
        const QStringList entries =
            f.auditRows().mid(before).filter(QStringLiteral("Report: Extension Detail"));
        EXPECT_TRUE(QFile::exists(csv));
        if (c.status == 0) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
            EXPECT_EQ(entries, QStringList{QStringLiteral(
                                   "802|Report: Extension Detail report Generated OK. "
                                   "|Report_Runner: "
                                   "frmReport_ExtDetail.ReportRun(...)")});
        } else {
            ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
            EXPECT_TRUE(errors[0].startsWith(
                QStringLiteral("remote_client: the files are written, but the audit entry "
                               "\"Report: Extension Detail report Generated OK.\" could not be "
                               "written: ")))
                << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains(QLatin1String("the audit trail is full")))
                << errors[0].toStdString();
            EXPECT_TRUE(entries.isEmpty()) << entries.join(u'\n').toStdString();
        }
        f.context.session().close();
    }
}

// A reporting replica that never answers costs one warning line and one
// exception row; the report is read from the server and the run succeeds.
TEST_F(RunnerTest, AnUnreachableReplicaIsOneWarningLine) {
    QTcpServer silent;  // takes connections and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    f.writeFile(QStringLiteral("workstation.kvx"),
                QStringLiteral("[Session]\nUser_Name=%1\n[Reports]\nHost=127.0.0.1\nPort=%2\n")
                    .arg(f.database.server().workstationUser)
                    .arg(silent.serverPort())
                    .toUtf8());
    const QString csv = file(QStringLiteral("replica.csv"));
    ASSERT_EQ(runner({"--report", "extension-detail", "--from", From, "--to", To, "--csv", csv}), 0)
        << errors.join(u'\n').toStdString();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors[0].startsWith(
        QStringLiteral("remote_client: warning: the reporting server 127.0.0.1:%1 cannot be "
                       "reached (")
            .arg(silent.serverPort())))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QLatin1String("); the report is read from the main server")))
        << errors[0].toStdString();
    EXPECT_TRUE(Read(csv).contains("0115550199"));
    const db::Result logged = f.database.admin().exec(
        QStringLiteral("SELECT count(*) FROM Exceptions WHERE Source = 'Report_Runner' "
                       "AND ExceptionType = 'Reporting server unreachable'"));
    EXPECT_EQ(logged.toInt(0, 0), 1);
}

// What this process writes to its standard error while one lives, through
// a pipe (which no file-size limit applies to).
class Captured_Standard_Error {
public:
    Captured_Standard_Error() {
        std::fflush(stderr);
        if (::pipe(pipe_) != 0) return;
        ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(pipe_[1], STDERR_FILENO);
        ::close(pipe_[1]);
    }
    ~Captured_Standard_Error() {
        restore();
        if (pipe_[0] >= 0) ::close(pipe_[0]);
    }
    QByteArray text() {
        restore();
        QByteArray all;
        char chunk[4096];
        for (ssize_t got; (got = ::read(pipe_[0], chunk, sizeof chunk)) > 0;)
            all.append(chunk, got);
        return all;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
};

// Past a file-size limit (ulimit -f, prlimit --fsize) the write fails: one
// line says which file, the spreadsheet library's own lines stay off
// standard error, and no temporary stays behind. Without the runner's own
// care the limit's signal would end this test's process.
TEST_F(RunnerTest, AFileSizeLimitIsOneLine) {
    // The laid-out pages take a few KiB of the temporary folder before the
    // file is written; the file itself takes more. (The CSV file, smaller
    // than the pages, goes through the same writer as the PDF file.)
    for (const char* kind : {"--xlsx", "--pdf"}) {
        SCOPED_TRACE(kind);
        const QString target = file(QStringLiteral("big.out"));
        QByteArray said;
        int status = -1;
        {
            Captured_Standard_Error captured;
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            std::signal(SIGXFSZ, SIG_DFL);  // as a process starts
            status =
                runner({"--report", "extension-detail", "--from", From, "--to", To, kind, target});
            said = captured.text();
        }
        EXPECT_EQ(status, 1);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("remote_client: the report failed: "
                                                        "cannot write ") +
                                         target + QStringLiteral(": ")))
            << errors[0].toStdString();
        EXPECT_EQ(said.toStdString(), "");
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList())
            << "neither the file nor a temporary";
        f.context.session().close();
    }
}

// A level above 0 is the level of the password given; the codes show only
// at the levels that see them, in the PDF and in the CSV alike.
TEST_F(RunnerTest, MaskingFollowsTheCheckedLevel) {
    const QString good = file(QStringLiteral("good.pw"));
    const QString bad = file(QStringLiteral("bad.pw"));
    {
        // The block closes both files, and so writes them out, before the runner reads them. The
        // line break after the password is not part of it: the run with the good file is granted
        // its level.
        QFile g(good), b(bad);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        g.write("nine-pass\n");
        b.write("guess\n");
    }
    // Only the owner may read the files, whatever the default permissions are here. The runner
    // refuses a password file that others may read, so without this the runs could fail for the
    // wrong reason.
    for (const QString& pw : {good, bad})
        QFile::setPermissions(pw, QFile::ReadOwner | QFile::WriteOwner);
    const QString pdf = file(QStringLiteral("pin.pdf"));
    const QString csv = file(QStringLiteral("pin.csv"));
    const QStringList run = {"--report", "pin-detail", "--from", From,    "--to",
                             To,         "--pdf",      pdf,      "--csv", csv};

    // No level is asked for, so the PIN 48213 must be masked. Looking for the asterisks as well
    // proves that the PDF was read and has the column, which the missing number alone would not.
    ASSERT_EQ(runner(run), 0) << errors.join(u'\n').toStdString();
    EXPECT_FALSE(Pdf_Text(pdf).contains(QLatin1String("48213")));
    EXPECT_TRUE(Pdf_Text(pdf).contains(QLatin1String("*****")));
    EXPECT_FALSE(Read(csv).contains("48213"));
    f.context.session().close();

    ASSERT_EQ(runner(run + QStringList{"--level", "9", "--password-file", good}), 0)
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(Pdf_Text(pdf).contains(QLatin1String("48213")));
    EXPECT_TRUE(Read(csv).contains("48213"));
    // The three fields are those of the report entries, but here the last is the runner's name
    // alone, with no window after it.
    EXPECT_TRUE(f.auditRows().contains(
        QStringLiteral("5|ENTERED PASSWORD - Verified Level: 9|Report_Runner")));
    f.context.session().close();

    // Clears away the PDF of the granted run, so that finding one below could only mean that the
    // refused run wrote it.
    QFile::remove(pdf);
    EXPECT_EQ(runner(run + QStringList{"--level", "9", "--password-file", bad}), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QLatin1String("does not grant level 9")))
        << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    f.context.session().close();

    // A password others may read is no secret: refused before it is tried.
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    // The password in this file was granted level 9 above, so only the changed permissions can be
    // the cause of the refusal.
    EXPECT_EQ(runner(run + QStringList{"--level", "9", "--password-file", good}), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("may be read by others")))
        << errors[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// The program itself: the runner needs no display and says what it knows.
// Whatever is given on the command line is the runner's, so options without
// a report are refused in one line too, never opening the window.
TEST(RunnerProgram, HelpAndRefusalsWithoutADisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    const auto run = [&p](const QStringList& args) {
        p.start(QStringLiteral(KALVO_REMOTE_CLIENT), args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "still running (a window?): " << args.join(u' ').toStdString();
        }
    };
    run({QStringLiteral("--help")});
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& name : Runner_Report_Names())
        EXPECT_TRUE(help.contains(QStringLiteral("  ") + name + QStringLiteral(" (")))
            << name.toStdString();
    EXPECT_TRUE(help.contains(QLatin1String("--extensions LIST")));
    EXPECT_TRUE(p.readAllStandardError().isEmpty());

    struct Case {
        QStringList args;
        QString line;
    };
    const QString noReport = QStringLiteral("no report named: give --report NAME");
    const Case cases[] = {
        {{"--range", "Today"}, noReport},
        {{"--pdf", "/tmp/x.pdf", "--cost-greater", "5"}, noReport},
        {{"--frobnicate"}, QStringLiteral("unknown option --frobnicate (see --help)")},
        {{"stray"}, QStringLiteral("unexpected argument \"stray\" (see --help)")},
        // The toolkit's own options are not the toolkit's here: none asks for a display.
        {{"-platform", "xcb"}, QStringLiteral("unexpected argument \"-platform\" (see --help)")},
        {{"--report", "pin-detail", "--range", "Today", "--range", "All"},
         QStringLiteral("--range is given twice: it takes one value")},
        {{"--report", "pin-detail", "--range", "Last-Month", "--csv", "/nonexistent-folder/x.csv"},
         QStringLiteral("cannot write /nonexistent-folder/x.csv: the folder /nonexistent-folder "
                        "does not exist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        run(c.args);
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
                  QStringLiteral("remote_client: ") + c.line + u'\n');
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

}  // namespace

// The codes masked by the server (the default of roles.sql): each report
// that reads codes writes the same PDF and CSV at level 0 and at level 9
// with its password as when the program alone masks them (masked_codes=off), and the
// runner's level is the server's: at 0 no file holds a code, at 9 the codes
// print.
TEST_F(RunnerTest, ServerMaskedCodesGiveTheSameFiles) {
    // A second PIN and account code, sorting before the first: the masked
    // runs must keep them apart and in their order.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, NumberOut, "
        "Duration, CallCost, CallCost_VAT, DepartmentID, Department_Number, Department_Name, "
        "PinCode, PinName, AccountCode, AccountName) VALUES ('2026-11-06 11:00', 'O', '2002', "
        "'Ben Ngu', '0215550777', 30, 1.10, 1.27, 'D2', '20', 'Stores', '10001', 'Al Kay', "
        "'AC10', 'Client Ten')"));
    const QString good = file(QStringLiteral("good.pw"));
    {
        QFile g(good);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("nine-pass\n");
    }
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList reports = {"pin-detail",     "pin-overview",     "pin-top",
                                 "account-detail", "account-overview", "department-detail",
                                 "company-top",    "extension-detail"};
    const QList<QStringList> levels = {{}, {"--level", "9", "--password-file", good}};
    const auto runAll = [&](const QString& tag) {
        QList<QByteArray> files;
        for (const QString& report : reports)
            for (const QStringList& level : levels) {
                const QString pdf = file(tag + report + QStringLiteral(".pdf"));
                const QString csv = file(tag + report + QStringLiteral(".csv"));
                const QStringList args = QStringList{"--report", report,  "--from", From,    "--to",
                                                     To,         "--pdf", pdf,      "--csv", csv} +
                                         level;
                EXPECT_EQ(runner(args), 0)
                    << report.toStdString() << ": " << errors.join(u'\n').toStdString();
                f.context.session().close();
                // The footer's time of printing is the one difference allowed.
                // The words of each line are compared, not pdftotext's spacing
                // of them: its layout mode guessed the page's columns one
                // place apart now and then for two runs of one report in this
                // suite, which the words themselves never did.
                static const QRegularExpression printed(
                    QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
                static const QRegularExpression spacing(QStringLiteral(" {2,}"));
                files << Pdf_Text(pdf)
                             .replace(printed, QStringLiteral("<printed>"))
                             .replace(spacing, QStringLiteral("  "))
                             .toUtf8()
                      << Read(csv);
            }
        return files;
    };
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Drop($1)"),
                            {f.database.server().workstationUser});
    const QList<QByteArray> program = runAll(QStringLiteral("program-"));
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Make($1)"),
                            {f.database.server().workstationUser});
    const QList<QByteArray> server = runAll(QStringLiteral("server-"));
    ASSERT_EQ(server.size(), program.size());
    int clear = 0;
    for (int i = 0; i < server.size(); ++i) {
        const QString report = reports[i / 4];
        const bool atNine = (i / 2) % 2 == 1;
        SCOPED_TRACE(report.toStdString() + (atNine ? " at 9" : " at 0") +
                     (i % 2 ? " CSV" : " PDF"));
        const QList<QByteArray> got = server[i].split('\n'), want = program[i].split('\n');
        for (int line = 0; line < std::max(got.size(), want.size()); ++line)
            if (got.value(line) != want.value(line)) {
                ADD_FAILURE() << "line " << line << ": " << got.value(line).toStdString()
                              << " | not | " << want.value(line).toStdString();
                break;
            }
        if (!atNine) {
            EXPECT_FALSE(server[i].contains("48213"));
            EXPECT_FALSE(server[i].contains("AC77"));
        } else if (server[i].contains("48213") || server[i].contains("AC77")) {
            ++clear;
        }
    }
    EXPECT_GE(clear, 6) << "the PIN and account reports print their codes at level 9";
}

// Below level 5 the server shows PIN numbers by their masks, so --pins takes
// the masks there; a PIN typed in clear is refused in one line that says
// why, whether or not it exists. At level 9 the PIN itself picks the calls.
TEST_F(RunnerTest, PinsBelowLevelFiveAreNamedByTheirMasks) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName, LastName) VALUES "
        "('P1', '48213', '*****', 'Jo', 'Soap'), ('P2', '55555', '*****', 'Not', 'Shown')"));
    const QString good = file(QStringLiteral("good.pw"));
    {
        QFile g(good);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("nine-pass\n");
    }
    QFile::setPermissions(good, QFile::ReadOwner | QFile::WriteOwner);
    const QString csv = file(QStringLiteral("pins.csv"));
    const auto pins = [&](const QString& keys, const QStringList& level) {
        return runner(QStringList{"--report", "pin-detail", "--from", From, "--to", To, "--csv",
                                  csv, "--pins", keys} +
                      level);
    };
    const QString mask = f.database.codesAsShown("pin", {QStringLiteral("48213")}, 0).value(0);
    ASSERT_TRUE(mask.startsWith(QStringLiteral("*****")));

    for (const char* typed : {"48213", "99999"}) {
        SCOPED_TRACE(typed);
        QFile::remove(csv);
        EXPECT_EQ(pins(QString::fromLatin1(typed), {}), 1);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], QStringLiteral("remote_client: there is no PIN number \"%1\" to "
                                            "choose: below level 5 the server shows PIN numbers "
                                            "by their masks (\"*****\" and a number); name them "
                                            "so, or run at level 5 or 9")
                                 .arg(QString::fromLatin1(typed)));
        EXPECT_FALSE(QFile::exists(csv));
        f.context.session().close();
    }
    ASSERT_EQ(pins(mask, {}), 0) << errors.join(u'\n').toStdString();
    const QByteArray masked = Read(csv);
    EXPECT_EQ(masked.count('\n'), 3)
        << "the heading and the PIN's two calls: " << masked.constData();
    EXPECT_FALSE(masked.contains("48213"));
    f.context.session().close();
    ASSERT_EQ(pins(QStringLiteral("48213"), {"--level", "9", "--password-file", good}), 0)
        << errors.join(u'\n').toStdString();
    EXPECT_EQ(Read(csv).count('\n'), 3);
    EXPECT_TRUE(Read(csv).contains("48213"));
}
