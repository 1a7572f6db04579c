// Prepared statements against the real test server: the rows of a plain
// statement, one plan for a generic statement without touching the plans of
// other statements, and recovery when the server dropped the statement, the
// connection went, or the table changed under it; failures as a plain
// statement's.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/db/async_query.h"
#include "platform/db/session.h"
#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

class PreparedTest : public ::testing::Test {
protected:
    void SetUp() override {
        admin.exec(QStringLiteral(
            "CREATE TABLE calls (id bigint PRIMARY KEY, t timestamp NOT NULL, ext text, "
            "cost numeric(10,2))"));
        admin.exec(QStringLiteral(
            "INSERT INTO calls SELECT g, timestamp '2026-12-01' + g * interval '17 minutes', "
            "CASE WHEN g % 7 = 0 THEN NULL ELSE 'E' || g % 13 END, g * 0.37 "
            "FROM generate_series(1, 500) g"));
        session.open(database.options());
    }

    // Name, generic plans, custom plans of the statements the session holds
    // for its callers (beside its own generic-plan setting).
    QStringList held() {
        const db::Result r = session.exec(
            QStringLiteral("SELECT name || ' ' || generic_plans || ' ' || custom_plans "
                           "FROM pg_prepared_statements "
                           "WHERE name <> 'kalvo_generic_plan_setting' ORDER BY name"));
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out;
    }

    int backendPid() { return session.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0); }

    TestDatabase database;
    db::Session& admin = database.admin();
    db::Session session;
    const db::PreparedStatement newest{
        QStringLiteral("newest_calls"),
        QStringLiteral("SELECT * FROM calls WHERE t <= $1::timestamp "
                       "AND ($2::text IS NULL OR ext = $2) ORDER BY t DESC, id DESC "
                       "LIMIT $3::bigint")};
};

TEST_F(PreparedTest, RowsAreThoseOfThePlainStatementAndOnePlanServesEveryRun) {
    const db::Params cases[] = {
        {QStringLiteral("2026-12-03 10:00"), QStringLiteral("E5"), 10},
        {QStringLiteral("2026-12-05 00:00"), QVariant(), 25},
        {QStringLiteral("2026-12-01 00:00"), QVariant(), 5},  // no rows
        {QStringLiteral("2027-01-01 00:00"), QStringLiteral("E0"), 1000},
    };
    for (const db::Params& params : cases) {
        const db::Result plain = session.exec(newest.sql, params);
        const db::Result prepared = session.exec(newest, params);
        EXPECT_EQ(Result_Rows(prepared), Result_Rows(plain)) << params[0].toString().toStdString();
    }
    EXPECT_EQ(held(), QStringList{QStringLiteral("newest_calls 4 0")})
        << "prepared once, every run on the one generic plan";
    // The run itself sees the settings of its plan: one generic plan, never
    // compiled, however large the table makes its estimate. They do not stay
    // for the session's other statements.
    const QString settings = QStringLiteral(
        "SELECT current_setting('plan_cache_mode') || ' ' || current_setting('jit') "
        "|| ' ' || $1::text");
    EXPECT_EQ(
        session.exec(db::PreparedStatement(QStringLiteral("settings"), settings), {1}).text(0, 0),
        QStringLiteral("force_generic_plan off 1"));
    EXPECT_EQ(session.exec(settings, {2}).text(0, 0), QStringLiteral("auto on 2"));

    // The server's choice: a plan for each run's values at first.
    const db::PreparedStatement chosen(QStringLiteral("chosen"), newest.sql,
                                       db::PreparedStatement::Plan::ServerChoice);
    for (int i = 0; i < 3; ++i) session.exec(chosen, cases[0]);
    EXPECT_EQ(held().value(0), QStringLiteral("chosen 0 3"));
    EXPECT_EQ(session
                  .exec(db::PreparedStatement(QStringLiteral("chosen_settings"), settings,
                                              db::PreparedStatement::Plan::ServerChoice),
                        {3})
                  .text(0, 0),
              QStringLiteral("auto on 3"));

    // Inside a transaction the setting would outlast the run: the server chooses.
    {
        db::Transaction tx(session);
        EXPECT_EQ(Result_Rows(session.exec(newest, cases[1])),
                  Result_Rows(session.exec(newest.sql, cases[1])));
        EXPECT_EQ(
            session.exec(QStringLiteral("SELECT current_setting('plan_cache_mode')")).text(0, 0),
            QStringLiteral("auto"));
        tx.commit();
    }
    EXPECT_EQ(held().value(2), QStringLiteral("newest_calls 4 1"));

    // One name stands for one text.
    EXPECT_THROW(session.exec(db::PreparedStatement(newest.name, QStringLiteral("SELECT 1"))),
                 db::Error);
    EXPECT_EQ(session.exec(newest, cases[0]).rows(), 10);
}

TEST_F(PreparedTest, PreparedAgainWhenTheServerNoLongerHoldsIt) {
    const db::Params params{QStringLiteral("2026-12-04 00:00"), QVariant(), 7};
    const QStringList expected = Result_Rows(session.exec(newest.sql, params));
    ASSERT_EQ(expected.size(), 8);
    ASSERT_EQ(Result_Rows(session.exec(newest, params)), expected);

    struct Case {
        const char* what;
        std::function<void()> drop;
    };
    const Case cases[] = {
        {"DEALLOCATE ALL", [&] { session.exec(QStringLiteral("DEALLOCATE ALL")); }},
        {"DISCARD ALL", [&] { session.exec(QStringLiteral("DISCARD ALL")); }},
        {"DEALLOCATE of the one", [&] { session.exec(QStringLiteral("DEALLOCATE newest_calls")); }},
        {"DEALLOCATE of the plan setting",
         [&] { session.exec(QStringLiteral("DEALLOCATE kalvo_generic_plan_setting")); }},
    };
    const QString settingsSql = QStringLiteral(
        "SELECT current_setting('plan_cache_mode') || ' ' || current_setting('jit') || ' ' || "
        "$1::text");
    const db::PreparedStatement settings(QStringLiteral("settings_now"), settingsSql);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.drop();
        EXPECT_EQ(Result_Rows(session.exec(newest, params)), expected);
        ASSERT_EQ(held().size(), 1);
        EXPECT_TRUE(held()[0].endsWith(QStringLiteral(" 0"))) << "no custom plan";
        EXPECT_EQ(Result_Rows(session.exec(newest, params)), expected);
        // The run's settings hold however the setting's statement was lost.
        EXPECT_EQ(session.exec(settings, {7}).text(0, 0),
                  QStringLiteral("force_generic_plan off 7"));
        session.exec(QStringLiteral("DEALLOCATE settings_now"));
    }

    // A statement under the name that the session did not make: replaced.
    session.exec(QStringLiteral("PREPARE oldest_calls AS SELECT 1"));
    const db::PreparedStatement oldest(QStringLiteral("oldest_calls"),
                                       QStringLiteral("SELECT id FROM calls ORDER BY t LIMIT $1"));
    EXPECT_EQ(session.exec(oldest, {2}).rows(), 2);
    session.exec(QStringLiteral("DEALLOCATE oldest_calls"));

    // Inside a transaction the failure has ended it: the caller is told, and
    // the next run prepares afresh.
    session.exec(QStringLiteral("DEALLOCATE ALL"));
    {
        db::Transaction tx(session);
        try {
            session.exec(newest, params);
            ADD_FAILURE() << "ran in a transaction the failure ended";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("26000")) << e.what();
        }
    }
    EXPECT_EQ(Result_Rows(session.exec(newest, params)), expected);

    // A connection made again holds nothing: prepared there at its first run.
    int reconnects = 0;
    QObject::connect(&session, &db::Session::reconnected, [&] { ++reconnects; });
    const int pid = backendPid();
    admin.exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    for (int i = 0; i < 250 && !session.connectionLost(); ++i) QTest::qWait(20);
    ASSERT_TRUE(session.connectionLost());
    EXPECT_THROW(session.exec(newest, params), db::Error)
        << "the statement that meets the loss learns of it, as a plain one does";
    EXPECT_EQ(Result_Rows(session.exec(newest, params)), expected);
    EXPECT_EQ(reconnects, 1);
    EXPECT_NE(backendPid(), pid);
    EXPECT_EQ(held(), QStringList{QStringLiteral("newest_calls 1 0")});
}

TEST_F(PreparedTest, ATableChangedUnderTheStatementGivesItsNewColumns) {
    const db::PreparedStatement all(QStringLiteral("all_of_one"),
                                    QStringLiteral("SELECT * FROM calls WHERE id = $1::bigint"));
    ASSERT_EQ(session.exec(all, {3}).columns(), 4);

    // Another workstation changes the table: the statement's result columns
    // change, which the server refuses for a prepared statement as it stands.
    admin.exec(QStringLiteral("ALTER TABLE calls ADD COLUMN note text DEFAULT 'n'"));
    db::Result r = session.exec(all, {3});
    EXPECT_EQ(r.columnNames(),
              (QStringList{QStringLiteral("id"), QStringLiteral("t"), QStringLiteral("ext"),
                           QStringLiteral("cost"), QStringLiteral("note")}));
    EXPECT_EQ(r.text(0, QStringLiteral("note")), QStringLiteral("n"));

    admin.exec(QStringLiteral("ALTER TABLE calls DROP COLUMN ext"));
    r = session.exec(all, {3});
    EXPECT_EQ(r.columns(), 4);
    EXPECT_EQ(r.column(QStringLiteral("ext")), -1);

    // The same through the asynchronous path, after a change of type.
    admin.exec(QStringLiteral("ALTER TABLE calls ALTER COLUMN cost TYPE text"));
    std::unique_ptr<db::AsyncQuery> q(session.execAsync(all, {4}));
    for (int i = 0; i < 500 && !q->isDone(); ++i) QTest::qWait(10);
    ASSERT_TRUE(q->result()) << (q->error() ? q->error()->what() : "not done");
    EXPECT_EQ(q->result()->text(0, QStringLiteral("cost")), QStringLiteral("1.48"));
    EXPECT_EQ(held(), QStringList{QStringLiteral("all_of_one 1 0")})
        << "prepared anew after the change, once";

    // A table gone is the plain statement's failure; back again, it runs.
    admin.exec(QStringLiteral("ALTER TABLE calls RENAME TO calls_gone"));
    try {
        session.exec(all, {3});
        ADD_FAILURE() << "ran on a table that is gone";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("42P01")) << e.what();
    }
    admin.exec(QStringLiteral("ALTER TABLE calls_gone RENAME TO calls"));
    EXPECT_EQ(session.exec(all, {3}).rows(), 1);
}

TEST_F(PreparedTest, FailuresAreThoseOfThePlainStatement) {
    struct Case {
        const char* what;
        QString sql;
        db::Params params;
    };
    const Case cases[] = {
        {"syntax", QStringLiteral("SELEC id FROM calls WHERE id = $1::bigint"), {1}},
        {"no such table", QStringLiteral("SELECT * FROM no_such_calls WHERE id = $1::bigint"), {1}},
        {"no such column", QStringLiteral("SELECT nonesuch FROM calls WHERE id = $1::bigint"), {1}},
        {"a parameter that is no number",
         QStringLiteral("SELECT * FROM calls WHERE id = $1::bigint"),
         {QStringLiteral("12x")}},
        {"at run time", QStringLiteral("SELECT 1 / (id - $1::bigint) FROM calls"), {250}},
        {"a broken rule",
         QStringLiteral("INSERT INTO calls (id, t) VALUES ($1::bigint, now())"),
         {3}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const db::PreparedStatement statement(QStringLiteral("failing_%1").arg(++n), c.sql);
        std::optional<db::Error> plain, prepared;
        try {
            session.exec(c.sql, c.params);
        } catch (const db::Error& e) {
            plain = e;
        }
        // Through the asynchronous path, as the live grids run them.
        std::unique_ptr<db::AsyncQuery> q(session.execAsync(statement, c.params));
        bool failedSignal = false;
        QObject::connect(q.get(), &db::AsyncQuery::failed, [&] { failedSignal = true; });
        for (int i = 0; i < 500 && !q->isDone(); ++i) QTest::qWait(10);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(q->error());
        prepared = *q->error();
        EXPECT_TRUE(failedSignal);
        EXPECT_EQ(prepared->sqlState(), plain->sqlState());
        EXPECT_EQ(prepared->message(), plain->message());
        EXPECT_FALSE(prepared->cancelled());
        EXPECT_EQ(session.exec(QStringLiteral("SELECT 7")).toInt(0, 0), 7);
    }

    // A statement that failed to prepare is prepared once it can be.
    const db::PreparedStatement later(QStringLiteral("later"),
                                      QStringLiteral("SELECT v FROM made_later WHERE v = $1::int"));
    EXPECT_THROW(session.exec(later, {1}), db::Error);
    admin.exec(QStringLiteral("CREATE TABLE made_later AS SELECT 1 AS v"));
    EXPECT_EQ(session.exec(later, {1}).toInt(0, 0), 1);

    // A run out of time is stopped as a plain one is, and the session goes on.
    const db::PreparedStatement slow(QStringLiteral("slow"),
                                     QStringLiteral("SELECT pg_sleep($1::float8), 5 AS v"));
    try {
        session.exec(slow, {30.0}, 300);
        ADD_FAILURE() << "not stopped";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.timedOut()) << e.what();
        EXPECT_TRUE(e.cancelled());
    }
    EXPECT_EQ(session.exec(slow, {0.0}).toInt(0, QStringLiteral("v")), 5);
}

}  // namespace
