// The session layer against the real test server: values travel unchanged
// as parameters, failures carry the server's words, long statements run
// without blocking and can be stopped, and connection failures say where
// they gave up.

#include <gtest/gtest.h>

#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "platform/db/async_query.h"
#include "platform/db/result_model.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// Drives db::Session against a live PostgreSQL server, mostly through the admin session of a
// TestDatabase that each test builds anew. Tests that lose, hand over or fail a connection open
// further sessions from database.options(), so that the admin session survives to cut them with
// pg_terminate_backend and to look at what is left. The recurring order is to break something,
// expect a db::Error with the right flags or stage, then run a small SELECT to show that the
// session still serves. The SessionConnect tests build their TestDatabase themselves, since they
// are about opening and need no ready session.
class SessionTest : public ::testing::Test {
protected:
    TestDatabase database;
    // A reference into database, so database has to stay declared above it: members are
    // initialised in the order of declaration.
    db::Session& session = database.admin();
};

TEST_F(SessionTest, TextsRoundTripUnchangedAsParameters) {
    const QString long10k = QString(10000, QLatin1Char('x'));
    // The null QString at the end of the list must arrive as an empty text; only the null QVariant
    // inserted after the loop stands for NULL. With five texts, row 4 is therefore the empty text
    // and row 5 the NULL.
    const QStringList texts = {QStringLiteral("O'Brien's \"quoted\" \\ back\\slash"),
                               QStringLiteral("Zürich – naïve – 東京 – emoji 📞"), long10k,
                               QStringLiteral("'); DROP TABLE Exceptions; --"), QString()};
    session.exec(QStringLiteral("CREATE TEMP TABLE t (v text)"));
    for (const QString& t : texts) session.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {t});
    session.exec(QStringLiteral("INSERT INTO t VALUES ($1)"), {QVariant()});
    const db::Result r = session.exec(QStringLiteral("SELECT v FROM t"));
    ASSERT_EQ(r.rows(), texts.size() + 1);
    for (int i = 0; i < texts.size(); ++i) EXPECT_EQ(r.text(i, 0), texts[i]) << i;
    EXPECT_FALSE(r.isNull(texts.size() - 1, 0)) << "an empty text is not NULL";
    EXPECT_TRUE(r.isNull(texts.size(), 0));
    // Counting fails if the table is gone, so this shows that the DROP TABLE text above was stored
    // as data and not run.
    EXPECT_EQ(session.exec(QStringLiteral("SELECT count(*) FROM Exceptions")).toInt(0, 0), 0);
}

TEST_F(SessionTest, TypedValuesAndCaseInsensitiveColumns) {
    const QDateTime when(QDate(2026, 12, 20), QTime(23, 59, 59));
    // The server folds the unquoted aliases to lower case, so CallDateTime comes back as
    // calldatetime and the mixed-case lookups below work only because the result ignores case. The
    // casts fix the types: numeric(12,2) turns 12.5 into the text 12.50, and $6 is used twice from
    // one bound list.
    const db::Result r = session.exec(
        QStringLiteral("SELECT $1::timestamp AS CallDateTime, $2::integer + 1 AS Next, "
                       "$3::numeric(12,2) AS Cost, "
                       "$4::boolean AS Flag, $5::date AS Day, 'x' = ANY($6::text[]) AS InList, "
                       "cardinality($6::text[]) AS Items"),
        {when, 41, 12.5, true, QDate(2026, 1, 31),
         QStringList{QStringLiteral("a,b"), QStringLiteral("x"), QStringLiteral("q\"uote")}});
    EXPECT_EQ(r.toDateTime(0, QStringLiteral("calldatetime")), when);
    EXPECT_EQ(r.toDateTime(0, QStringLiteral("CALLDATETIME")), when);
    EXPECT_EQ(r.toInt(0, QStringLiteral("Next")), 42);
    EXPECT_EQ(r.text(0, QStringLiteral("Cost")), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(r.value(0, QStringLiteral("Cost")).toDouble(), 12.5);
    EXPECT_TRUE(r.toBool(0, QStringLiteral("Flag")));
    EXPECT_EQ(r.toDate(0, r.column(QStringLiteral("Day"))), QDate(2026, 1, 31));
    EXPECT_TRUE(r.toBool(0, QStringLiteral("InList")));
    EXPECT_EQ(r.toInt(0, QStringLiteral("Items")), 3)
        << "array elements with commas and quotes stay whole";
    // Looking up a missing column gives -1, while reading a value by a missing name throws;
    // callers that probe for a column have to use column().
    EXPECT_EQ(r.column(QStringLiteral("nonesuch")), -1);
    EXPECT_THROW(r.text(0, QStringLiteral("nonesuch")), db::Error);
}

// Numbers read from the server's texts: the plain ones straight from their
// bytes, the rest as Qt reads them; a text that is no number gives none.
TEST_F(SessionTest, NumbersReadFromTheServersTexts) {
    struct Case {
        const char* text;  // nullptr: NULL
        std::optional<double> number;
    };
    // The blanks around 7 are accepted, but trailing letters spoil the whole text: 12abc gives
    // nothing, not 12. 1e400 is well formed yet beyond the range of a double, and it too counts as
    // no number.
    const Case cases[] = {
        {"17", 17},
        {"-3", -3},
        {"566.75", 566.75},
        {"1e+20", 1e20},
        {"0.1", 0.1},
        {" 7", 7},
        {"7 ", 7},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1e400", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        const db::Result r =
            session.exec(QStringLiteral("SELECT $1::text"),
                         {c.text ? QVariant(QString::fromUtf8(c.text)) : QVariant()});
        const std::optional<double> got = r.number(0, 0);
        EXPECT_EQ(got.has_value(), c.number.has_value()) << (c.text ? c.text : "NULL");
        // A failed EXPECT does not leave the test, so both optionals are checked before they are
        // dereferenced.
        if (got && c.number) {
            EXPECT_DOUBLE_EQ(*got, *c.number) << c.text;
        }
        EXPECT_DOUBLE_EQ(r.toDouble(0, 0, -1), c.number.value_or(-1)) << (c.text ? c.text : "NULL");
    }
    // The server's own numbers, as a chart's sums and counts come.
    const db::Result r = session.exec(
        QStringLiteral("SELECT 566.75::numeric, 'NaN'::float8, 'Infinity'::float8, 3::bigint"));
    EXPECT_DOUBLE_EQ(*r.number(0, 0), 566.75);
    // Qt's parser takes no "NaN" or "Infinity": no number, the fallback.
    EXPECT_FALSE(r.number(0, 1).has_value());
    EXPECT_FALSE(r.number(0, 2).has_value());
    EXPECT_DOUBLE_EQ(r.toDouble(0, 2, -1), -1);
    EXPECT_DOUBLE_EQ(*r.number(0, 3), 3);
}

TEST_F(SessionTest, ServerErrorsCarryMessageAndStateAndSessionGoesOn) {
    try {
        session.exec(QStringLiteral("SELECT * FROM no_such_table"));
        FAIL() << "expected an error";
    } catch (const db::Error& e) {
        // 42P01 is PostgreSQL's state for an undefined table. Callers can go by the state, as the
        // wording of the message may change with the server's language.
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table")))
            << e.message().toStdString();
    }
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 1")).toInt(0, 0), 1);
}

TEST_F(SessionTest, AffectedRowsAndTransactions) {
    session.exec(QStringLiteral("CREATE TEMP TABLE t (v int)"));
    EXPECT_EQ(
        session.exec(QStringLiteral("INSERT INTO t SELECT generate_series(1, 5)")).affectedRows(),
        5);
    {
        // The inner braces matter: the destructor of tx does the rollback, so the count has to be
        // taken after the block to see the five rows back.
        db::Transaction tx(session);
        session.exec(QStringLiteral("DELETE FROM t"));
        // left without commit: rolled back
    }
    EXPECT_EQ(session.exec(QStringLiteral("SELECT count(*) FROM t")).toInt(0, 0), 5);
    {
        db::Transaction tx(session);
        // The table holds 1 to 5, so v > 3 meets 4 and 5 and two rows are affected. They become 40
        // and 50, which makes the sum after the commit 96.
        EXPECT_EQ(session.exec(QStringLiteral("UPDATE t SET v = v * 10 WHERE v > $1::int"), {3})
                      .affectedRows(),
                  2);
        tx.commit();
    }
    EXPECT_EQ(session.exec(QStringLiteral("SELECT sum(v) FROM t")).toInt(0, 0),
              1 + 2 + 3 + 40 + 50);
}

TEST_F(SessionTest, WorkTableNamesAreQuotedIdentifiers) {
    // The name has a hash, a double quote and a semicolon, each of which would break the statement
    // if it were put in bare. quoteIdentifier returns the name with its surrounding quotes, so the
    // statements below add none.
    const QString name = session.quoteIdentifier(QStringLiteral("#4711-EXTOVV\"; DROP"));
    session.exec(QStringLiteral("CREATE TEMP TABLE %1 (v int)").arg(name));
    session.exec(QStringLiteral("INSERT INTO %1 VALUES (7)").arg(name));
    EXPECT_EQ(session.exec(QStringLiteral("SELECT v FROM %1").arg(name)).toInt(0, 0), 7);
    // The catalogue keeps the name without SQL quoting, so the comparison uses the raw text. A
    // match shows that quoting changed only how the name is written, not the name itself.
    EXPECT_EQ(session
                  .exec(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = $1"),
                        {QStringLiteral("#4711-EXTOVV\"; DROP")})
                  .toInt(0, 0),
              1);
}

TEST_F(SessionTest, AsyncStatementKeepsEventLoopRunning) {
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // The ticker lives on the test's own thread and fires only if execWaiting keeps the event loop
    // turning. At 10 ms a tick, the 0.4 second sleep leaves room for about 40 ticks; asking for 10
    // allows for a slow machine.
    ticker.start(10);
    const db::Result r =
        session.execWaiting(QStringLiteral("SELECT pg_sleep(0.4), $1::int AS v"), {5});
    EXPECT_EQ(r.toInt(0, QStringLiteral("v")), 5);
    EXPECT_GE(ticks, 10) << "timers must fire while the statement runs";
    EXPECT_FALSE(session.busy());
}

TEST_F(SessionTest, AsyncStatementCanBeCancelledAndTimesOut) {
    QElapsedTimer clock;
    clock.start();
    try {
        // The callback turns true after about 200 ms and must end the statement. The bound of 10
        // seconds below lies well under the 30 second sleep, so a statement that simply ran to its
        // end would not pass.
        session.execWaiting(QStringLiteral("SELECT pg_sleep(30)"), {}, 0,
                            [&] { return clock.elapsed() > 200; });
        FAIL() << "expected cancellation";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);

    clock.restart();
    try {
        session.execWaiting(QStringLiteral("SELECT pg_sleep(30)"), {}, 300);
        FAIL() << "expected a time-out";
    } catch (const db::Error& e) {
        // A time-out counts as cancelled too, so cancelled() alone does not tell it from a
        // caller's stop; here the words of the message do.
        EXPECT_TRUE(e.cancelled());
        EXPECT_TRUE(e.message().contains(QStringLiteral("too long"))) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 2")).toInt(0, 0), 2)
        << "the session takes the next statement";
}

TEST_F(SessionTest, StatementWaitsForRunningQueryAndAbandonedQueryFreesSession) {
    std::unique_ptr<db::AsyncQuery> first(
        session.execAsync(QStringLiteral("SELECT pg_sleep(0.3), 11 AS v")));
    int delivered = 0;
    // Connecting after the start is early enough, because the rows are delivered only once the
    // session is waited on. Column 0 is the result of pg_sleep, so v is read from column 1.
    QObject::connect(first.get(), &db::AsyncQuery::succeeded,
                     [&](const db::Result& r) { delivered = r.toInt(0, 1); });
    EXPECT_TRUE(session.busy());
    // exec on a busy session first lets the running query finish, and its succeeded signal is
    // emitted inside this call. That is why delivered is already set on the next line.
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 1")).toInt(0, 0), 1) << "waits, then runs";
    EXPECT_EQ(delivered, 11) << "the running query still delivers its rows";
    EXPECT_TRUE(first->isDone());

    db::AsyncQuery* abandoned = session.execAsync(QStringLiteral("SELECT pg_sleep(5)"));
    // The caller owns the query, and deleting it is how it is abandoned. The session has to be
    // free as soon as delete returns, without waiting out the five seconds.
    delete abandoned;
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 3")).toInt(0, 0), 3);

    // Abandoned while the server works on it: the server is told to stop.
    QElapsedTimer clock;
    clock.start();
    abandoned = session.execAsync(QStringLiteral("SELECT pg_sleep(20)"));
    // Gives the statement time to reach the server and start, so that the delete below meets a
    // query at work and not one just handed over.
    QTest::qWait(200);
    delete abandoned;
    EXPECT_FALSE(session.busy());
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 4")).toInt(0, 0), 4);
    EXPECT_LT(clock.elapsed(), 10000) << "the abandoned statement was stopped";
}

TEST_F(SessionTest, LostConnectionIsMadeAgainBeforeTheNextStatement) {
    struct Case {
        const char* what;
        bool whileRunning;
    };
    for (const Case c : {Case{"lost while idle", false}, Case{"lost during a statement", true}}) {
        SCOPED_TRACE(c.what);
        // The connection to be cut is a second one; the fixture's session stays whole, as it has
        // to send the cut.
        db::Session workstation;
        workstation.open(database.options());
        int reconnects = 0;
        QObject::connect(&workstation, &db::Session::reconnected, [&] { ++reconnects; });
        const int pid = workstation.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
        const auto cut = [&] {
            // The second argument makes the server wait up to 5000 ms for the process to end, so
            // when cut returns the process is normally gone.
            session.exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
        };
        if (c.whileRunning) {
            // The cut comes from a timer on this same thread, so it can fire only while the exec
            // below runs the event loop as it waits.
            QTimer::singleShot(200, cut);
            try {
                workstation.exec(QStringLiteral("SELECT pg_sleep(20)"));
                ADD_FAILURE() << "the statement the blip hit fails";
            } catch (const db::Error& e) {
                EXPECT_TRUE(e.outcomeUnknown()) << "sent, and no answer came";
            }
        } else {
            cut();
            // Waits at most 250 times 20 ms, five seconds, and runs the event loop meanwhile,
            // through which the session can notice the loss by itself.
            for (int i = 0; i < 250 && !workstation.connectionLost(); ++i) QTest::qWait(20);
            EXPECT_TRUE(workstation.connectionLost()) << "noticed without a statement";
            try {
                workstation.exec(QStringLiteral("SELECT 1"));
                ADD_FAILURE() << "the next statement learns that the session's state is gone";
            } catch (const db::Error& e) {
                EXPECT_FALSE(e.outcomeUnknown()) << "never sent";
            }
        }
        // The failed statement does not reconnect. The loss is reported once, so that the caller
        // knows temp tables and settings are gone, and the statement after it makes the new
        // connection.
        EXPECT_TRUE(workstation.connectionLost());
        EXPECT_EQ(reconnects, 0);
        EXPECT_EQ(workstation.exec(QStringLiteral("SELECT 2")).toInt(0, 0), 2);
        EXPECT_EQ(reconnects, 1);
        EXPECT_FALSE(workstation.connectionLost());
        EXPECT_NE(workstation.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0), pid);
    }
}

// A write the connection lost under it is not sent again on the new one,
// even as a prepared statement (which is prepared again after a server-side
// loss of the statement).
TEST_F(SessionTest, AWriteInFlightWhenTheConnectionGoesIsNotSentAgain) {
    // An ordinary table, not a temporary one: workstation writes to it and the fixture's session
    // reads it, and a temporary table is seen only by the session that made it.
    session.exec(QStringLiteral("CREATE TABLE lost_writes (n integer)"));
    // pg_sleep in FROM yields one row after its wait, so each run inserts one number, and $2 sets
    // how long the write stays in flight: 0 for at once, 20 for long enough to be cut.
    const db::PreparedStatement write(
        QStringLiteral("lost_write"),
        QStringLiteral("INSERT INTO lost_writes SELECT $1::integer FROM pg_sleep($2::float8)"));
    db::Session workstation;
    workstation.open(database.options());
    // This first run prepares the statement, so the loss below hits a run of a statement the
    // session already knows.
    workstation.exec(write, {1, 0});
    const int pid = workstation.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
    // Ends the write's server process while the write sleeps: it never commits.
    QTimer::singleShot(150, [&] {
        session.exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    });
    try {
        workstation.exec(write, {2, 20});
        ADD_FAILURE() << "the write whose connection went reports success";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.outcomeUnknown()) << e.what();
    }
    workstation.exec(write, {3, 0});
    // Result_Rows puts the column names first, hence the leading n. A 2 in the list would mean
    // that the lost write had been sent again.
    EXPECT_EQ(Result_Rows(session.exec(QStringLiteral("SELECT n FROM lost_writes ORDER BY n"))),
              (QStringList{QStringLiteral("n"), QStringLiteral("1"), QStringLiteral("3")}));
}

// A list of servers: the first that answers and fits is taken; one that
// refuses or never answers costs at most its time limit.
TEST(SessionConnect, AListOfServersTakesTheFirstThatAnswers) {
    TestDatabase database;
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused at once.
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const int deadPort = closedPort.serverPort();
    closedPort.close();
    // Takes connections (the system does) and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const int silentPort = silent.serverPort();
    const int realPort = database.options().port;
    const QString local = QStringLiteral("127.0.0.1");

    struct Case {
        const char* what;
        QList<db::ServerAddress> servers;
        db::ConnectOptions::Target target;
        int expectedPort;  // 0: no connection
        db::Error::Stage stage;
    };
    using T = db::ConnectOptions::Target;
    // An entry with an empty host or port 0 is unusable. If all are, the failure is one of the
    // address; if usable ones were tried in vain, the stage is Other. Rows that expect a
    // connection leave the stage at its default, as it is not compared.
    const Case cases[] = {
        {"a refusing one first", {{local, deadPort}, {local, realPort}}, T::Any, realPort, {}},
        {"a silent one first",
         {{local, silentPort}, {local, realPort}},
         T::ReadWrite,
         realPort,
         {}},
        {"an unusable entry passed over",
         {{QString(), 0}, {local, realPort}},
         T::Any,
         realPort,
         {}},
        {"no standby: the primary", {{local, realPort}}, T::PreferStandby, realPort, {}},
        {"none answers",
         {{local, deadPort}, {local, silentPort}},
         T::Any,
         0,
         db::Error::Stage::Other},
        {"none usable", {{QString(), 1}, {local, 0}}, T::Any, 0, db::Error::Stage::Address},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::ConnectOptions options = database.options();
        // A name that cannot resolve: if the session used host although servers is filled, the
        // cases that should connect would fail.
        options.host = QStringLiteral("not-used.invalid");
        options.servers = c.servers;
        options.target = c.target;
        options.connectTimeoutSeconds = 1;
        db::Session session;
        QElapsedTimer clock;
        clock.start();
        try {
            session.open(options);
            EXPECT_EQ(session.server(), QStringLiteral("127.0.0.1:%1").arg(c.expectedPort));
            EXPECT_EQ(session.exec(QStringLiteral("SELECT 1")).toInt(0, 0), 1);
            EXPECT_NE(c.expectedPort, 0) << "connected";
        } catch (const db::Error& e) {
            EXPECT_EQ(c.expectedPort, 0) << e.what();
            EXPECT_EQ(static_cast<int>(e.stage()), static_cast<int>(c.stage)) << e.what();
        }
        // Each silent server costs its second, not the whole attempt's minute.
        EXPECT_LT(clock.elapsed(), 8000);
    }
}

// A connection made and used on another thread, let go of there and taken
// up here: the same server process, its session state (the time zone) kept,
// and the server list with it, so that a lost connection is made again.
TEST_F(SessionTest, AConnectionMadeOnAnotherThreadIsTakenUpWhole) {
    db::ConnectOptions options = database.options();
    options.applicationName = QStringLiteral("handed over");
    // Declared outside the worker because only the connection crosses threads; the session there
    // is made and destroyed on the worker. The worker just records what it sees, and the checks
    // wait until it has ended.
    db::Connection made;
    int madePid = 0;
    QString madeZone;
    bool busyRefused = false;
    bool closedAfter = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        db::Session there;
        there.open(options);
        madePid = there.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
        madeZone = there.exec(QStringLiteral("SHOW TimeZone")).text(0, 0);
        std::unique_ptr<db::AsyncQuery> running(
            there.execAsync(QStringLiteral("SELECT pg_sleep(0.2)")));
        try {
            there.release();
        } catch (const db::Error&) {
            busyRefused = true;
        }
        // After the refused release the session must still be usable: the running query is waited
        // for, and then the same call succeeds.
        there.wait(*running);
        made = there.release();
        closedAfter = !there.isOpen();
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    ASSERT_TRUE(made);
    EXPECT_TRUE(busyRefused) << "a statement still running is not handed over";
    EXPECT_TRUE(closedAfter);
    EXPECT_FALSE(madeZone.isEmpty());

    db::Session here;
    here.open(std::move(made));
    EXPECT_FALSE(made) << "taken, not copied";
    ASSERT_TRUE(here.isOpen());
    EXPECT_EQ(here.server(), QStringLiteral("%1:%2").arg(options.host).arg(options.port));
    // The options travel with the connection, the application name included. The new session needs
    // them to connect again after the loss further down.
    EXPECT_EQ(here.options(), options);
    EXPECT_EQ(here.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0), madePid);
    EXPECT_EQ(here.exec(QStringLiteral("SHOW TimeZone")).text(0, 0), madeZone);
    EXPECT_EQ(here.exec(QStringLiteral("SELECT $1::int + 1"), {41}).toInt(0, 0), 42);

    session.exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {madePid});
    for (int i = 0; i < 250 && !here.connectionLost(); ++i) QTest::qWait(20);
    // The first statement after the loss throws and the next one reconnects, so this line has to
    // come before the new process number is asked for.
    EXPECT_THROW(here.exec(QStringLiteral("SELECT 1")), db::Error);
    EXPECT_NE(here.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0), madePid)
        << "made again to the same server";
    EXPECT_EQ(here.exec(QStringLiteral("SHOW TimeZone")).text(0, 0), madeZone);

    db::Session empty;
    // An empty connection is accepted without an error and leaves the session closed, while
    // releasing a closed session throws.
    empty.open(db::Connection());
    EXPECT_FALSE(empty.isOpen());
    EXPECT_THROW(empty.release(), db::Error);
}

// A caller that gives up ends the attempt at once, also on a server that
// takes the connection and never answers.
TEST(SessionConnect, AnAttemptGivenUpEndsAtOnce) {
    TestDatabase database;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    db::ConnectOptions options = database.options();
    options.port = silent.serverPort();
    // The limit of 60 seconds is far above the 3 seconds allowed below, so only the callback can
    // end the attempt in time.
    options.connectTimeoutSeconds = 60;
    QElapsedTimer clock;
    clock.start();
    db::Session session;
    try {
        session.open(options, [&] { return clock.elapsed() > 300; });
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.cancelled()) << e.what();
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(session.isOpen());
    // The session serves again afterwards.
    session.open(database.options(), [] { return false; });
    EXPECT_EQ(session.exec(QStringLiteral("SELECT 3")).toInt(0, 0), 3);
}

TEST_F(SessionTest, ResultModelShowsRowsAndCaptions) {
    db::ResultModel model;
    model.setResult(session.exec(
        QStringLiteral("SELECT 'a' AS Name, 12.5::numeric AS Cost UNION ALL SELECT 'b', 3")));
    // One caption for two columns: the second falls back to the server's column name, which is
    // cost in lower case because the alias was not quoted.
    model.setCaptions({QStringLiteral("Name")});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("cost"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("b"));
    // The mask keeps just the AlignRight bit, so a vertical flag in the same value does not
    // disturb the comparison.
    EXPECT_EQ(model.data(model.index(1, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

// Where a failed connection gives up decides the message the workstation shows.
TEST(SessionConnect, FailuresAreToldApartByStage) {
    TestDatabase database;
    QTcpServer closedPort;  // bound, then closed: nothing listens there
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const int deadPort = closedPort.serverPort();
    closedPort.close();

    // Roles belong to the whole server and not to one database, so one left by a run that broke
    // off would make CREATE ROLE fail. For the same reason the role is dropped again at the end.
    database.admin().exec(QStringLiteral("DROP ROLE IF EXISTS kalvo_wrongpw"));
    database.admin().exec(QStringLiteral("CREATE ROLE kalvo_wrongpw LOGIN PASSWORD 'right-one'"));
    QTemporaryDir dir;
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fields are host, port, database, user and password; the stars match whatever address
        // the test server has. The password differs from the role's on purpose.
        f.write(QStringLiteral("*:*:*:kalvo_wrongpw:wrong-one\n").toUtf8());
        // On Unix, libpq ignores a password file that group or others can read, and then the wrong
        // password would not be sent at all.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    struct Case {
        const char* what;
        std::function<void(db::ConnectOptions&)> change;
        db::Error::Stage stage;
    };
    // Each case spoils one thing in a fresh copy of working options, so the stage reported can
    // come only from that change. The wrong password case also needs a server that asks this role
    // for a password.
    const std::vector<Case> cases = {
        {"malformed address", [](auto& o) { o.host = QStringLiteral("300.1.2.3.4!"); },
         db::Error::Stage::Address},
        {"empty address", [](auto& o) { o.host = QString(); }, db::Error::Stage::Address},
        {"nothing listening", [&](auto& o) { o.port = deadPort; }, db::Error::Stage::Transport},
        {"wrong password",
         [&](auto& o) {
             o.user = QStringLiteral("kalvo_wrongpw");
             o.passFile = passFile;
         },
         db::Error::Stage::Authentication},
        {"unknown role", [](auto& o) { o.user = QStringLiteral("nobody_here"); },
         db::Error::Stage::Authentication},
        {"missing database", [](auto& o) { o.database = QStringLiteral("no_such_database"); },
         db::Error::Stage::Database},
    };
    for (const Case& c : cases) {
        db::ConnectOptions options = database.options();
        options.connectTimeoutSeconds = 5;
        c.change(options);
        db::Session session;
        try {
            session.open(options);
            ADD_FAILURE() << c.what << ": connected";
        } catch (const db::Error& e) {
            EXPECT_EQ(static_cast<int>(e.stage()), static_cast<int>(c.stage))
                << c.what << ": " << e.what();
        }
        EXPECT_FALSE(session.isOpen()) << c.what;
    }
    database.admin().exec(QStringLiteral("DROP ROLE kalvo_wrongpw"));
}

}  // namespace
