// Waiting on the server never freezes the window: while a statement or a
// connection attempt waits, timers fire and widgets repaint; every wait ends
// at its limit; a stalled server process is left behind and the session
// recovers; statements started from a timer during a wait queue correctly;
// and the session keeps the workstation's clock whatever the server's zone.

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include "platform/db/async_query.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// A window that counts how often it is painted, asked to repaint every
// 50 ms: the longest gap between ticks is how long the window stood still.
class Heartbeat : public QWidget {
public:
    // Each tick measures the time since the previous one and asks for a repaint. Both need the
    // event loop, so a wait that does not run it shows up as a long gap and as missing paints.
    Heartbeat() {
        resize(60, 40);
        show();
        connect(&ticker_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.elapsed();
            longestGap_ = qMax(longestGap_, now - last_);
            last_ = now;
            update();
        });
    }
    // Begins a fresh measurement and may be called again on the same window. It has to come before
    // longestGap() is read, because the constructor starts neither the clock nor the ticker.
    void start() {
        clock_.start();
        last_ = 0;
        longestGap_ = 0;
        paints_ = 0;
        ticker_.start(50);
    }
    // Counts the gap that is still open as well. If a wait blocked for 1200 ms from the start, no
    // tick has run, longestGap_ and last_ are both 0, and only the elapsed time less last_ reports
    // the 1200.
    qint64 longestGap() const { return qMax(longestGap_, clock_.elapsed() - last_); }
    int paints() const { return paints_; }

protected:
    void paintEvent(QPaintEvent*) override { ++paints_; }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longestGap_ = 0;
    int paints_ = 0;
};

// Generous for a loaded two-core machine; a blocked window stands still for
// the whole wait (seconds).
constexpr qint64 Longest_Still_Ms = 250;

// Stops a server process, and always lets it go on again.
class Stopped {
public:
    // SIGSTOP cannot be caught or ignored, and the stopped process keeps its sockets open, so the
    // client sees silence and not a closed connection. If the signal is refused, stopped_ stays
    // false and resume() does nothing.
    explicit Stopped(int pid) : pid_(pid) { stopped_ = ::kill(pid_, SIGSTOP) == 0; }
    ~Stopped() { resume(); }
    // Clearing the flag makes a second call harmless: the destructor sends nothing more after an
    // explicit resume(), when the pid may no longer belong to the same process.
    void resume() {
        if (stopped_) ::kill(pid_, SIGCONT);
        stopped_ = false;
    }
    bool stopped() const { return stopped_; }

private:
    int pid_;
    bool stopped_ = false;
};

// Tells one connection from another, since each has a server process of its own. It is an ordinary
// statement on the session, so after a loss it can itself bring about the new connection.
int backendPid(db::Session& session) {
    return session.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
}

// Runs the event loop between checks, so timers and signals go on meanwhile. The condition is
// evaluated once more for the return value, even after it has held, so it must bear repeating;
// time spent inside it can carry the wait past the limit.
template <typename Condition>
bool waitFor(Condition condition, int ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) QTest::qWait(20);
    return condition();
}

TEST(SessionWaits, StoppedServerProcessTimesOutWhileTheWindowGoesOnAndTheSessionRecovers) {
    TestDatabase database;
    struct Case {
        const char* what;
        int graceMs;
        bool resumeBeforeGrace;
    };
    // The first grace period, 20 s, is far longer than the case runs, so the server goes on within
    // it. The second, 300 ms, runs out while the server is still stopped.
    const Case cases[] = {
        {"server goes on soon: same connection", 20000, true},
        {"server stays stopped: connection made afresh", 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::ConnectOptions options = database.options();
        options.cancelGraceMs = c.graceMs;
        db::Session session;
        session.open(options);
        int reconnects = 0;
        QObject::connect(&session, &db::Session::reconnected, [&] { ++reconnects; });
        // A temporary table lives only as long as its server session. Later it can be read if the
        // connection is the old one, and is an error on a new one.
        session.exec(QStringLiteral("CREATE TEMP TABLE kept (v int)"));
        const int pid = backendPid(session);

        // Declared after the session and so destroyed before it: on every way out of this scope
        // the server process runs again before the session is closed.
        Stopped stop(pid);
        ASSERT_TRUE(stop.stopped()) << "the tests must be allowed to signal the server";
        Heartbeat window;
        window.start();
        QElapsedTimer clock;
        clock.start();
        try {
            session.exec(QStringLiteral("SELECT 1"), {}, 1200);
            ADD_FAILURE() << "a stopped server answered";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
            EXPECT_TRUE(e.cancelled());
        }
        const qint64 took = clock.elapsed();
        EXPECT_GE(took, 1150);
        // Also well below the 20 s grace of the first case, which shows that the caller does not
        // sit through the grace period after its own limit has passed.
        EXPECT_LT(took, 4000) << "the statement ends at its limit";
        EXPECT_LT(window.longestGap(), Longest_Still_Ms) << "the window stood still";
        // A tick every 50 ms gives about 24 in 1200 ms. Asking for a third of them leaves room for
        // a slow machine and for repaints that Qt merges.
        EXPECT_GE(window.paints(), 8) << "the window repaints while it waits";
        // The session must be free for the caller although the server process is still stopped and
        // cannot have answered the stop request.
        EXPECT_FALSE(session.busy());

        if (c.resumeBeforeGrace) {
            stop.resume();
            EXPECT_EQ(session.exec(QStringLiteral("SELECT count(*) FROM kept")).toInt(0, 0), 0);
            EXPECT_EQ(backendPid(session), pid);
            EXPECT_EQ(reconnects, 0);
        } else {
            // The stop request goes unanswered: the connection is given up
            // and the next statement works on a new one, server process
            // still stopped.
            EXPECT_TRUE(waitFor([&] { return session.connectionLost(); }, 5000));
            // Starts the measurement anew, so that the gap checked below covers only the making of
            // the new connection.
            window.start();
            // Here the first statement after the loss succeeds, because the session gave up the
            // connection after a time-out already reported. Where the other end drops the
            // connection, as in later tests, the first statement throws.
            EXPECT_NE(backendPid(session), pid);
            EXPECT_EQ(reconnects, 1);
            EXPECT_LT(window.longestGap(), Longest_Still_Ms);
            EXPECT_THROW(session.exec(QStringLiteral("SELECT count(*) FROM kept")), db::Error)
                << "the old connection's work tables went with it";
            // The old server process now wakes up with its abandoned connection; the statement
            // that follows checks that this does not disturb the new one.
            stop.resume();
            EXPECT_EQ(session.exec(QStringLiteral("SELECT 5")).toInt(0, 0), 5);
        }
    }
}

TEST(SessionWaits, ConnectingToAServerThatNeverAnswersEndsAtTheTimeOut) {
    TestDatabase database;
    // Takes the connection and says nothing.
    QTcpServer silent;
    // Nobody writes to this connection, but the TCP connection itself is made. The attempt
    // therefore gets past the transport and is expected to fail at Stage::Other, while the deaf
    // server below fails at Stage::Transport.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Takes nothing at all: its queue of unaccepted connections is full, so
    // the system drops further connection requests unanswered.
    QTcpServer deaf;
    // Has to precede listen(), which hands the backlog to the system.
    deaf.setListenBacklogSize(0);
    // With no pending connections allowed, Qt does not accept any while the event loop runs.
    // Otherwise it would keep emptying the system's queue, and the queue would not stay full.
    deaf.setMaxPendingConnections(0);
    ASSERT_TRUE(deaf.listen(QHostAddress::LocalHost));
    // Keeps the sockets alive to the end of the test, so that they go on holding their places in
    // the queue.
    std::vector<std::unique_ptr<QTcpSocket>> filling;
    for (int i = 0; i < 4; ++i) {
        filling.push_back(std::make_unique<QTcpSocket>());
        filling.back()->connectToHost(QHostAddress::LocalHost, deaf.serverPort());
    }
    // connectToHost() only begins an attempt; the event loop has to run for the four to reach the
    // queue before the session tries.
    QTest::qWait(300);

    struct Case {
        const char* what;
        quint16 port;
        db::Error::Stage stage;
    };
    const Case cases[] = {
        {"listens, never speaks", silent.serverPort(), db::Error::Stage::Other},
        {"never answers", deaf.serverPort(), db::Error::Stage::Transport},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::ConnectOptions options = database.options();
        options.port = c.port;
        options.connectTimeoutSeconds = 1;
        db::Session session;
        Heartbeat window;
        window.start();
        QElapsedTimer clock;
        clock.start();
        try {
            session.open(options);
            ADD_FAILURE() << "connected";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
            // Compared as integers so that a failure prints readable numbers.
            EXPECT_EQ(static_cast<int>(e.stage()), static_cast<int>(c.stage))
                << e.message().toStdString();
        }
        // The limit is 1 s; 100 ms are allowed for a timer that ends early. An attempt refused at
        // once would fail here.
        EXPECT_GE(clock.elapsed(), 900);
        EXPECT_LT(clock.elapsed(), 4000);
        EXPECT_LT(window.longestGap(), Longest_Still_Ms);
        EXPECT_FALSE(session.isOpen());
    }
}

// Carries connections to the test server until it goes silent: then it
// drops what it carries and takes new connections without a word.
class Proxy {
public:
    explicit Proxy(int target) : target_(static_cast<quint16>(target)) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several connections, so the queue is emptied each time.
            while (QTcpSocket* client = server_.nextPendingConnection()) {
                if (silent_) {
                    // Held but neither read nor answered: the client finds itself connected and
                    // waits for a reply that does not come.
                    mute_.emplace_back(client);
                    continue;
                }
                // As a child of the client socket, the upstream socket is deleted with it, so
                // owning the client is enough to end both halves of a link.
                auto* upstream = new QTcpSocket(client);
                const auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
                    // The receiving socket is the connection's context, so the handler is dropped
                    // when that socket is destroyed and cannot write to a dead one.
                    QObject::connect(from, &QTcpSocket::readyRead, to,
                                     [from, to] { to->write(from->readAll()); });
                    QObject::connect(from, &QTcpSocket::disconnected, to,
                                     [to] { to->disconnectFromHost(); });
                };
                pipe(client, upstream);
                pipe(upstream, client);
                upstream->connectToHost(QHostAddress::LocalHost, target_);
                links_.emplace_back(client);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    // Deleting the client sockets closes them and their upstream halves. The session sees its
    // connection drop, and its next attempt ends up in mute_.
    void goSilent() {
        silent_ = true;
        links_.clear();
    }
    void speak() {
        silent_ = false;
        mute_.clear();
    }

private:
    quint16 target_;
    // Must stay declared before the socket lists. Members are destroyed in reverse order, so the
    // lists delete their sockets first; the other way round, the server would delete them as its
    // children and the lists would delete them again.
    QTcpServer server_;
    bool silent_ = false;
    std::vector<std::unique_ptr<QTcpSocket>> links_, mute_;
};

TEST(SessionWaits, ReconnectingToAServerThatNeverAnswersLeavesTheWindowRunning) {
    TestDatabase database;
    // A login of the test's own, since the password file names the server's
    // port and the workstation goes through the proxy's.
    const QString role = QStringLiteral("kalvo_proxy_") + database.name().mid(2, 8).toLower();
    // Thirty-two hexadecimal digits, with no quote or colon that would need escaping in the SQL
    // text or in the password file.
    const QString password = QUuid::createUuid().toString(QUuid::Id128);
    // A role of this name left by a run that ended early would make CREATE ROLE fail.
    database.admin().exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    database.admin().exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password));
    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    {
        // The inner block closes the file, and so writes it out, before the session needs it.
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password; the stars let the entry match
        // the proxy's port, which is not known yet.
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, password).toUtf8());
        // PostgreSQL's client library ignores a password file that group or others may read.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    Proxy proxy(database.server().port);
    db::ConnectOptions options = database.options();
    options.port = proxy.port();
    options.user = role;
    options.passFile = passFile;
    options.connectTimeoutSeconds = 1;
    {
        db::Session session;
        session.open(options);
        int reconnects = 0;
        QObject::connect(&session, &db::Session::reconnected, [&] { ++reconnects; });
        EXPECT_EQ(session.exec(QStringLiteral("SELECT 1")).toInt(0, 0), 1);

        proxy.goSilent();
        EXPECT_TRUE(waitFor([&] { return session.connectionLost(); }));
        // The first statement after the loss reports it; only the next one, timed below, tries to
        // connect again.
        EXPECT_THROW(session.exec(QStringLiteral("SELECT 1")), db::Error);

        Heartbeat window;
        window.start();
        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(session.exec(QStringLiteral("SELECT 2")), db::Error)
            << "the attempt to connect again gets no answer";
        EXPECT_GE(clock.elapsed(), 900);
        EXPECT_LT(clock.elapsed(), 4000) << "the attempt ends at the connect time-out";
        EXPECT_LT(window.longestGap(), Longest_Still_Ms);
        EXPECT_EQ(reconnects, 0);

        proxy.speak();
        clock.restart();
        // The proxy would now carry a connection, yet the statement is refused without a new
        // attempt, because the last one failed a moment ago.
        EXPECT_THROW(session.exec(QStringLiteral("SELECT 3")), db::Error)
            << "too soon after the last attempt";
        EXPECT_LT(clock.elapsed(), 1000);
        // Retries until the pause between attempts is over. The statement runs once more after its
        // first success, on the same connection, so the count of reconnections stays at 1.
        EXPECT_TRUE(waitFor(
            [&] {
                try {
                    return session.exec(QStringLiteral("SELECT 4")).toInt(0, 0) == 4;
                } catch (const db::Error&) {
                    return false;
                }
            },
            15000))
            << "the server is back";
        EXPECT_EQ(reconnects, 1);
    }
    database.admin().exec(QStringLiteral("DROP ROLE %1").arg(role));
}

// The waits nest on one stack. The outer statement sleeps 800 ms; at 100 ms a timer inside its
// wait starts the inner one, and at 150 ms a timer inside that wait starts the short one, which
// gives up at about 350 ms. The outer answer arrives first of the rest, but its caller can return
// only after the inner call has.
TEST(SessionWaits, StatementsFromATimerDuringAWaitQueueAndEachGetsItsOwnResult) {
    TestDatabase database;
    db::Session& session = database.admin();
    QStringList order;
    int inner = 0, timedOutInner = 0;
    QTimer::singleShot(100, [&] {
        // Runs inside the outer statement's wait.
        inner = session.exec(QStringLiteral("SELECT 2 AS v")).toInt(0, 0);
        order << QStringLiteral("inner");
    });
    QTimer::singleShot(150, [&] {
        try {
            session.exec(QStringLiteral("SELECT 3"), {}, 200);
        } catch (const db::Error& e) {
            if (e.timedOut()) ++timedOutInner;
        }
        order << QStringLiteral("short");
    });
    std::unique_ptr<db::AsyncQuery> async;
    int asyncValue = 0;
    QTimer::singleShot(200, [&] {
        // The caller owns the returned query. The outer statement still occupies the connection,
        // so the handler is connected before a result can arrive.
        async.reset(session.execAsync(QStringLiteral("SELECT 4")));
        QObject::connect(async.get(), &db::AsyncQuery::succeeded,
                         [&](const db::Result& r) { asyncValue = r.toInt(0, 0); });
    });
    const db::Result outer = session.exec(QStringLiteral("SELECT pg_sleep(0.8), 1 AS v"));
    order << QStringLiteral("outer");
    EXPECT_EQ(outer.toInt(0, QStringLiteral("v")), 1) << "the outer result is kept for it";
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(timedOutInner, 1) << "a statement's limit counts its time in the queue";
    EXPECT_EQ(order, (QStringList{QStringLiteral("short"), QStringLiteral("inner"),
                                  QStringLiteral("outer")}))
        << "waits end innermost first";
    ASSERT_TRUE(async);
    EXPECT_TRUE(waitFor([&] { return async->isDone(); }));
    EXPECT_EQ(asyncValue, 4);
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 6")).toInt(0, 0), 6);
}

TEST(SessionWaits, AStatementBehindALiveReadStuckOnALockWaitsWithoutFreezing) {
    TestDatabase database;
    std::unique_ptr<db::Session> locker = database.connect();
    locker->begin();
    // This mode conflicts even with a plain SELECT. The lock is held until the transaction ends,
    // which is why begin() comes first and rollback() sets the read free.
    locker->exec(QStringLiteral("LOCK TABLE TelephoneCalls IN ACCESS EXCLUSIVE MODE"));
    std::unique_ptr<db::Session> workstation = database.connect();
    std::unique_ptr<db::AsyncQuery> liveRead(
        workstation->execAsync(QStringLiteral("SELECT count(*) FROM TelephoneCalls")));

    Heartbeat window;
    window.start();
    QElapsedTimer clock;
    clock.start();
    try {
        // Needs no lock itself, but shares its connection with the blocked read and so cannot
        // start before the read ends.
        workstation->exec(QStringLiteral("SELECT 1"), {}, 800);
        ADD_FAILURE() << "ran past the locked read";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.timedOut()) << e.message().toStdString();
    }
    EXPECT_GE(clock.elapsed(), 750);
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_LT(window.longestGap(), Longest_Still_Ms);
    // The time-out must end only the statement it belongs to, not the one ahead of it in the
    // queue.
    EXPECT_FALSE(liveRead->isDone()) << "the read still waits for the lock";

    locker->rollback();
    EXPECT_TRUE(waitFor([&] { return liveRead->isDone(); }));
    ASSERT_TRUE(liveRead->result());
    EXPECT_EQ(liveRead->result()->toInt(0, 0), 0);
    EXPECT_EQ(workstation->exec(QStringLiteral("SELECT 2")).toInt(0, 0), 2);
}

TEST(SessionWaits, LongWaitsShowTheInstalledBusyIndicator) {
    TestDatabase database;
    db::Session& session = database.admin();
    QList<bool> calls;
    session.setWaitIndicator([&](bool waiting) { calls << waiting; });
    session.exec(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(calls.isEmpty()) << "a short statement shows nothing";
    session.exec(QStringLiteral("SELECT pg_sleep(0.6)"));
    // One call when the indicator goes on and one when it goes off, with no repeats in between.
    EXPECT_EQ(calls, (QList<bool>{true, false}));
}

// The server's zone is far from the workstation's; times the server fills in
// must still read as workstation local time.
class SessionTimeZone : public ::testing::Test {
protected:
    // The database setting applies only to sessions that begin later, so the tests open their own
    // after this. qgetenv() gives an empty value for an unset variable too, hence the separate
    // flag.
    void SetUp() override {
        savedTz_ = qgetenv("TZ");
        hadTz_ = qEnvironmentVariableIsSet("TZ");
        database.admin().exec(
            QStringLiteral("ALTER DATABASE %1 SET timezone = 'Pacific/Kiritimati'")
                .arg(database.admin().quoteIdentifier(database.name())));
    }
    void TearDown() override {
        if (hadTz_)
            qputenv("TZ", savedTz_);
        else
            qunsetenv("TZ");
        tzset();
    }
    // Call before opening a session, which takes over the zone when it connects. tzset() makes the
    // C library read the changed variable.
    void workstationZone(const char* tz) {
        qputenv("TZ", tz);
        tzset();
    }

    TestDatabase database;

private:
    QByteArray savedTz_;
    bool hadTz_ = false;
};

TEST_F(SessionTimeZone, ServerFilledTimesAreWorkstationLocalTime) {
    struct Case {
        const char* tz;
        const char* what;
        const char* sessionZone;
    };
    // In the last text, the part in angle brackets is the zone's display name; the offset after it
    // follows the POSIX rule, positive to the west, so 5:45 east is written -05:45.
    const Case cases[] = {
        {"America/Adak", "a zone the server knows by name", "America/Adak"},
        // A zone file the server cannot name: the session takes the offset
        // (5:45 east), which the server shows in its own sign convention.
        {":/usr/share/zoneinfo/Asia/Kathmandu", "a zone by file, sent as its offset",
         "<+05:45>-05:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        workstationZone(c.tz);
        const QDateTime before = QDateTime::currentDateTime();
        // The server's zone is 14 hours ahead of UTC. Kathmandu is 5:45 ahead, a difference of
        // 8.25 hours. Adak is 10 hours behind in winter, exactly 24 hours away: the time of day is
        // then the same and only the date tells them apart.
        ASSERT_GT(qAbs(before.offsetFromUtc() - 14 * 3600), 6 * 3600)
            << "the workstation's zone must be far from the server's";

        db::Session session;
        session.open(database.workstationOptions());
        // reset_val is what RESET would return to, so it shows the database's default even though
        // the session has set a zone of its own.
        EXPECT_EQ(
            session
                .exec(QStringLiteral("SELECT reset_val FROM pg_settings WHERE name = 'TimeZone'"))
                .text(0, 0),
            QStringLiteral("Pacific/Kiritimati"))
            << "the server's own default is the far zone";
        EXPECT_EQ(session.exec(QStringLiteral("SELECT current_setting('TimeZone')")).text(0, 0),
                  QString::fromLatin1(c.sessionZone));
        // The zone's text doubles as the Source value, so each case finds its own row again.
        session.exec(QStringLiteral("SELECT Exceptions_Write($1, '', '')"),
                     {QString::fromLatin1(c.tz)});
        const QDateTime stored =
            session
                .exec(QStringLiteral("SELECT CreatedDateTime FROM Exceptions WHERE Source = $1"),
                      {QString::fromLatin1(c.tz)})
                .toDateTime(0, 0);
        const QDateTime after = QDateTime::currentDateTime();
        // Stored to the second; compare as wall-clock readings.
        const QDateTime low(before.date(), QTime(before.time().hour(), before.time().minute(),
                                                 before.time().second()));
        const QDateTime high(after.date(), after.time());
        const QDateTime wall(stored.date(), stored.time());
        EXPECT_LE(low, wall) << stored.toString(Qt::ISODate).toStdString();
        EXPECT_LE(wall, high) << stored.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(SessionTimeZone, ANewConnectionAfterALossTakesTheZoneAgain) {
    workstationZone("America/Adak");
    db::Session session;
    session.open(database.options());
    const int pid = backendPid(session);
    // Sent over the admin's connection; the second argument makes the server wait up to 5 s for
    // the process to be gone.
    database.admin().exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    EXPECT_TRUE(waitFor([&] { return session.connectionLost(); }));
    EXPECT_THROW(session.exec(QStringLiteral("SELECT 1")), db::Error);
    EXPECT_NE(backendPid(session), pid);
    // The zone belongs to the connection, not to the server's memory of the client: unless it is
    // set again, the new connection would start in the database's default zone.
    EXPECT_EQ(session.exec(QStringLiteral("SELECT current_setting('TimeZone')")).text(0, 0),
              QStringLiteral("America/Adak"));
}

}  // namespace
