// The report run against the real server, through the Extension Overview
// window: the missing template, empty and failing runs, the range bounds,
// the work table's privacy and the laid-out figures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

#include "platform/report/preview_dialog.h"
#include "platform/report/preview_services.h"
#include "platform/report/report_document.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Runs a report by pressing the window's own button. The preview does not wait for a user:
// Show_Modal notes its name, looks at the cursor, calls the test's onPreview hook and returns.
// What the run left behind is then read from the dialogs, the progress calls, the audit rows and
// the server.
class ReportPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        f.context.Company_Record.CompanyName = QStringLiteral("Widgets Ltd");
        f.context.values.Currency_Symbol = QStringLiteral("R");
        f.context.Show_Modal = [this](QDialog& d) {
            previews << d.objectName();
            // Stays true once a preview has met an override cursor, so a later preview cannot hide
            // an earlier one.
            hourglassInPreview = hourglassInPreview || QApplication::overrideCursor();
            if (onPreview) onPreview(d);
            return 0;
        };
        // Only the template of the Extension Overview goes into the test folder, so tests can
        // remove or damage it there without touching the source tree. A test of another window
        // must install its own.
        QDir(f.folder.path()).mkpath(QStringLiteral("reports"));
        QFile::copy(QStringLiteral(KALVO_SOURCE_DIR "/reports/Report_ExtOverview.fr3"),
                    f.folder.filePath(QStringLiteral("reports/Report_ExtOverview.fr3")));
        // Two rows lie one second outside 1 to 20 December, at 30 November 23:59:59 and 21
        // December 00:00:00, and two lie exactly on its first and last second. The outer rows cost
        // 5.00 and 99.00, amounts that betray them if they slip in.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "ExtensionName, Duration, CallCost, "
                           "CallCost_VAT) VALUES "
                           "('2026-12-01 00:00:00', 'O', '7064', 'Jo Soap', 65, 1.50, 1.73), "
                           "('2026-12-20 23:59:59', 'OT', '7064', 'Jo Soap', 3600, 10.00, 11.50), "
                           "('2026-12-21 00:00:00', 'O', '7064', 'Jo Soap', 1, 99.00, 113.85), "
                           "('2026-12-10 10:00:00', 'IT', '7100', 'Al O''Neil', 30, 0, 0), "
                           "('2026-12-10 11:00:00', 'U', '7100', 'Al O''Neil', 0, 0, 0), "
                           "('2026-11-30 23:59:59', 'O', '7100', 'Al O''Neil', 10, 5.00, 5.75)"));
    }
    // The click is handled before it returns, preview included, so the results can be checked
    // right after this call.
    void run(TReport_Window& window, const QString& from, const QString& to) {
        window.dateRange()->setRange({from, to});
        window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    }
    QStringList audit() { return f.auditRows(); }
    // Row cursors the program's session holds on the server.
    int heldCursors() {
        // pg_cursors lists the cursors of the asking session only, so the question has to go
        // through the program's own connection and not through admin().
        return f.context.session()
            .exec(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE is_holdable"))
            .toInt(0, 0);
    }
    ClientFixture f;
    RecordingServices services;
    QStringList previews;
    bool hourglassInPreview = false;
    // Called while the preview counts as open; a test that leaves it empty gets a preview that
    // closes at once.
    std::function<void(QDialog&)> onPreview;
};

// Save dialogs answered with one path; records the messages.
struct OnePathServices final : report::PreviewServices {
    QString path;
    QStringList messages;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return path;
    }
    // Declines the printer, so nothing is printed through these services.
    bool choosePrinter(QWidget*, QPrinter&, int) override { return false; }
    bool openFile(const QString&) override { return true; }
    // Errors and plain messages share one list, so comparing it with a single success text also
    // proves that no error was shown.
    void showError(QWidget*, const QString& text) override { messages << text; }
    void showInformation(QWidget*, const QString& text) override { messages << text; }
};

// A program that cannot be started yields an empty text, which then fails the checks for expected
// content.
QString Run_Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(ReportPipelineTest, RangeBoundsAndFiguresReachTheReport) {
    TfrmReport_ExtOverview window(f.context);
    window.show();
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    ASSERT_EQ(previews.size(), 1);
    // The document outlives the preview, which lets its texts be read here after the run.
    ASSERT_TRUE(window.lastDocument());
    const QString pages = window.lastDocument()->dump();
    EXPECT_TRUE(pages.contains(QStringLiteral("Widgets Ltd")));
    EXPECT_TRUE(
        pages.contains(QStringLiteral("Date Range Between 2026-12-01 00:00 and 2026-12-20 23:59")));
    EXPECT_TRUE(pages.contains(QStringLiteral("Al O'Neil")));
    EXPECT_TRUE(pages.contains(QStringLiteral("01:01:05")))
        << "65 s + 3600 s: 00:00:00 on the 1st and 23:59:59 on the 20th are in";
    // The quotation marks belong to the dump and hold the figure to a complete text: 1.50 + 10.00
    // for extension 7064, with the currency symbol in front.
    EXPECT_TRUE(pages.contains(QStringLiteral("\"R11.50\""))) << pages.toStdString();
    EXPECT_FALSE(pages.contains(QStringLiteral("99.00"))) << "00:00:00 of the next day is out";
    EXPECT_FALSE(pages.contains(QStringLiteral("5.00"))) << "23:59:59 of the day before is out";
    EXPECT_FALSE(hourglassInPreview) << "the preview opens with the normal cursor";
    EXPECT_FALSE(QApplication::overrideCursor());
    // The wording is the same for a good and a bad run of this window; only the number differs,
    // 800 for success and 801 for failure.
    EXPECT_EQ(
        audit(),
        QStringList{QStringLiteral(
            "800|Report: Extension Overview Generated. |TfrmReport_ExtOverview.ReportRun(...)")});
    // Exactly one opening and one closing call. The same pair is expected from failed runs, so the
    // progress window must be closed on every way out.
    EXPECT_EQ(services.progress,
              (QStringList{QStringLiteral("1:Please be patient..."), QStringLiteral("0:")}));
    EXPECT_EQ(f.context.Reports.DateTimeRange_Text,
              QStringLiteral("Date Range Between 2026-12-01 00:00 and 2026-12-20 23:59"));

    // The script ran as one statement: its work table was never made.
    const QString table = f.context.values.Session_Tag + QStringLiteral("EXTOVV");
    // The persistence 't' selects temporary tables, and the session tag in the name makes it this
    // session's own.
    EXPECT_EQ(
        f.context.session()
            .exec(QStringLiteral(
                      "SELECT count(*) FROM pg_class WHERE relname = $1 AND relpersistence = 't'"),
                  {table})
            .toInt(0, 0),
        0);
}

TEST_F(ReportPipelineTest, PdfExportCarriesTheProgramsTextsAndTheCurrency) {
    QTemporaryDir out;
    OnePathServices exports;
    exports.path = out.filePath(QStringLiteral("overview.pdf"));
    // The export has to happen while the preview is open, so it is triggered from the hook rather
    // than after the run.
    onPreview = [](QDialog& d) { QMetaObject::invokeMethod(&d, "exportPdf"); };
    TfrmReport_ExtOverview window(f.context);
    window.setPreviewServices(&exports);
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(exports.messages, QStringList{QStringLiteral("The report was exported to \"%1\".")
                                                .arg(QDir::toNativeSeparators(exports.path))});
    // pdfinfo pads its columns with blanks, hence the \s+ between a field's name and its value.
    const QString info = Run_Tool(QStringLiteral("pdfinfo"), {exports.path});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Mirvo Pro®"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Kalvo ®"))));
    EXPECT_TRUE(
        info.contains(QRegularExpression(QStringLiteral("Subject:\\s+Mirvo Pro® PDF export"))));
    const QString text = Run_Tool(QStringLiteral("pdftotext"), {"-layout", exports.path, "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("R11.50"))) << text.toStdString();
    // KALVO_REPORT_PDF=<path> keeps the file to look at.
    const QString keep = qEnvironmentVariable("KALVO_REPORT_PDF");
    // QFile::copy does not overwrite, so a file already at that path stays as it is.
    if (!keep.isEmpty()) QFile::copy(exports.path, keep);
}

// A temporary folder that takes no more bytes: the layout cannot spool its
// pages. One error box says so; the failure entry is written as for any
// failed run, and the next run works.
TEST_F(ReportPipelineTest, FullTemporaryFolderIsShownAndTheWindowStaysUsable) {
#if __has_include(<sys/resource.h>)
    // Made before the limit is set, so that only the run itself meets the refused writes.
    TfrmReport_ExtOverview window(f.context);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, SIG_IGN);  // a refused write fails instead of ending the process
    rlimit full = before;
    // Only the soft limit goes down, to 256 bytes for a file. A process without privileges may
    // raise that again up to the hard limit, but could not raise a lowered hard limit.
    full.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    // Put back before anything is checked: the limit counts for the whole process, so a failing
    // check would otherwise leave it in force for the tests that follow.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

    EXPECT_TRUE(previews.isEmpty());
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Error);
    const QString text = f.dialogs.texts().first();
    // The first sentence is fixed, and the double \r sets it apart from the details: the folder,
    // its path and the system's own reason.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The report could not be laid out.\r\r")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("temporary folder"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QDir::tempPath())));
    EXPECT_TRUE(text.contains(QStringLiteral("too large"), Qt::CaseInsensitive))
        << "the system's reason: " << text.toStdString();
    EXPECT_EQ(
        audit(),
        QStringList{QStringLiteral(
            "801|Report: Extension Overview Generated. |TfrmReport_ExtOverview.ReportRun(...)")});
    EXPECT_EQ(services.progress,
              (QStringList{QStringLiteral("1:Please be patient..."), QStringLiteral("0:")}));
    EXPECT_FALSE(QApplication::overrideCursor());

    // The same window again, not a fresh one, to show that the failed run left no state behind
    // that blocks it.
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    EXPECT_EQ(previews.size(), 1) << "the next run works";
#else
    GTEST_SKIP() << "no file size limit on this system";
#endif
}

TEST_F(ReportPipelineTest, EmptyRangeGivesZeroTotalsAndSuccess) {
    TfrmReport_ExtOverview window(f.context);
    // No call was inserted for 2020, so the report consists of its headings and totals alone.
    run(window, QStringLiteral("2020-01-01 00:00"), QStringLiteral("2020-01-31 23:59"));
    ASSERT_TRUE(window.lastDocument());
    EXPECT_EQ(window.lastDocument()->pageCount(), 1);
    const QString pages = window.lastDocument()->dump();
    EXPECT_TRUE(pages.contains(QStringLiteral("Extension Name")));
    // Sums over no rows must appear as zeros and not as blanks, and the empty report still counts
    // as a success.
    EXPECT_TRUE(pages.contains(QStringLiteral("00:00:00")));
    EXPECT_TRUE(pages.contains(QStringLiteral("\"R0.00\"")));
    EXPECT_EQ(audit().size(), 1);
    EXPECT_TRUE(audit().first().startsWith(QStringLiteral("800|")));
}

TEST_F(ReportPipelineTest, FailingStatementWritesFailureAndWindowStaysUsable) {
    TfrmReport_ExtOverview window(f.context);
    run(window, QString(), QStringLiteral("2026-12-20 23:59"));  // a calendar closed before any OK
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(
        audit(),
        QStringList{QStringLiteral(
            "801|Report: Extension Overview Generated. |TfrmReport_ExtOverview.ReportRun(...)")});
    EXPECT_EQ(services.progress,
              (QStringList{QStringLiteral("1:Please be patient..."), QStringLiteral("0:")}));
    // This failure leaves only the audit entry and no box, unlike a layout that cannot be written
    // or a server that is gone.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());
    // A run that fails must not leave its cursor open on the server, since the session goes on and
    // is used for the next run.
    EXPECT_EQ(heldCursors(), 0);
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    EXPECT_EQ(previews.size(), 1) << "the next run works";
    EXPECT_EQ(heldCursors(), 0);
}

// The server stopped while the window is open: every press of "Run Report"
// says so (the first meets the dead connection, the next ones the refused
// reconnection or its throttle), and the window stays usable.
TEST_F(ReportPipelineTest, ServerGoneIsShownAtEveryRun) {
    TfrmReport_ExtOverview window(f.context);
    // Taken away only after the window was made, so the window starts out with a working
    // connection that then dies.
    f.database.setServerAway(true);
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE(press);
        // Cleared for each press, so the checks below show that every single press gives one box
        // and one pair of progress calls.
        f.dialogs.clear();
        services.progress.clear();
        run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
        EXPECT_TRUE(previews.isEmpty());
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Error);
        EXPECT_TRUE(f.dialogs.shown().first().text.startsWith(
            QStringLiteral("The report could not be run: the database server cannot be reached.")))
            << f.dialogs.shown().first().text.toStdString();
        EXPECT_EQ(services.progress,
                  (QStringList{QStringLiteral("1:Please be patient..."), QStringLiteral("0:")}));
        EXPECT_FALSE(QApplication::overrideCursor());
        // From the refused attempt on, the box says what the server answered,
        // also for a press too soon after it to try again.
        if (press >= 3) {
            EXPECT_TRUE(f.dialogs.shown().first().text.contains(
                QStringLiteral("not currently accepting connections")))
                << f.dialogs.shown().first().text.toStdString();
        }
        // The wait falls between presses 2 and 3: press 3 really tries to connect and is refused,
        // and press 4 follows at once and must repeat that answer.
        if (press == 2) QTest::qWait(5200);  // past the reconnect throttle: a refused attempt
    }
    // The server has to be back before the audit table can be read.
    f.database.setServerAway(false);
    EXPECT_TRUE(audit().isEmpty()) << "nothing reached the server";
}

TEST_F(ReportPipelineTest, CancelledRunIsAFailure) {
    services.cancelProgress = true;
    // A statement that takes its time: the run is cancelled within it.
    f.database.renameTable(QStringLiteral("TelephoneCalls"), QStringLiteral("TelephoneCalls_real"));
    // The view takes over the name the report reads from and adds a wait of three seconds, so the
    // report's statement is slow without any change to it.
    f.database.admin().exec(QStringLiteral(
        "CREATE VIEW TelephoneCalls AS SELECT t.* FROM TelephoneCalls_real t, pg_sleep(3)"));
    TfrmReport_ExtOverview window(f.context);
    QElapsedTimer clock;
    clock.start();
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    // Less than the three seconds of the wait, so the cancel must have interrupted the statement
    // and not merely been noticed after it.
    EXPECT_LT(clock.elapsed(), 2500);
    EXPECT_TRUE(previews.isEmpty());
    ASSERT_EQ(audit().size(), 1);
    EXPECT_TRUE(audit().first().startsWith(QStringLiteral("801|")));
    EXPECT_EQ(heldCursors(), 0);
}

// Every call a line: the preview opens at the first page while most rows are
// still on the server, lays out the rest while it is open, and the run's
// cursor is gone once it closes, early or not.
TEST_F(ReportPipelineTest, LongReportOpensAtItsFirstPageAndLeavesNoCursor) {
    QFile::remove(f.folder.filePath(QStringLiteral("reports/Report_ExtOverview.fr3")));
    f.installReports();
    // One call a minute from 2 December 00:01 to 8 December 06:00, all inside the range used
    // below, and enough rows to fill more than 50 pages.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, Duration, "
        "CallCost, CallCost_VAT) SELECT '2026-12-02'::timestamp + g * interval '1 minute', 'O', "
        "'7064', 'Jo Soap', 60, 1.00, 1.15 FROM generate_series(1, 9000) AS g"));
    bool runningAtOpen = false;
    int pagesAtOpen = 0, pagesAtEnd = 0, cursorsWhileOpen = 0;
    bool toEnd = true;
    TfrmReport_ExtDetail window(f.context);
    // The rows normally come through a cursor; this asks the window to keep a copy, which
    // lastRows() is checked against further down.
    window.setKeepRows(true);
    onPreview = [&](QDialog& d) {
        // Holds because the preview is the only dialog these runs pass to Show_Modal.
        auto& preview = static_cast<report::PreviewDialog&>(d);
        // Read first, before any call that would let the layout move on.
        runningAtOpen = preview.layoutRunning();
        pagesAtOpen = window.lastDocument()->pageCount();
        // The second run leaves here, like a user who closes the preview while its first page is
        // all there is.
        if (!toEnd) return;
        // A statement's wait lets the preview's layout go on meanwhile.
        cursorsWhileOpen = heldCursors();
        preview.waitForLayout();
        pagesAtEnd = window.lastDocument()->pageCount();
    };
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    ASSERT_EQ(previews.size(), 1);
    EXPECT_TRUE(runningAtOpen);
    EXPECT_EQ(pagesAtOpen, 1);
    EXPECT_EQ(cursorsWhileOpen, 1);
    EXPECT_GT(pagesAtEnd, 50);
    // The 9000 generated calls and the four rows from SetUp that lie within the range.
    EXPECT_EQ(window.lastRows().rows(), 9000 + 4) << "a copy kept when asked";
    EXPECT_EQ(heldCursors(), 0);
    EXPECT_EQ(services.progress,
              (QStringList{QStringLiteral("1:Please be patient..."), QStringLiteral("0:")}));

    // The hook holds this variable by reference, so the change reaches it without a new hook.
    toEnd = false;  // closed at once
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    EXPECT_EQ(previews.size(), 2);
    EXPECT_EQ(pagesAtOpen, 1);
    EXPECT_EQ(window.lastDocument()->pageCount(), 1) << "no more pages once it closed";
    EXPECT_EQ(heldCursors(), 0);
    EXPECT_EQ(audit().size(), 2);
    // This window writes 802, and it does so for the run closed early as well as for the complete
    // one.
    for (const QString& entry : audit()) EXPECT_TRUE(entry.startsWith(QStringLiteral("802|")));
}

// The template is looked for before anything else happens: no audit entry, no progress window and
// no temporary table, just one warning.
TEST_F(ReportPipelineTest, MissingTemplateWarnsAndRunsNothing) {
    QFile::remove(f.folder.filePath(QStringLiteral("reports/Report_ExtOverview.fr3")));
    TfrmReport_ExtOverview window(f.context);
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    EXPECT_EQ(f.dialogs.texts(),
              QStringList{QStringLiteral(
                  "Missing report files.\r\rPlease reinstall required report files")});
    EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Warning);
    EXPECT_TRUE(audit().isEmpty());
    EXPECT_TRUE(services.progress.isEmpty());
    EXPECT_EQ(f.context.session()
                  .exec(QStringLiteral("SELECT count(*) FROM pg_class WHERE relpersistence = 't'"))
                  .toInt(0, 0),
              0);
}

TEST_F(ReportPipelineTest, BrokenTemplateIsReportedWithFileAndLine) {
    QFile file(f.folder.filePath(QStringLiteral("reports/Report_ExtOverview.fr3")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The expression [Trim( is never closed. It stands on the third line of the file, which is the
    // line the message must name.
    file.write(
        "<report>\n<data height=\"5\">\n<text x=\"0\" y=\"0\" width=\"5\" "
        "height=\"5\">[Trim(</text>\n</data>\n</report>\n");
    // Closed before the run so that the text is on disk when the window reads the template.
    file.close();
    TfrmReport_ExtOverview window(f.context);
    run(window, QStringLiteral("2026-12-01 00:00"), QStringLiteral("2026-12-20 23:59"));
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_TRUE(
        f.dialogs.texts().first().contains(QStringLiteral("Report_ExtOverview.fr3, line 3")))
        << f.dialogs.texts().first().toStdString();
    // Unlike a missing template, a broken one counts as a run that failed and is entered as such.
    EXPECT_TRUE(audit().first().startsWith(QStringLiteral("801|")));
}

TEST_F(ReportPipelineTest, KeptRangeComesBackInTheNextWindow) {
    {
        // The inner block destroys this window before the next is made, so the range can only come
        // back through the shared context.
        TfrmReport_ExtOverview window(f.context);
        window.dateRange()->setRange(
            {QStringLiteral("2026-02-01 08:00"), QStringLiteral("2026-02-28 17:00")});
    }
    TfrmReport_ExtOverview next(f.context);
    EXPECT_EQ(next.dateRange()->range().From, QStringLiteral("2026-02-01 08:00"));
    EXPECT_EQ(next.dateRange()->range().To, QStringLiteral("2026-02-28 17:00"));
    // A variable the window knows has a valid value even when it is 0; an unknown one gives an
    // invalid QVariant, so the two can be told apart.
    EXPECT_EQ(next.Report_Variable(QStringLiteral("VATVALUE")), QVariant(0));
    EXPECT_FALSE(next.Report_Variable(QStringLiteral("Level")).isValid())
        << "this window does not answer Level";
}

}  // namespace
