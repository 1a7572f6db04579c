// A statement's rows read through COPY, on the real server: every read of
// the cursor sees one snapshot, in a transaction that ends with the cursor;
// the statement's failures, at its start and past its first rows, come with
// their own errors; Cancel stops the copy while its rows come and while it
// waits for them; and the session goes on afterwards.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "platform/report/copy_cursor.h"
#include "tests/support/test_database.h"

using namespace report;

namespace {

int rowsOf(DataCursor& c) {
    int rows = 0;
    for (bool more = c.first(); more; more = c.next()) ++rows;
    return rows;
}

class CopyCursorTest : public ::testing::Test {
protected:
    testing_support::TestDatabase database;
    std::unique_ptr<db::Session> session = database.connect();

    // The session is out of any transaction and answers.
    void expectSessionFree() {
        EXPECT_FALSE(session->inTransaction());
        EXPECT_EQ(session->exec(QStringLiteral("SELECT 9")).toInt(0, 0), 9);
    }
};

// Rows another session commits after the copy started are not read, by the
// copy or by a read again from the start, whole or begun half-way; once the
// cursor closes they are.
TEST_F(CopyCursorTest, EveryReadSeesOneSnapshotUntilTheCursorCloses) {
    session->exec(
        QStringLiteral("CREATE TABLE snapshot_rows AS SELECT g AS x, repeat('x', 200) AS pad "
                       "FROM generate_series(1, 5000) AS g"));
    const std::unique_ptr<db::Session> other = database.connect();
    CopyCursor copied(*session, QStringLiteral("SELECT x, pad FROM snapshot_rows ORDER BY x"));
    EXPECT_EQ(copied.fieldNames(), (QStringList{QStringLiteral("x"), QStringLiteral("pad")}));
    other->exec(
        QStringLiteral("INSERT INTO snapshot_rows SELECT g, '' FROM generate_series(1, 10) g"));
    EXPECT_EQ(rowsOf(copied), 5000);
    other->exec(QStringLiteral("DELETE FROM snapshot_rows WHERE x <= 3"));
    // Half-way through, then from the start again.
    ASSERT_TRUE(copied.first());
    for (int i = 1; i < 2500; ++i) ASSERT_TRUE(copied.next());
    EXPECT_EQ(copied.value(0).toInt(), 2500);
    EXPECT_EQ(rowsOf(copied), 5000);
    EXPECT_FALSE(copied.next()) << "past the end stays there";
    EXPECT_TRUE(session->inTransaction());
    copied.close();
    EXPECT_FALSE(copied.first()) << "a closed cursor has no rows";
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(session->exec(QStringLiteral("SELECT count(*) FROM snapshot_rows")).toInt(0, 0),
              5004);
    // A write of the session runs as its own again, not in a read-only block.
    EXPECT_EQ(
        session->exec(QStringLiteral("INSERT INTO snapshot_rows VALUES (0, '')")).affectedRows(),
        1);
}

// A statement the server refuses fails the constructor; one that fails past
// its first rows fails the read that meets the failure, with the server's
// own message. Neither leaves a transaction behind.
TEST_F(CopyCursorTest, AFailureComesWithTheStatementsOwnError) {
    const struct {
        const char* sql;
        db::Params params;
        const char* message;
    } atStart[] = {
        {"SELECT * FROM NoSuchTable", {}, "NoSuchTable"},
        {"SELECT $1::int + $2::int", {1}, "$2"},
    };
    for (const auto& c : atStart) {
        SCOPED_TRACE(c.sql);
        try {
            CopyCursor copied(*session, QString::fromUtf8(c.sql), c.params);
            ADD_FAILURE() << "no failure";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
        expectSessionFree();
    }
    CopyCursor copied(*session,
                      QStringLiteral("SELECT g, repeat('x', 100) AS pad, 1 / (g - 150000) AS share "
                                     "FROM generate_series(1, 200000) AS g"));
    int rows = 0;
    try {
        for (bool more = copied.first(); more; more = copied.next()) ++rows;
        ADD_FAILURE() << "every row was read";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("division by zero")))
            << e.message().toStdString();
    }
    EXPECT_GT(rows, 0) << "the rows before the failure came first";
    EXPECT_LT(rows, 150000);
    EXPECT_FALSE(copied.next());
    EXPECT_TRUE(copied.value(0).isNull());
    copied.close();
    expectSessionFree();
}

// Cancel stops the copy on the server, while its rows come and while it
// waits for the next ones; the session then goes on.
TEST_F(CopyCursorTest, CancelStopsTheCopy) {
    bool cancel = false;
    const CopyOptions options{0, [&] { return cancel; }};
    const QString slowTail = QStringLiteral(
        "SELECT g, repeat('x', 100) AS pad, "
        "  pg_sleep(CASE WHEN g = 3000 THEN 5 ELSE 0 END) IS NULL AS slept "
        "FROM generate_series(1, 4000) AS g");
    {
        // While the rows come.
        CopyCursor copied(*session, slowTail, {}, options);
        ASSERT_TRUE(copied.first());
        cancel = true;
        QElapsedTimer clock;
        clock.start();
        int rows = 1;
        try {
            while (copied.next()) ++rows;
            ADD_FAILURE() << "every row was read";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
        }
        EXPECT_LT(rows, 3000);
        EXPECT_LT(clock.elapsed(), 4000) << "stopped while waiting, not after";
        EXPECT_FALSE(copied.next());
        cancel = false;
    }
    expectSessionFree();
    {
        // While it waits for its first rows: Cancel pressed meanwhile.
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] { cancel = true; });
        press.start(300);
        QElapsedTimer clock;
        clock.start();
        try {
            CopyCursor copied(*session,
                              QStringLiteral("SELECT pg_sleep(5) IS NULL AS slept, "
                                             "g FROM generate_series(1, 3) AS g"),
                              {}, options);
            ADD_FAILURE() << "the copy was not stopped";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 4000);
        cancel = false;
    }
    expectSessionFree();
}

}  // namespace
