// The main window's first show and its close, on a workstation connected to
// the test database: what a user sees in the status bar and what reaches the
// session log.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include "platform/os/single_instance.h"
#include "remote_client/main/Main.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Start_Connection.h"
#include "remote_client/startup/Startup.h"
#include "remote_client/startup/Work_Tables.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// A start as the program entry makes it: the connection begun, the main
// window built meanwhile, then the data module taking the connection up.
struct Started {
    // Declared first and so destroyed last: the connection, the window and the data module are
    // made from its context and go before it.
    ClientFixture f;
    std::unique_ptr<Start_Connection> start;
    std::unique_ptr<TfrmMain> window;
    // arrange runs before the connection is begun, so the rows, files and locks it sets up are in
    // place for the whole start. Without it, the start meets the fixture as it comes.
    explicit Started(const std::function<void(ClientFixture&)>& arrange = {}) {
        if (arrange) arrange(f);
        start = std::make_unique<Start_Connection>(Start_Request_For(f.context));
        window = std::make_unique<TfrmMain>(f.context, f.appFolder());
        f.initGlobals();  // aim the defaults of the window's start at the test server
        dataModule = std::make_unique<TDataModule1>(f.context);
        // The data module gets a plain pointer, while this struct goes on owning the connection.
        // Tests can therefore ask start->taken() afterwards, also when the start has failed.
        dataModule->DataModuleCreate(start.get());
        window->FormShow();
    }
    std::unique_ptr<TDataModule1> dataModule;
    // Reads through the admin session, which does not depend on how the window's own session
    // fared. EventID settles the order of rows that carry the same time.
    QStringList sessionLog() {
        QStringList out;
        const db::Result r = f.database.admin().exec(QStringLiteral(
            "SELECT EventStr FROM Remote_SessionLog ORDER BY Connect_DateTime, EventID"));
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out;
    }
};

TEST(MainWindowStart, ConnectedStartFillsStatusBarAndLogsConnect) {
    // The name in HelpInfo has to appear in brackets in the window title, and the twelve calls are
    // the figure that the record panel must reach.
    Started s([](ClientFixture& f) {
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO HelpInfo (SupportName, Display_SupportName) VALUES ('Acme', true)"));
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType) SELECT now(), 'I' "
                           "FROM generate_series(1, 12)"));
    });
    TfrmMain& w = *s.window;
    EXPECT_TRUE(s.start->taken());
    EXPECT_FALSE(w.terminationRequested());
    EXPECT_EQ(w.panelText(1), QStringLiteral(" - "));
    EXPECT_EQ(w.panelText(3), s.f.context.values.Connected_User);
    EXPECT_TRUE(s.f.context.values.Connected_User.contains(QStringLiteral(", ")));
    // The count comes back after the start, from the event loop.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.panelText(5) == QStringLiteral("Records: 12"); }, 30000))
        << w.panelText(5).toStdString();
    EXPECT_EQ(w.panelText(7), QStringLiteral("Kalvo_Server@") + s.f.context.values.Server_IP);
    // The day and month names are matched in English, with two blanks between date and time. Only
    // the form is checked, as the clock is the real one here.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                                  "[A-Z][a-z]{2} \\d{4}  \\d\\d:\\d\\d:\\d\\d$"))
                    .match(w.panelText(9))
                    .hasMatch())
        << w.panelText(9).toStdString();
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Tavik Systems:  Kalvo Remote: Y2020.06-1... [Acme]"));
    // Lock state 1 is the locked one; EnterPasswordUnlocksAndMasks shows it going to 0 once a
    // password is accepted.
    EXPECT_EQ(w.lockState(), 1);
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("Image_TavikLogo"))->isVisibleTo(&w));
    EXPECT_EQ(s.sessionLog(), QStringList{QStringLiteral("Connect")});
    EXPECT_TRUE(s.f.dialogs.shown().isEmpty());

    // A reconnect that lands on another server of the list (a failover):
    // the status bar names it, the session log says where to, the user is
    // told once.
    const QString moved = QStringLiteral("10.0.0.12:16010");
    emit s.f.context.session().serverChanged(moved);
    EXPECT_EQ(w.panelText(7), QStringLiteral("Kalvo_Server@10.0.0.12"));
    // The box may come later from the event loop, unlike the panel, which has already changed when
    // emit returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.f.dialogs.shown().isEmpty(); }, 5000));
    EXPECT_EQ(s.f.dialogs.texts(), QStringList{TDataModule1::Server_Changed_Message(moved)});
    EXPECT_EQ(s.sessionLog(),
              (QStringList{QStringLiteral("Connect"), QStringLiteral("Reconnect: ") + moved}));
}

TEST(MainWindowStart, WindowIsUsableWhileTheRecordCountIsSlowAndTheFigureFollows) {
    // Another session holds the calls table, so the count waits until it lets go.
    std::unique_ptr<db::Session> holder;
    QElapsedTimer started;
    Started s([&](ClientFixture& f) {
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType) SELECT now(), 'O' "
                           "FROM generate_series(1, 5)"));
        holder = f.database.connect();
        // LOCK TABLE holds only until the end of its transaction, so the transaction is left open
        // here. ACCESS EXCLUSIVE is the one mode that blocks even a plain SELECT, such as the
        // count.
        holder->exec(QStringLiteral("BEGIN"));
        holder->exec(QStringLiteral("LOCK TABLE TelephoneCalls IN ACCESS EXCLUSIVE MODE"));
        // Started last, so that the time for filling and locking the table is not measured.
        started.start();
    });
    TfrmMain& w = *s.window;
    EXPECT_LT(started.elapsed(), 20000);  // the start did not wait for the count
    EXPECT_FALSE(w.terminationRequested());
    EXPECT_EQ(w.panelText(3), s.f.context.values.Connected_User);
    // The Connect row is written while the count is still held up, so logging the start does not
    // depend on the figure.
    EXPECT_EQ(s.sessionLog(), QStringList{QStringLiteral("Connect")});
    // The window goes on with the count outstanding: its clock ticks.
    s.f.context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(9, 30, 0)); };
    // The test does not call the clock itself: the window's own timer has to fire while these 1.5
    // seconds pass in the event loop.
    QTest::qWait(1500);
    EXPECT_EQ(w.panelText(9), QStringLiteral("Mon, 21 Dec 2026  09:30:00"));
    // The panel stays empty and does not show a zero, which could be taken for a real count.
    EXPECT_EQ(w.panelText(5), QString());
    // The count waits on a connection of its own: the session answers the
    // first click's statement at once, not behind the count.
    db::Session& session = s.f.context.session();
    QElapsedTimer click;
    click.start();
    // Version_Table is not locked, so this statement could be slow only by queuing behind the
    // count on the same connection. The admin session supplies the figure to compare with.
    EXPECT_EQ(
        session.exec(QStringLiteral("SELECT count(*) FROM Version_Table"), {}, 3000).toInt(0, 0),
        s.f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Version_Table"))
            .toInt(0, 0));
    EXPECT_LT(click.elapsed(), 1500);
    // Finds the server process that is stuck on the lock with the count's exact text. The query on
    // pg_stat_activity has another text and does not find itself. If the wording of the count
    // changes in the window, this text has to follow.
    const db::Result waiting = s.f.database.admin().exec(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE query = 'SELECT count(*) FROM TelephoneCalls' "
        "AND wait_event_type = 'Lock'"));
    ASSERT_EQ(waiting.rows(), 1);
    // Different process numbers mean different connections, which proves the separation directly
    // and not only by the time taken.
    EXPECT_NE(waiting.toInt(0, 0),
              session.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0));
    // Ending the transaction lets the lock go. The waiting count then runs and brings the figure 5
    // without being asked again.
    holder->exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.panelText(5) == QStringLiteral("Records: 5"); }, 30000))
        << w.panelText(5).toStdString();
    EXPECT_TRUE(s.f.dialogs.shown().isEmpty());
    // Its connection is closed once the figure is in.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The count's connection is known by an application name that ends in " records". The
            // server may need a moment to drop it, hence the repeated look.
            return s.f.database.admin()
                       .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                            "application_name LIKE '% records'"))
                       .toInt(0, 0) == 0;
        },
        10000));
}

TEST(MainWindowStart, ClosingWhileTheRecordCountWaitsStopsItAtOnce) {
    std::unique_ptr<db::Session> holder;
    Started s([&](ClientFixture& f) {
        holder = f.database.connect();
        holder->exec(QStringLiteral("BEGIN"));
        holder->exec(QStringLiteral("LOCK TABLE TelephoneCalls IN ACCESS EXCLUSIVE MODE"));
    });
    // The state is checked as well, because pg_stat_activity goes on showing the last statement of
    // a connection that has become idle.
    const auto countsWaiting = [&] {
        return s.f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query = "
                                 "'SELECT count(*) FROM TelephoneCalls' AND state = 'active'"))
            .toInt(0, 0);
    };
    // The count must be seen waiting before the window closes. Otherwise the close might come
    // before the count had begun, and the test would pass without trying anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return countsWaiting() == 1; }, 10000));
    QElapsedTimer closing;
    closing.start();
    s.window->close();
    // The lock is still held at this point, so a close that waited for the count would not return
    // in time.
    EXPECT_LT(closing.elapsed(), 4000);
    // The statement has to end on the server too. A window that merely stopped listening would
    // leave it waiting there until the lock was released.
    EXPECT_TRUE(QTest::qWaitFor([&] { return countsWaiting() == 0; }, 5000));
    EXPECT_EQ(s.window->panelText(5), QString());
    // Released only after the checks, so that the count cannot have ended by finishing normally.
    holder->exec(QStringLiteral("COMMIT"));
}

TEST(MainWindowStart, FailedRecordCountLeavesTheFigureAndShowsNoBox) {
    Started s([](ClientFixture& f) {
        // Without its table the count fails at once instead of waiting, which leads to the error
        // path.
        f.database.renameTable(QStringLiteral("TelephoneCalls"),
                               QStringLiteral("TelephoneCalls_gone"));
    });
    TfrmMain& w = *s.window;
    const auto exceptions = [&] {
        return s.f.database.admin()
            .exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"))
            .rows();
    };
    // The failure arrives from the event loop after the start, so the test waits for its row
    // before it reads any details.
    ASSERT_TRUE(QTest::qWaitFor([&] { return exceptions() > 0; }, 30000));
    const db::Result e =
        s.f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmMain"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("Get_Database_Records() Failed to generate sql query"));
    // The panel stays empty and the window goes on. A failed count is written to the exceptions
    // but neither ends the start nor interrupts the user.
    EXPECT_EQ(w.panelText(5), QString());
    EXPECT_FALSE(w.terminationRequested());
    EXPECT_TRUE(s.f.dialogs.shown().isEmpty());
}

TEST(MainWindowStart, ClockUsesEnglishNames) {
    Started s;
    s.f.context.now = [] { return QDateTime(QDate(2026, 12, 20), QTime(11, 44, 25)); };
    // Called directly, so the panel shows the new time without waiting for the timer.
    s.window->System_ClockTimer();
    EXPECT_EQ(s.window->panelText(9), QStringLiteral("Sun, 20 Dec 2026  11:44:25"));
}

TEST(MainWindowStart, FailedOrTooOldStartEndsWithoutConnectRow) {
    // This address fails at stage A and the unreachable server further down at stage B, so the two
    // boxes tell a bad setting from a server that does not answer.
    Started failed([](ClientFixture& f) {
        f.writeFile(QStringLiteral("server_info.kvx"),
                    "[ServerEngine_nxWinsockTransport]\nIP_Address=bad..address\n");
    });
    EXPECT_TRUE(failed.start->taken());
    EXPECT_TRUE(failed.window->terminationRequested());
    EXPECT_EQ(failed.f.dialogs.texts(), QStringList{TDataModule1::Stage_Message('A')})
        << "only the stage's own box";
    // The log is read through the fixture's admin session, which can still reach the database
    // although the client's own start failed.
    EXPECT_TRUE(failed.sessionLog().isEmpty());

    // The server down at start: the same box, and the window ends the same way.
    QTcpServer probe;
    // The system picks a free port, whose number is kept before the listener closes. Nothing
    // listens there afterwards, so the connection is refused quickly and does not run into a
    // timeout.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();
    Started down([&](ClientFixture& f) {
        f.writeFile(
            QStringLiteral("server_info.kvx"),
            QStringLiteral("[ServerEngine_nxWinsockTransport]\nIP_Address_List=127.0.0.1:%1\n")
                .arg(deadPort)
                .toUtf8());
    });
    EXPECT_TRUE(down.start->taken());
    EXPECT_TRUE(down.window->terminationRequested());
    EXPECT_EQ(down.f.dialogs.texts(), QStringList{TDataModule1::Stage_Message('B')});
    EXPECT_TRUE(down.sessionLog().isEmpty());

    Started old([](ClientFixture& f) {
        // The connection itself succeeds in this case; the release number in the database is what
        // stops the start. The box is therefore the one about the version and not one of the stage
        // messages.
        f.database.admin().exec(QStringLiteral("UPDATE Version_Table SET Kalvo_ReleaseNo = 15"));
    });
    EXPECT_TRUE(old.window->terminationRequested());
    ASSERT_EQ(old.f.dialogs.shown().size(), 1);
    EXPECT_EQ(
        old.f.dialogs.shown()[0].text,
        QStringLiteral(
            "Incorrect Version of Remote Software.\r\rPlease contact your software support company "
            "for the latest version."));
    EXPECT_EQ(old.f.dialogs.shown()[0].kind, DialogService::Kind::Error);
    EXPECT_TRUE(old.sessionLog().isEmpty());
    // Closing normally adds a Disconnect row, as the next test shows. Here no Connect was written,
    // and a Disconnect alone would leave the log unpaired.
    old.window->close();
    EXPECT_TRUE(old.sessionLog().isEmpty()) << "a start that ended writes no Disconnect either";
}

TEST(MainWindowStart, CloseLogsDisconnectAndDropsOnlyThisRunsWorkTables) {
    Started s;
    db::Session& session = s.f.context.session();
    const QString mine = Work_Table_Name(s.f.context, QStringLiteral("EXTOVV"));
    // The table is made on the client's own session, since a temporary table belongs to the
    // connection that creates it.
    session.exec(QStringLiteral("CREATE TEMP TABLE %1 (v int)").arg(mine));
    // A shared table that happens to carry the same name must survive.
    s.f.database.admin().exec(QStringLiteral("CREATE TABLE public.%1 (v int)")
                                  .arg(session.quoteIdentifier(s.f.context.values.Session_Tag +
                                                               QStringLiteral("EXTOVV"))));
    // Closing has to remove the temporary table made above and leave the public one of the same
    // name alone, so the clean-up may not go by the name only.
    s.window->close();
    EXPECT_EQ(s.sessionLog(),
              (QStringList{QStringLiteral("Connect"), QStringLiteral("Disconnect")}));
    // Temporary tables live in schemas whose names begin with pg_temp, so a count of zero means
    // that none is left.
    EXPECT_EQ(
        session
            .exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname LIKE 'pg_temp%'"))
            .toInt(0, 0),
        0);
    // The name was quoted when the table was created and so kept its letter case. It is passed as
    // a value here, which compares it in the same exact form.
    EXPECT_EQ(s.f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public' "
                                       "AND tablename = $1"),
                        {s.f.context.values.Session_Tag + QStringLiteral("EXTOVV")})
                  .toInt(0, 0),
              1);
}

TEST(SingleInstance, SecondCopyFindsTheFirstAndAsksItForward) {
    // The process number in the name keeps test programs that run at the same time from finding
    // each other's guard.
    const QString name =
        QStringLiteral("KALVO TEST GUARD %1").arg(QCoreApplication::applicationPid());
    os::SingleInstanceGuard first(name);
    ASSERT_FALSE(first.anotherInstanceRunning());
    // The spy is attached before the second copy asks, so that the request cannot be missed.
    QSignalSpy activated(&first, &os::SingleInstanceGuard::activationRequested);
    {
        // The second guard is gone before the wait below begins. The request has to reach the
        // first one even though its sender no longer exists.
        os::SingleInstanceGuard second(name);
        EXPECT_TRUE(second.anotherInstanceRunning());
        EXPECT_TRUE(second.activateOther());
    }
    // wait() runs the event loop and reports only a signal that comes while it is waiting, for at
    // most three seconds.
    EXPECT_TRUE(activated.wait(3000));
    EXPECT_EQ(
        startup::Second_Copy_Warning(),
        QStringLiteral(
            "Tavik Systems:  Kalvo Remote: Y2020.06-1\r\rA instance of Kalvo Remote:  is already "
            "open. Press \"OK\" to CLOSE this copy."));
}

TEST(SingleInstance, GuardIsFreeAgainWhenTheFirstCopyEnds) {
    const QString name =
        QStringLiteral("KALVO TEST GUARD B %1").arg(QCoreApplication::applicationPid());
    { os::SingleInstanceGuard first(name); }
    // The first guard ended with its own braces. If it left its mark behind, this one would report
    // a copy that is no longer running.
    os::SingleInstanceGuard next(name);
    EXPECT_FALSE(next.anotherInstanceRunning());
}

}  // namespace
