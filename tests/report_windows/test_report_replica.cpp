// Report runs and dashboard reads on a real streaming standby of the test
// server (pg_basebackup into a folder of its own, started on a free port):
// one report of each family and the dashboard statements give the primary's
// rows there, a script that needs stored work tables runs on the primary,
// the [Reports] setting reaches the session, and an unreachable replica is
// said once and leaves the reading to the primary.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "remote_client/dashboards/CallCentre_Queries.h"
#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/dashboards/Dashboard_Ranges.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "remote_client/startup/Datamodule.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// The standby of the whole test run's server, made once for this file.
struct Standby {
    // Stays empty until the needed environment variables were found; stop() takes an empty folder
    // as nothing to undo.
    QString folder;
    // 0 means there is no standby to use, and the tests are then skipped.
    int port = 0;
    // Why there is no standby; shown as the reason of the skip.
    QString error;

    // Puts the shared cluster functions in front of a piece of bash. With set -e the first failing
    // command ends the script, and its exit code tells the caller.
    static QString Script(const char* body) {
        return QStringLiteral("set -e; source \"$KALVO_SOURCE_DIR/scripts/lib/pgcluster.sh\"; ") +
               QString::fromLatin1(body);
    }
    // Makes and starts the standby. Failures are not thrown: they leave port at 0 and the reason
    // in error, so a machine without a replication role skips these tests.
    void start() {
        const QString work = qEnvironmentVariable("KALVO_TEST_WORKDIR");
        if (work.isEmpty() || qEnvironmentVariable("KALVO_TEST_REPLICATION_USER").isEmpty()) {
            error = QStringLiteral("the test script made no replication role");
            return;
        }
        // The process ID keeps test programs that run side by side in folders of their own.
        folder = work + QStringLiteral("/standby-%1").arg(QCoreApplication::applicationPid());
        QProcess p;
        // After bash -c the first argument becomes $0, so "standby" is just a name and the folder
        // is $1. The helpers' output goes to stderr, which leaves the port number as the only text
        // on stdout.
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 Script("port=$(pg_free_port); pg_standby_init \"$1\" \"$KALVO_TEST_PGPORT\" "
                        "\"$port\" \"$KALVO_TEST_REPLICATION_USER\" >&2; "
                        "pg_cluster_start \"$1\" >&2; echo \"$port\""),
                 QStringLiteral("standby"), folder});
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            error = QString::fromUtf8(p.readAllStandardError());
            return;
        }
        // A text that is no number gives 0, which counts as no standby.
        port = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
    }
    // The standby is stopped before its replication slot is dropped, as the server refuses to drop
    // a slot in use. A slot left behind would make the primary keep WAL for a standby that is
    // gone. The slot's name ends in the standby's port, passed as $2.
    void stop() {
        if (folder.isEmpty()) return;
        QProcess p;
        p.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 Script("pg_cluster_stop \"$1\"; rm -rf \"$1\"; psql -X -q -h 127.0.0.1 "
                        "-p \"$KALVO_TEST_PGPORT\" -U \"$KALVO_TEST_PGUSER\" -d postgres -c "
                        "\"SELECT pg_drop_replication_slot('standby_$2')\" >/dev/null"),
                 QStringLiteral("standby"), folder, QString::number(port)});
        p.waitForFinished(120000);
    }
};

// Set between SetUp and TearDown of the environment below, null otherwise.
Standby* The_Standby = nullptr;

// GoogleTest runs this around all tests of the program, so the costly base backup is made once and
// shared. A test that changes the standby's state has to put it back.
class StandbyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        The_Standby = new Standby;
        The_Standby->start();
    }
    void TearDown() override {
        The_Standby->stop();
        delete The_Standby;
        The_Standby = nullptr;
    }
};
// The initialiser of this variable registers the environment before main starts the tests.
// GoogleTest takes ownership of the object.
const auto* const Environment = ::testing::AddGlobalTestEnvironment(new StandbyEnvironment);

// A password file that also serves the standby: every line of the test
// server's, again for the standby's port. libpq reads only a private file.
QString Standby_Password_File(const ClientFixture& f) {
    QFile in(qEnvironmentVariable("PGPASSFILE"));
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("no password file");
    const QString primary = QStringLiteral("127.0.0.1:%1:").arg(f.database.server().port);
    QByteArray lines;
    for (const QByteArray& line : in.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        lines += line + '\n';
        if (line.startsWith(primary.toUtf8()))
            lines += QStringLiteral("127.0.0.1:%1:").arg(The_Standby->port).toUtf8() +
                     line.mid(primary.size()) + '\n';
    }
    const QString path = f.folder.filePath(QStringLiteral("standby.pgpass"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the password file");
    // The permissions are narrowed before the lines are written, so the passwords never stand in a
    // file open to others. The file is closed, and so complete, when the function returns.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(lines);
    return path;
}

// Takes the options by value, so the caller's stay on the primary. User and database are kept,
// since a streaming standby holds the same roles and databases.
db::ConnectOptions On_Standby(db::ConnectOptions options, const QString& passFile) {
    options.port = The_Standby->port;
    options.passFile = passFile;
    options.connectTimeoutSeconds = 30;
    return options;
}

// Waits until the standby has replayed everything the primary has written
// (`standby` on any of its databases: a new one shows only after the wait).
// The test server commits without waiting for its WAL to be written, so the
// position to wait for is where the last commit was inserted; and as only
// written WAL is sent, one commit that does wait for its WAL carries
// everything before it to the standby (an idle server would otherwise keep
// its last records until a checkpoint).
void Wait_For_Replay(db::Session& primary, db::Session& standby) {
    const QString lsn =
        primary.exec(QStringLiteral("SELECT pg_current_wal_insert_lsn()::text")).text(0, 0);
    // txid_current() gives the transaction an ID and with it a commit record. Without one the
    // transaction would write no WAL, and its commit would have nothing to wait for.
    primary.execScript(
        QStringLiteral("BEGIN; SET LOCAL synchronous_commit = on; SELECT txid_current(); COMMIT;"));
    QElapsedTimer clock;
    clock.start();
    while (!standby.exec(QStringLiteral("SELECT pg_last_wal_replay_lsn() >= $1::pg_lsn"), {lsn})
                .toBool(0, 0)) {
        // A fatal assertion leaves this function only; the caller goes on with the failure
        // recorded.
        ASSERT_LT(clock.elapsed(), 90000) << "the standby replays nothing";
        QTest::qWait(20);
    }
}

// Extension Overview with a step that writes into its work table: it needs
// the stored table and so the primary.
class Kept_Table_Overview : public TfrmReport_ExtOverview {
public:
    using TfrmReport_ExtOverview::TfrmReport_ExtOverview;

protected:
    // The added statement goes in before the last one, so it runs before the script's final step.
    // WHERE false copies no rows: the result stays that of the plain report, and the mere presence
    // of a write is what counts.
    QList<Report_Statement> Build_Script() override {
        QList<Report_Statement> script = TfrmReport_ExtOverview::Build_Script();
        script.insert(
            script.size() - 1,
            {QStringLiteral("INSERT INTO {WORK:EXTOVV} SELECT * FROM {WORK:EXTOVV} WHERE false"),
             {}});
        return script;
    }
};

class ReplicaTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!The_Standby || The_Standby->port == 0)
            GTEST_SKIP() << "no standby: "
                         << (The_Standby ? The_Standby->error.toStdString() : std::string());
        passFile = Standby_Password_File(f);
        f.context.services = &services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // Level 0, read masked alike on both servers: at the levels that read
        // codes in clear the primary reads (below).
        f.context.values.Password_Level = 0;
        f.context.Show_Modal = [](QDialog&) { return 0; };
        f.installReports();
    }
    void Load_Demo(int calls) { f.database.loadDemoData(calls); }
    // The superuser on the standby's copy of the test database, once the
    // standby has caught up with the primary.
    std::unique_ptr<db::Session> Standby_Admin() {
        db::ConnectOptions server = On_Standby(f.database.options(), passFile);
        server.database = QStringLiteral("postgres");
        db::Session any;
        any.open(server);
        Wait_For_Replay(f.database.admin(), any);
        auto s = std::make_unique<db::Session>();
        s->open(On_Standby(f.database.options(), passFile));
        return s;
    }
    // The demo's thirteen months up to today, run as the user would.
    static QStringList Run(TReport_Window& window) {
        window.setKeepRows(true);
        const QDate today = QDate::currentDate();
        window.dateRange()->setRange(
            {today.addMonths(-13).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00"),
             today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59")});
        window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
        return Result_Rows(window.lastRows());
    }

    ClientFixture f;
    RecordingServices services;
    QString passFile;
};

TEST_F(ReplicaTest, ReportsOfEachFamilyAndDashboardReadsGiveThePrimarysRowsOnTheStandby) {
    // Loaded before the standby session is made, whose wait then covers the demo rows as well.
    Load_Demo(5000);
    f.connect();
    const std::unique_ptr<db::Session> standby = Standby_Admin();

    using Open = std::function<std::unique_ptr<TReport_Window>()>;
    AppContext& c = f.context;
    // Factories instead of windows, so that the run on the primary and the one on the standby each
    // start from a fresh window with the same settings.
    const QList<std::pair<const char*, Open>> reports = {
        {"extension", [&] { return std::make_unique<TfrmReport_ExtOverview>(c); }},
        {"department", [&] { return std::make_unique<TfrmReport_DepSummary>(c); }},
        {"PIN", [&] { return std::make_unique<TfrmReport_PinOverview>(c); }},
        {"account code", [&] { return std::make_unique<TfrmReport_AccOverview>(c); }},
        {"trunk", [&] { return std::make_unique<TfrmReport_TrunkUsage>(c); }},
        {"company",
         [&] {
             auto w = std::make_unique<TfrmReport_TopReport>(c);
             w->typeButton(3)->setChecked(true);
             w->rangeBox()->setValue(10);
             return w;
         }},
        {"stored work table", [&] { return std::make_unique<Kept_Table_Overview>(c); }},
    };
    // The expected results, taken while no replica is set, in the order of `reports`.
    QList<QStringList> primary;
    for (const auto& [name, open] : reports) {
        primary << Run(*open());
        // At least one data row is required; two empty results would agree without proving
        // anything.
        EXPECT_GT(primary.last().size(), 1) << name;
    }
    ASSERT_EQ(&c.reportSession(), &c.session()) << "no replica set: the primary";

    // Uses the workstation's login, not the superuser of the admin session, so its rights have to
    // suffice on the standby too.
    c.Set_Report_Server(On_Standby(f.database.workstationOptions(), passFile));
    // True on a server that is replaying WAL, so the session is proved to be on the standby.
    ASSERT_TRUE(c.reportSession().exec(QStringLiteral("SELECT pg_is_in_recovery()")).toBool(0, 0));
    ASSERT_TRUE(c.reportOnReplica());
    // The last report writes to its work table, which a standby refuses. Equal rows for it mean it
    // still ran somewhere else; the paused replay further down shows where.
    for (int i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(reports[i].first);
        EXPECT_EQ(Run(*reports[i].second()), primary[i]);
    }

    // Taken once, so the statements have the same bounds for both servers.
    const QDate today = QDate::currentDate();
    QStringList extensions;
    const db::Result ext = c.session().exec(QStringLiteral("SELECT Number FROM Extensions"));
    for (int r = 0; r < ext.rows(); ++r) extensions << ext.text(r, 0);
    QList<Dashboard_Statement> reads;
    // Each named range is combined with each chart page, plus the totals, the call details and one
    // block, all built first and run later.
    for (int i = 0; i < Dashboard_Range_Names().size(); ++i) {
        const Range_Where range = Build_Range_Where(i, today);
        for (Chart_Kind kind : Chart_Pages()) reads << Chart_Statement(kind, range);
        reads << Totals_Statement(range) << Call_Details_Statement(1, range)
              << Block_Statement(3, extensions.value(0), range);
    }
    // The custom range itself is included, hence <=. The two times given are 20 days ago at 09:15
    // and today at 13:40.
    for (int i = 0; i <= Centre_Custom_Range; ++i)
        reads << Centre_Count_Statement(
            extensions, Centre_Range_Where(i, today, QDateTime(today.addDays(-20), QTime(9, 15)),
                                           QDateTime(today, QTime(13, 40))));
    int rows = 0;
    for (const Dashboard_Statement& s : reads) {
        SCOPED_TRACE(s.sql.toStdString());
        const QStringList want = Result_Rows(c.session().exec(s.sql, s.params));
        EXPECT_EQ(Result_Rows(c.reportSession().exec(s.sql, s.params)), want);
        // Data rows only; the sum must not be 0, otherwise the comparisons above would have
        // matched nothing with nothing.
        rows += want.size() - 1;
    }
    EXPECT_GT(rows, 0);

    // With the standby held back, a new call shows only where the primary is read.
    standby->exec(QStringLiteral("SELECT pg_wal_replay_pause()"));
    QElapsedTimer pausing;
    pausing.start();
    // pg_wal_replay_pause() only asks for the pause. The state passes through "pause requested"
    // first, and a call inserted in that time might still be replayed.
    while (standby->exec(QStringLiteral("SELECT pg_get_wal_replay_pause_state()")).text(0, 0) !=
           QLatin1String("paused")) {
        ASSERT_LT(pausing.elapsed(), 60000) << "the standby does not pause";
        QTest::qWait(20);
    }
    f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, Duration, CallCost"),
                 QStringLiteral("localtimestamp(0), 'O', '99999', 5, 1.00"), {});
    // The new call is on the primary alone. An unchanged result therefore comes from the standby,
    // and a changed one from the primary.
    EXPECT_EQ(Run(*reports[0].second()), primary[0]) << "the report read the standby";
    EXPECT_NE(Run(*reports.last().second()), primary.last()) << "the stored tables' primary";
    // The standby is shared: left paused, it would let the wait of the next test run into its time
    // limit.
    standby->exec(QStringLiteral("SELECT pg_wal_replay_resume()"));
    // Every run succeeded, and said so on the primary.
    const QStringList audit = f.auditRows();
    // Seven reports run twice make 14 runs, and the two during the pause bring it to 16, with one
    // entry for each.
    EXPECT_EQ(audit.size(), 2 * reports.size() + 2);
    for (const QString& entry : audit)
        EXPECT_FALSE(entry.contains(QStringLiteral("Failed")) ||
                     entry.startsWith(QStringLiteral("801|")))
            << entry.toStdString();
}

// A standby holds no session's level, so it reads every code masked; a
// session at level 5 or 9 reads on the primary, in clear.
// Where the server does not mask the codes, the replica serves every level.
TEST_F(ReplicaTest, WithoutTheServersMasksEveryLevelReadsOnTheReplica) {
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Drop($1)"),
                            {f.database.server().workstationUser});
    f.connect();
    const std::unique_ptr<db::Session> standby = Standby_Admin();
    AppContext& c = f.context;
    c.Set_Report_Server(On_Standby(f.database.workstationOptions(), passFile));
    for (const int level : {0, 5, 9}) {
        SCOPED_TRACE(level);
        f.holdLevel(level);
        EXPECT_NE(&c.reportSession(), &c.session());
    }
}

TEST_F(ReplicaTest, CodesReadInClearComeFromThePrimary) {
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Make($1)"),
                            {f.database.server().workstationUser});
    f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, PinCode, AccountCode"),
                 QStringLiteral("localtimestamp(0), 'O', '2001', '48213', '7070'"), {});
    f.connect();
    const std::unique_ptr<db::Session> standby = Standby_Admin();
    AppContext& c = f.context;
    c.Set_Report_Server(On_Standby(f.database.workstationOptions(), passFile));
    const QString read = QStringLiteral(
        "SELECT PinCode || '|' || AccountCode FROM TelephoneCalls WHERE Extension = '2001'");
    struct Case {
        int level;
        bool onReplica;
        bool clear;
    };
    for (const Case k : {Case{0, true, false}, Case{1, true, false}, Case{5, false, true},
                         Case{9, false, true}, Case{99, true, false}}) {
        SCOPED_TRACE(k.level);
        f.holdLevel(k.level);
        db::Session& reads = c.reportSession();
        EXPECT_EQ(&reads != &c.session(), k.onReplica);
        const QString got = reads.exec(read).text(0, 0);
        if (k.clear)
            EXPECT_EQ(got, QStringLiteral("48213|7070"));
        else
            EXPECT_TRUE(got.startsWith(QStringLiteral("*****")) &&
                        !got.contains(QStringLiteral("48213")) &&
                        !got.contains(QStringLiteral("7070")))
                << got.toStdString();
    }
}

TEST_F(ReplicaTest, TheWorkstationSettingNamesTheStandby) {
    // The client's own start reads this file: [Session] gives the login and password file,
    // [Reports] the standby. The first arg call fills %1 and %2, the second %3.
    f.writeFile(QStringLiteral("workstation.kvx"),
                QStringLiteral("[Session]\nUser_Name=%1\nPassFile=%2\n[Reports]\nHost=127.0.0.1\n"
                               "Port=%3\n")
                    .arg(f.database.server().workstationUser, passFile)
                    .arg(The_Standby->port)
                    .toUtf8());
    f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, Duration, CallCost"),
                 QStringLiteral("localtimestamp(0), 'O', '7001', 5, 1.00"), {});
    // Called for its wait, so that the call inserted above is on the standby before the report
    // looks for it.
    const std::unique_ptr<db::Session> standby = Standby_Admin();
    TDataModule1 dm(f.context);
    // Connects from the file, which is why this test does not call f.connect().
    dm.DataModuleCreate();
    ASSERT_FALSE(f.context.values.Connect_Failed);
    ASSERT_TRUE(
        f.context.reportSession().exec(QStringLiteral("SELECT pg_is_in_recovery()")).toBool(0, 0));
    EXPECT_FALSE(
        f.context.session().exec(QStringLiteral("SELECT pg_is_in_recovery()")).toBool(0, 0))
        << "the rest stays on the primary";
    TfrmReport_ExtOverview window(f.context);
    const QStringList rows = Run(window);
    // One call was inserted, so one data row follows the first entry.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("7001|"))) << rows[1].toStdString();
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

// Falling back must be quiet after the first time: three runs, three correct results, one warning.
TEST_F(ReplicaTest, AnUnreachableReplicaIsSaidOnceAndThePrimaryReads) {
    f.connect();
    f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, Duration, CallCost"),
                 QStringLiteral("localtimestamp(0), 'O', '7001', 5, 1.00"), {});
    // The standby's port with the standby's server missing: nothing listens.
    db::ConnectOptions nowhere = On_Standby(f.database.workstationOptions(), passFile);
    {
        QProcess p;
        // Asks for a port that nothing uses at this moment, so the connection is refused quickly
        // instead of running into the timeout.
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), Standby::Script("pg_free_port")});
        ASSERT_TRUE(p.waitForFinished(30000));
        nowhere.port = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toInt();
        ASSERT_GT(nowhere.port, 0);
    }
    f.context.Set_Report_Server(nowhere);
    for (int run = 0; run < 3; ++run) {
        TfrmReport_ExtOverview window(f.context);
        const QStringList rows = Run(window);
        ASSERT_EQ(rows.size(), 2) << run;
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("7001|")));
    }
    // The same object, not just an equal one: the context has given up the replica and hands out
    // the primary's session.
    EXPECT_EQ(&f.context.reportSession(), &f.context.session());
    EXPECT_FALSE(f.context.reportOnReplica());
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Warning);
    EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("cannot be reached")))
        << f.dialogs.shown()[0].text.toStdString();
}

// A replica that answered and then went away is said once too, and the
// next run reads from the primary instead of failing.
TEST_F(ReplicaTest, AReplicaLostAfterItAnsweredIsSaidOnceAndThePrimaryReads) {
    f.connect();
    f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, Duration, CallCost"),
                 QStringLiteral("localtimestamp(0), 'O', '7001', 5, 1.00"), {});
    const std::unique_ptr<db::Session> standby = Standby_Admin();
    f.context.Set_Report_Server(On_Standby(f.database.workstationOptions(), passFile));
    // Taken while the replica answers. After the loss reportSession() gives the primary, so this
    // reference is what the wait below has to watch.
    db::Session& replica = f.context.reportSession();
    ASSERT_TRUE(f.context.reportOnReplica());
    // The process ID belongs to the standby server, so the termination is sent through the admin
    // session there and not on the primary.
    const QString pid = replica.exec(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    standby->exec(QStringLiteral("SELECT pg_terminate_backend($1::int)"), {pid});
    // No query is sent on the replica session during the wait. qWait keeps the event loop running,
    // and the loss has to be noticed that way within 30 seconds.
    QElapsedTimer clock;
    clock.start();
    while (!replica.connectionLost() && clock.elapsed() < 30000) QTest::qWait(20);
    ASSERT_TRUE(replica.connectionLost()) << "the loss is seen while idle";
    // The first run meets the lost session, the second one comes after the warning; both must
    // return the row, and the count below allows a single box.
    for (int run = 0; run < 2; ++run) {
        TfrmReport_ExtOverview window(f.context);
        const QStringList rows = Run(window);
        ASSERT_EQ(rows.size(), 2) << run;
        EXPECT_TRUE(rows[1].startsWith(QStringLiteral("7001|")));
    }
    EXPECT_EQ(&f.context.reportSession(), &f.context.session());
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("cannot be reached")));
}

}  // namespace
