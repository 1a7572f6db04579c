// remote_client --report: a report run without a person. Its files must be
// the ones the window's preview exports for the same choices (the runner
// drives the window itself), its failures one line and exit status 1, its
// masking the level's, granted only by the level's password.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>

#include "platform/report/preview_services.h"
#include "platform/widgets/placement_store.h"
#include "remote_client/report_windows/Report_AccountCode.h"
#include "remote_client/report_windows/Report_Company.h"
#include "remote_client/report_windows/Report_Date_Range.h"
#include "remote_client/report_windows/Report_Department.h"
#include "remote_client/report_windows/Report_Extension.h"
#include "remote_client/report_windows/Report_PinNumber.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "remote_client/report_windows/Report_Trunk.h"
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
    // Listening without naming a port makes the system pick a free one; closing at once leaves a
    // port where nothing answers, so the connection is refused quickly instead of timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    const QString pdf = file(QStringLiteral("r.pdf"));
    const QStringList range = {"--from", From, "--to", To};
    struct Case {
        const char* what;
        QStringList args;
        const char* message;
        // Run just before the case and does nothing unless given. The loop puts the port back
        // after each case, but a removed template stays removed, so no later case may use
        // pin-overview.
        std::function<void()> arrange = [] {};
    };
    // Each case has one thing wrong, so that the expected message is the one reached. 2026-11-31
    // has the right form but November has 30 days; the backwards range is made of two good times
    // swapped. The messages are only the beginnings of the lines, which leaves out parts that go
    // on with a list, a port or a path.
    const Case cases[] = {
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
        {"range backwards",
         QStringList{"--report", "extension-overview", "--from", To, "--to", From, "--pdf", pdf},
         "remote_client: --from is after --to"},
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
    };
    const quint16 port = f.context.values.Server_Port;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(runner(c.args), 1);
        // Asserted because errors[0] is read next and would be out of range on an empty list.
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(QLatin1String(c.message))) << errors[0].toStdString();
        // The cases share one path, so a file left by one of them would make the following ones
        // fail as well.
        EXPECT_FALSE(QFile::exists(pdf));
        f.context.values.Server_Port = port;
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
TEST(RunnerProgram, HelpAndFailureWithoutADisplay) {
    // Besides the two display variables the Qt platform setting goes too: if the tests run with
    // one such as "offscreen", it would hide a program that cannot manage without a display by
    // itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KALVO_REMOTE_CLIENT), {QStringLiteral("--help")});
    // False also when the program could not be started or is still running after 60 seconds, so
    // the exit code is read only from a finished run.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    // The names come from the runner's own list, so a report added there is checked here too. The
    // two spaces before and the bracket after tie the match to the report's own entry, not to a
    // mention elsewhere.
    for (const QString& name : Runner_Report_Names())
        EXPECT_TRUE(help.contains(QStringLiteral("  ") + name + QStringLiteral(" (")))
            << name.toStdString();
    EXPECT_TRUE(help.contains(QLatin1String("--extensions LIST")));

    // The same process object runs the program again and keeps the environment without a display.
    // No fixture is used, so this test sets up no server; the line expected is the one about the
    // folder.
    p.start(QStringLiteral(KALVO_REMOTE_CLIENT),
            {QStringLiteral("--report"), QStringLiteral("pin-detail"), QStringLiteral("--range"),
             QStringLiteral("Last-Month"), QStringLiteral("--csv"),
             QStringLiteral("/nonexistent-folder/x.csv")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    // The whole of standard error is compared, so a single extra line, such as a Qt warning about
    // the display, fails the test.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              QStringLiteral("remote_client: cannot write /nonexistent-folder/x.csv: the folder "
                             "/nonexistent-folder does not exist\n"));
}

}  // namespace
