// A failover on real servers: a primary and its streaming standby of their
// own, the workstation given both addresses. The primary is stopped hard and
// the standby promoted by hand; the program finds the new primary by itself
// (its next statement there within 10 s of the promotion, the live panel
// showing calls written there, the user told once, the session log saying
// where to), a report run during the outage fails in one line and one after
// it succeeds. No audit entry is doubled; which acknowledged writes survive
// depends on the replication: asynchronous loses what the standby had not
// received, synchronous acknowledges nothing the standby does not hold.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "remote_client/live/LiveDisplay.h"
#include "remote_client/live_grid/Live_Column.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Startup.h"
#include "tests/support/recording_services.h"
#include "tests/support/scripted_dialogs.h"

using testing_support::RecordingServices;
using testing_support::ScriptedDialogs;

namespace {

QString Script(const char* body) {
    return QStringLiteral("set -e; source \"$KALVO_SOURCE_DIR/scripts/lib/pgcluster.sh\"; ") +
           QString::fromLatin1(body);
}

// Runs one of the pair's shell helpers; its standard output, or a failure.
QString Shell(const char* body, const QStringList& args, int timeoutMs = 180000) {
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"), Script(body), QStringLiteral("pair")} + args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0)
        throw std::runtime_error(("pair helper failed: " + p.readAllStandardError()).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A primary and a standby in a folder of this test's own.
struct Pair {
    QString dir;
    int primary = 0;
    int standby = 0;

    explicit Pair(const QString& mode) {
        dir = qEnvironmentVariable("KALVO_TEST_WORKDIR", QStringLiteral("/tmp")) +
              QStringLiteral("/failover-%1-%2").arg(QCoreApplication::applicationPid()).arg(mode);
        const QStringList ports =
            Shell("pg_failover_pair \"$1\" \"$2\" \"$KALVO_SOURCE_DIR\"", {dir, mode})
                .split(QLatin1Char(' '));
        primary = ports.value(0).toInt();
        standby = ports.value(1).toInt();
    }
    ~Pair() {
        try {
            Shell("pg_failover_remove \"$1\"", {dir});
        } catch (const std::exception&) {
        }
    }
    QString passFile() const { return dir + QStringLiteral("/pgpass"); }
    QString address(int port) const { return QStringLiteral("127.0.0.1:%1").arg(port); }
    void crashPrimary() const { Shell("pg_failover_crash \"$1\"", {dir}, 60000); }
    void promoteStandby() const { Shell("pg_failover_promote \"$1\"", {dir}, 60000); }

    std::unique_ptr<db::Session> admin(int port) const {
        db::ConnectOptions o;
        o.host = QStringLiteral("127.0.0.1");
        o.port = port;
        o.database = QStringLiteral("kalvo");
        o.user = QStringLiteral("failover_admin");
        o.passFile = passFile();
        o.connectTimeoutSeconds = 30;
        auto s = std::make_unique<db::Session>();
        s->open(o);
        return s;
    }
};

// Waits until the standby has replayed all the primary has written.
void Wait_For_Replay(db::Session& primary, db::Session& standby) {
    const QString lsn =
        primary.exec(QStringLiteral("SELECT pg_current_wal_flush_lsn()::text")).text(0, 0);
    QElapsedTimer clock;
    clock.start();
    while (!standby.exec(QStringLiteral("SELECT pg_last_wal_replay_lsn() >= $1::pg_lsn"), {lsn})
                .toBool(0, 0)) {
        ASSERT_LT(clock.elapsed(), 60000) << "the standby replays nothing";
        QTest::qWait(20);
    }
}

// The standby stops receiving: what the primary writes from here on exists
// on the primary alone.
void Stop_Receiving(db::Session& standby) {
    standby.exec(QStringLiteral("ALTER SYSTEM SET primary_conninfo = ''"));
    standby.exec(QStringLiteral("SELECT pg_reload_conf()"));
    QElapsedTimer clock;
    clock.start();
    while (standby.exec(QStringLiteral("SELECT count(*) FROM pg_stat_wal_receiver")).toInt(0, 0)) {
        ASSERT_LT(clock.elapsed(), 60000) << "the standby goes on receiving";
        QTest::qWait(20);
    }
}

int Count(db::Session& s, const QString& sql, const db::Params& params = {}) {
    return s.exec(sql, params).toInt(0, 0);
}

int Audit_Count(db::Session& s, const QString& itemName) {
    return Count(s, QStringLiteral("SELECT count(*) FROM AuditTrails WHERE ItemName = $1"),
                 {itemName});
}

void Write_File(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write a settings file");
    f.write(content);
}

// A workstation with the pair's two addresses, as a site lists its primary
// and standby.
struct Workstation {
    QTemporaryDir folder;
    QTemporaryDir home;
    AppContext context;
    ScriptedDialogs dialogs;
    RecordingServices services;

    explicit Workstation(const Pair& pair) {
        Use_Modal_Windows(context);
        qputenv("HOME", home.path().toLocal8Bit());
        Write_File(folder.filePath(QStringLiteral("server_info.kvx")),
                   QStringLiteral("[ServerEngine_nxWinsockTransport]\nIP_Address=127.0.0.1\n"
                                  "IP_Address_List=%1, %2\n")
                       .arg(pair.address(pair.primary), pair.address(pair.standby))
                       .toUtf8());
        Write_File(folder.filePath(QStringLiteral("workstation.kvx")),
                   QStringLiteral("[Session]\nUser_Name=failover_ws\nPassFile=%1\n")
                       .arg(pair.passFile())
                       .toUtf8());
        const QDir shipped(QStringLiteral(KALVO_SOURCE_DIR "/reports"));
        QDir(folder.path()).mkpath(QStringLiteral("reports"));
        for (const QString& file : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(shipped.filePath(file), folder.filePath(QStringLiteral("reports/") + file));
        start(context);
        context.dialogs = &dialogs;
        context.services = &services;
    }
    // Session values as the program's start sets them before connecting.
    void start(AppContext& c) const {
        startup::Init_Globals(c, folder.path());
        c.values.Server_Alias = QStringLiteral("kalvo");
        c.values.User_Bcc = QStringLiteral("ABCD-1234");
        c.values.Session_Tag = QStringLiteral("#4711-");
        c.values.Connected_User = QStringLiteral("tester, testhost");
    }
    // The report runner as a process started now would run it: a context
    // of its own, connecting afresh. Its exit status and error lines.
    std::pair<int, QStringList> runReport() const {
        AppContext c;
        Use_Modal_Windows(c);
        start(c);
        QStringList errors;
        Runner_Streams s;
        s.out = [](const QString&) {};
        s.err = [&errors](const QString& line) { errors << line; };
        const int status = Run_Report_Command(
            c,
            {QStringLiteral("--report"), QStringLiteral("extension-detail"),
             QStringLiteral("--range"), QStringLiteral("Today"), QStringLiteral("--csv"),
             folder.filePath(QStringLiteral("run.csv"))},
            s);
        return {status, errors};
    }
};

QStringList Extensions(const TfrmLiveDisplay& panel) {
    const Live_Calls_Model& model = panel.model();
    const int c = Live_Column_Index(model.columns(), QStringLiteral("cxGrid_LiveDisplay_Ext"));
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) out << model.text(r, c);
    return out;
}

// One refresh of the panel, as the main window's timer starts it.
void Refresh(TfrmLiveDisplay& panel) {
    QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
    panel.Populate_Live_Data_SQL(10);
    if (refreshed.isEmpty()) refreshed.wait(15000);
    for (int i = 0; i < 500 && panel.busy(); ++i) QTest::qWait(20);
}

void Insert_Call(db::Session& s, const QString& extension) {
    s.exec(QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
                          "VALUES (localtimestamp(0), 'O', $1)"),
           {extension});
}

class FailoverTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FailoverTest, TheProgramFollowsThePromotedStandby) {
    const QString mode = QString::fromLatin1(GetParam());
    const bool sync = mode == QLatin1String("sync");
    std::unique_ptr<Pair> pair;
    try {
        pair = std::make_unique<Pair>(mode);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    const QString oldPrimary = pair->address(pair->primary);
    const QString newPrimary = pair->address(pair->standby);
    Workstation ws(*pair);
    AppContext& context = ws.context;

    TDataModule1 dataModule(context);
    dataModule.DataModuleCreate();
    ASSERT_FALSE(context.values.Connect_Failed) << ws.dialogs.texts().join(u'\n').toStdString();
    // The main session on the primary, the reporting one on the standby.
    EXPECT_EQ(context.session().server(), oldPrimary);
    EXPECT_EQ(context.reportSession().server(), newPrimary);

    std::unique_ptr<db::Session> primary = pair->admin(pair->primary);
    std::unique_ptr<db::Session> standby = pair->admin(pair->standby);
    Insert_Call(*primary, QStringLiteral("BEFORE"));
    TfrmLiveDisplay panel(context);
    Refresh(panel);
    EXPECT_EQ(Extensions(panel), QStringList{QStringLiteral("BEFORE")});

    // Replicated before the failure: kept in both modes.
    const QString replicated = QStringLiteral("Replicated entry");
    ASSERT_TRUE(context.logbook().Parse_AuditTrail_Table(0, 1, replicated, QStringLiteral("test")));
    Wait_For_Replay(*primary, *standby);
    Stop_Receiving(*standby);

    // Written while the standby receives nothing, then the primary is lost.
    const QString unreplicated = QStringLiteral("Unreplicated entry");
    bool acknowledged = false;
    if (sync) {
        // The commit waits for the standby; the primary dies under it.
        QTimer::singleShot(1000, [&] { pair->crashPrimary(); });
        acknowledged =
            context.logbook().Parse_AuditTrail_Table(0, 2, unreplicated, QStringLiteral("test"));
    } else {
        acknowledged =
            context.logbook().Parse_AuditTrail_Table(0, 2, unreplicated, QStringLiteral("test"));
        pair->crashPrimary();
    }
    primary.reset();
    // Asynchronous: done, though only the lost primary had it. Synchronous:
    // reported failed, as the standby never confirmed it.
    EXPECT_EQ(acknowledged, !sync);

    // During the outage (nothing takes writes): one line and status 1.
    {
        const auto [status, errors] = ws.runReport();
        EXPECT_EQ(status, 1);
        ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("cannot connect to the server")))
            << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains(QLatin1Char('\n')));
    }

    pair->promoteStandby();
    QElapsedTimer sincePromotion;
    sincePromotion.start();
    Insert_Call(*standby, QStringLiteral("AFTER"));
    // The live panel's refreshes, as its timer gives them, until the call
    // written to the new primary shows.
    while (!Extensions(panel).contains(QLatin1String("AFTER")) &&
           sincePromotion.elapsed() < 20000) {
        Refresh(panel);
        QTest::qWait(200);
    }
    const qint64 reached = sincePromotion.elapsed();
    RecordProperty("new_primary_reached_ms", static_cast<int>(reached));
    EXPECT_TRUE(Extensions(panel).contains(QLatin1String("AFTER")));
    EXPECT_LT(reached, 10000) << "the new primary was reached " << reached
                              << " ms after the promotion";
    EXPECT_EQ(context.session().server(), newPrimary);
    EXPECT_EQ(context.values.Server_IP, QStringLiteral("127.0.0.1"));

    // Told once, however many refreshes followed; the session log says where to.
    for (int i = 0; i < 3; ++i) Refresh(panel);
    QTest::qWait(50);
    int told = 0;
    for (const auto& shown : ws.dialogs.shown())
        if (shown.text == TDataModule1::Server_Changed_Message(newPrimary)) ++told;
    EXPECT_EQ(told, 1) << ws.dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(Count(*standby,
                    QStringLiteral("SELECT count(*) FROM Remote_SessionLog WHERE EventStr = $1"),
                    {QStringLiteral("Reconnect: ") + newPrimary}),
              1);

    EXPECT_EQ(Audit_Count(*standby, replicated), 1);
    // Asynchronous: acknowledged and lost with the primary, the price of
    // not waiting for the standby. Synchronous: never acknowledged, and not
    // there either.
    EXPECT_EQ(Audit_Count(*standby, unreplicated), 0);
    if (sync) {
        // The failed entry written again with its key: stored once, however
        // often it is sent.
        EXPECT_TRUE(context.logbook().Write_Failed_Audit_Again());
        EXPECT_FALSE(context.logbook().Write_Failed_Audit_Again());
        EXPECT_EQ(Audit_Count(*standby, unreplicated), 1);
    }

    // A report run after the promotion finds the new primary by itself.
    {
        const auto [status, errors] = ws.runReport();
        EXPECT_EQ(status, 0) << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    }
    // No entry twice.
    EXPECT_EQ(Count(*standby,
                    QStringLiteral("SELECT count(*) FROM (SELECT ItemName FROM AuditTrails GROUP "
                                   "BY ItemName, AuditSource HAVING count(*) > 1) d")),
              0);
    EXPECT_GE(Count(*standby, QStringLiteral("SELECT count(*) FROM AuditTrails")), sync ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(Replication, FailoverTest, ::testing::Values("async", "sync"));

}  // namespace
