// A statement's rows read from a server-side cursor a batch at a time, on
// the real server, held past its transaction or read inside it: the same
// rows, values and exact texts as the whole result, at the batch boundaries
// (a short first batch, then full ones);
// read again from the start, of one snapshot; the first batch before the
// statement's end; a cancelled, a timed-out and an abandoned read
// of the batch sent for ahead; and no cursor left on the server after the
// run or a failure.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/db/async_query.h"
#include "platform/report/result_cursor.h"
#include "platform/report/streamed_cursor.h"
#include "tests/support/test_database.h"

using namespace report;

namespace {

// Numbers (integer and exact decimal), times, texts and NULLs, in order.
const QString Rows = QStringLiteral(
    "SELECT g AS Line, g * 1.10::numeric(12, 2) AS \"SUM(CallCost)\", "
    "  '2026-12-01 08:00:00'::timestamp + g * interval '61 seconds' AS CallDateTime, "
    "  CASE WHEN g % 3 = 0 THEN NULL ELSE 'Ext ' || g END AS ExtensionName, "
    "  g / 7.0::float8 AS Share "
    "FROM generate_series(1, $1::int) AS g ORDER BY g");

struct Read {
    QStringList fields;
    QList<QVariantList> values;
    QStringList exact;  // "field:text" where the cursor has an exact text
};

Read readAll(DataCursor& c) {
    Read r;
    r.fields = c.fieldNames();
    for (bool more = c.first(); more; more = c.next()) {
        QVariantList row;
        for (int f = 0; f < r.fields.size(); ++f) {
            row << c.value(f);
            QString text;
            if (c.exactText(f, &text)) r.exact << QStringLiteral("%1:%2").arg(f).arg(text);
        }
        r.values << row;
    }
    return r;
}

int openCursors(db::Session& session) {
    return session.exec(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE is_holdable"))
        .toInt(0, 0);
}

StreamOptions options(int batch, bool held, std::function<bool()> cancelled = {}, int first = 0) {
    StreamOptions o{batch, 0, std::move(cancelled), first > 0 ? first : batch};
    o.held = held;
    return o;
}

std::string heldName(bool held) {
    return held ? "held" : "not held";
}

class StreamedCursorTest : public ::testing::Test {
protected:
    testing_support::TestDatabase database;
    std::unique_ptr<db::Session> session = database.connect();
};

TEST_F(StreamedCursorTest, GivesTheWholeResultsRowsAtEveryBatchBoundary) {
    constexpr int Batch = 5;
    struct Case {
        int first;  // the first batch's rows
        int rows;
    };
    const Case cases[] = {
        {Batch, 0}, {Batch, 1}, {Batch, Batch}, {Batch, Batch + 1}, {Batch, 3 * Batch + 2}, {2, 1},
        {2, 2},     {2, 3},     {2, 2 + Batch}, {2, 3 + Batch},     {2, 2 + 3 * Batch}};
    for (const bool held : {true, false})
        for (const auto& [firstRows, rows] : cases) {
            SCOPED_TRACE(QStringLiteral("first %1, rows %2, %3")
                             .arg(firstRows)
                             .arg(rows)
                             .arg(QString::fromStdString(heldName(held)))
                             .toStdString());
            ResultCursor whole(session->exec(Rows, {rows}));
            const Read expected = readAll(whole);
            ASSERT_EQ(expected.values.size(), rows);

            StreamedCursor streamed(*session, Rows + QStringLiteral(";"), {rows},
                                    options(Batch, held, {}, firstRows));
            EXPECT_EQ(streamed.fieldIndex(QStringLiteral("sum(callcost)")), 1);
            EXPECT_EQ(streamed.fieldIndex(QStringLiteral("NoSuchField")), -1);
            const Read first = readAll(streamed);
            EXPECT_EQ(first.fields, expected.fields);
            EXPECT_EQ(first.values, expected.values);
            EXPECT_EQ(first.exact, expected.exact);
            EXPECT_FALSE(streamed.next()) << "past the end stays there";
            // The CSV export reads the rows again after the layout.
            const Read again = readAll(streamed);
            EXPECT_EQ(again.values, expected.values);
            EXPECT_EQ(again.exact, expected.exact);

            const db::Result kept = streamed.readAll();
            EXPECT_EQ(kept.rows(), rows);
            if (rows) {
                EXPECT_EQ(kept.text(rows - 1, QStringLiteral("SUM(CallCost)")),
                          QString::number(rows * 1.10, 'f', 2));
            }
            EXPECT_EQ(readAll(streamed).values, expected.values) << "after a copy was kept";
            EXPECT_EQ(openCursors(*session), held ? 1 : 0);
            // Not held, the cursor's transaction lasts until its close, no longer.
            EXPECT_EQ(session->inTransaction(), !held);
            streamed.close();
            EXPECT_FALSE(session->inTransaction());
            EXPECT_EQ(
                session->exec(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name <> ''"))
                    .toInt(0, 0),
                0);
        }
    EXPECT_EQ(openCursors(*session), 0) << "each cursor closed when it went";
}

TEST_F(StreamedCursorTest, HoldsNoTransactionAndNamesEachCursorApart) {
    StreamedCursor a(*session, Rows, {3});
    StreamedCursor b(*session, Rows, {4});
    EXPECT_NE(a.name(), b.name());
    EXPECT_EQ(session
                  ->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                        "WHERE pid = pg_backend_pid() AND xact_start IS NOT NULL "
                                        "AND state = 'idle in transaction'"))
                  .toInt(0, 0),
              0);
    EXPECT_EQ(readAll(b).values.size(), 4);
    EXPECT_EQ(readAll(a).values.size(), 3);
    a.close();
    EXPECT_FALSE(a.isOpen());
    EXPECT_FALSE(a.first()) << "a closed cursor has no rows";
    EXPECT_EQ(openCursors(*session), 1);
}

TEST_F(StreamedCursorTest, AFailedStatementLeavesNoCursorBehind) {
    // The division fails while the server runs the statement for the cursor.
    EXPECT_THROW(
        StreamedCursor(*session,
                       QStringLiteral("SELECT 1 / (g - 3) FROM generate_series(1, 5) AS g"), {}),
        db::Error);
    EXPECT_THROW(StreamedCursor(*session, QStringLiteral("SELECT * FROM NoSuchTable"), {}),
                 db::Error);
    EXPECT_EQ(openCursors(*session), 0);
    // The session goes on.
    StreamedCursor after(*session, Rows, {2});
    EXPECT_EQ(readAll(after).values.size(), 2);
}

// The first batch comes as soon as its rows exist, before the statement has
// run to its end: a failure further on is met by the read past it, with the
// statement's own error, and leaves the session outside any transaction.
TEST_F(StreamedCursorTest, TheFirstRowsComeBeforeTheStatementEnds) {
    const QString failsLate =
        QStringLiteral("SELECT g, 1 / (g - 800) AS share FROM generate_series(1, 1000) AS g");
    for (const bool held : {true, false}) {
        SCOPED_TRACE(heldName(held));
        StreamedCursor streamed(*session, failsLate, {}, options(400, held, {}, 100));
        int rows = 1;
        ASSERT_TRUE(streamed.first());
        EXPECT_EQ(streamed.value(0).toInt(), 1);
        try {
            while (streamed.next()) ++rows;
            ADD_FAILURE() << "every row was read";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("division by zero")))
                << e.message().toStdString();
        }
        // Not held, the statement runs on only as far as the reads ask (two
        // ahead: the batches of 100 and 400 rows come, the next meets it).
        EXPECT_EQ(rows, held ? 100 : 500) << "the failure comes with the read that meets it";
        EXPECT_FALSE(streamed.next());
        streamed.close();
        EXPECT_FALSE(session->inTransaction());
        EXPECT_EQ(openCursors(*session), 0);
    }
    // A write of the session runs as its own again, not in a read-only block.
    session->exec(QStringLiteral("CREATE TEMP TABLE after_cursor (x int)"));
    EXPECT_EQ(session->exec(QStringLiteral("INSERT INTO after_cursor VALUES (1)")).affectedRows(),
              1);
}

// Rows another session commits after the first batch are not read, by the
// rest of the rows or by a read again from the start (the CSV export after
// the layout): one snapshot for the run.
TEST_F(StreamedCursorTest, EveryReadOfTheRunSeesOneSnapshot) {
    session->exec(
        QStringLiteral("CREATE TABLE snapshot_rows AS SELECT g AS x "
                       "FROM generate_series(1, 10) AS g"));
    const std::unique_ptr<db::Session> other = database.connect();
    const auto count = [&] {
        return other->exec(QStringLiteral("SELECT count(*) FROM snapshot_rows")).toInt(0, 0);
    };
    for (const bool held : {true, false}) {
        SCOPED_TRACE(heldName(held));
        const int before = count();
        StreamedCursor streamed(*session, QStringLiteral("SELECT x FROM snapshot_rows ORDER BY x"),
                                {}, options(3, held, {}, 2));
        other->exec(
            QStringLiteral("INSERT INTO snapshot_rows SELECT g FROM generate_series(1, 10) g"));
        EXPECT_EQ(readAll(streamed).values.size(), before);
        // Nor is a change committed between two reads.
        other->exec(QStringLiteral("DELETE FROM snapshot_rows WHERE x <= 3"));
        EXPECT_EQ(readAll(streamed).values.size(), before);
        EXPECT_EQ(streamed.readAll().rows(), before);
        streamed.close();
        EXPECT_NE(count(), before);
        EXPECT_EQ(session->exec(QStringLiteral("SELECT count(*) FROM snapshot_rows")).toInt(0, 0),
                  count());
    }
}

// Cancel while the server still runs the statement past the first batch
// stops it there; nothing of the cursor or its transaction is left.
TEST_F(StreamedCursorTest, CancelPastTheFirstBatchStopsTheStatement) {
    bool cancel = false;
    const QString slowTail = QStringLiteral(
        "SELECT g, pg_sleep(CASE WHEN g = 300 THEN 5 ELSE 0 END) IS NULL AS slept "
        "FROM generate_series(1, 400) AS g");
    for (const bool held : {true, false}) {
        SCOPED_TRACE(heldName(held));
        StreamedCursor streamed(*session, slowTail, {},
                                options(
                                    200, held, [&] { return cancel; }, 100));
        ASSERT_TRUE(streamed.first());
        cancel = true;
        QElapsedTimer clock;
        clock.start();
        int rows = 1;
        try {
            while (streamed.next()) ++rows;
            ADD_FAILURE() << "every row was read";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
        }
        EXPECT_EQ(rows, 100);
        EXPECT_LT(clock.elapsed(), 4000) << "stopped while waiting, not after";
        cancel = false;
        streamed.close();
        EXPECT_FALSE(session->inTransaction());
        EXPECT_EQ(session->exec(QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name <> ''"))
                      .toInt(0, 0),
                  0);
    }
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(openCursors(*session), 0);
    EXPECT_EQ(session->exec(QStringLiteral("SELECT 9")).toInt(0, 0), 9);
}

// The batch after the current one is read ahead; a statement of the same
// session started meanwhile (a timer's, say) runs before the read after
// that, so this one waits behind it.
class ReadAheadTest : public StreamedCursorTest {
protected:
    static constexpr int Batch = 5;
    // Reads the first batch's rows and starts `slow` on the session.
    std::unique_ptr<db::AsyncQuery> readFirstBatchThenStart(StreamedCursor& streamed,
                                                            const char* slow) {
        EXPECT_TRUE(streamed.first());
        for (int i = 1; i < Batch; ++i) EXPECT_TRUE(streamed.next());
        return std::unique_ptr<db::AsyncQuery>(session->execAsync(QString::fromLatin1(slow)));
    }
    // Reads on until a read fails; the rows read before it.
    static int readUntilFailure(StreamedCursor& streamed, db::Error* failure) {
        int rows = Batch;
        try {
            while (streamed.next()) ++rows;
            ADD_FAILURE() << "every row was read";
        } catch (const db::Error& e) {
            *failure = e;
        }
        return rows;
    }
};

TEST_F(ReadAheadTest, CancelStopsTheReadWhileItWaitsAndTheCursorStillCloses) {
    bool cancel = false;
    {
        StreamedCursor streamed(*session, Rows, {3 * Batch},
                                StreamOptions{Batch, 0, [&] { return cancel; }, Batch});
        const auto slow = readFirstBatchThenStart(streamed, "SELECT pg_sleep(2)");
        cancel = true;  // the user presses Cancel
        QElapsedTimer clock;
        clock.start();
        db::Error failure{QString()};
        // The second batch may already be here; the third waits behind the
        // sleep and is stopped there.
        EXPECT_LE(readUntilFailure(streamed, &failure), 2 * Batch);
        EXPECT_TRUE(failure.cancelled()) << failure.message().toStdString();
        EXPECT_LT(clock.elapsed(), 1800) << "stopped while waiting, not after";
        EXPECT_FALSE(streamed.next());
        EXPECT_TRUE(streamed.value(0).isNull());
        cancel = false;
    }
    EXPECT_EQ(openCursors(*session), 0);
}

TEST_F(ReadAheadTest, AReadAheadThatFailsEndsTheRowsWithItsError) {
    {
        StreamedCursor streamed(*session, Rows, {3 * Batch}, StreamOptions{Batch, 1000, {}, Batch});
        // Longer than the cursor's statements may wait.
        const auto slow = readFirstBatchThenStart(streamed, "SELECT 'slow', pg_sleep(3)");
        db::Error failure{QString()};
        EXPECT_LE(readUntilFailure(streamed, &failure), 2 * Batch);
        EXPECT_TRUE(failure.timedOut()) << failure.message().toStdString();
        EXPECT_FALSE(streamed.next());
        EXPECT_FALSE(streamed.exactText(0, nullptr));
        // The statement it waited behind still gets its own answer.
        EXPECT_EQ(session->wait(*slow).text(0, 0), QStringLiteral("slow"));
    }
    EXPECT_EQ(openCursors(*session), 0);
}

TEST_F(ReadAheadTest, ClosingWithAReadAheadLeavesEveryStatementItsOwnAnswer) {
    {
        // The read of the second batch is on its way as the first arrives.
        StreamedCursor streamed(*session, Rows, {3 * Batch}, StreamOptions{Batch, 0, {}, Batch});
        ASSERT_TRUE(streamed.first());
        streamed.close();
        EXPECT_FALSE(streamed.next());
        EXPECT_EQ(session->exec(QStringLiteral("SELECT 7")).toInt(0, 0), 7);
        EXPECT_EQ(openCursors(*session), 0);
    }
    std::unique_ptr<db::AsyncQuery> slow;
    {
        // The read of the third batch waits behind a slow statement when the
        // cursor goes (a preview closed before its last page).
        StreamedCursor streamed(*session, Rows, {3 * Batch}, StreamOptions{Batch, 0, {}, Batch});
        slow = readFirstBatchThenStart(streamed, "SELECT 'slow', pg_sleep(0.3)");
        ASSERT_TRUE(streamed.next());
        EXPECT_EQ(streamed.value(0).toInt(), Batch + 1) << "the second batch's first line";
    }
    EXPECT_EQ(session->wait(*slow).text(0, 0), QStringLiteral("slow"));
    EXPECT_EQ(session->exec(QStringLiteral("SELECT 8")).toInt(0, 0), 8);
    EXPECT_EQ(openCursors(*session), 0);
    // Read again from the start with the read ahead outstanding: the same rows.
    StreamedCursor streamed(*session, Rows, {3 * Batch}, StreamOptions{Batch, 0, {}, 2});
    for (int i = 0; i < 2 * Batch; ++i) ASSERT_TRUE(i == 0 ? streamed.first() : streamed.next());
    EXPECT_EQ(readAll(streamed).values.size(), 3 * Batch);
}

TEST(StreamedCursorStatements, PlansForTheWholeResultWhereTheStatementGroups) {
    const struct {
        const char* sql;
        bool groups;
    } cases[] = {
        {"SELECT a, b FROM t WHERE a > 1 ORDER BY a, b", false},
        {"WITH w AS (SELECT a FROM t) SELECT a AS \"Grouped\" FROM w ORDER BY a", false},
        {"SELECT Discount, Summary FROM t ORDER BY Counter", false},
        {"SELECT a, COUNT(*) FROM t GROUP BY a", true},
        {"SELECT a FROM t group\n  by a", true},
        {"SELECT DISTINCT a FROM t", true},
        {"SELECT COALESCE(SUM(c), 0) FROM t", true},
        {"WITH w AS (SELECT a, max(b) AS m FROM t GROUP BY a) SELECT * FROM w ORDER BY m", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StreamedCursor::groups(QString::fromUtf8(c.sql)), c.groups) << c.sql;
}

TEST(StreamedCursorStatements, StreamsOnlyWhatACursorCanRead) {
    for (const char* sql : {"SELECT 1", "  select a FROM t", "WITH w AS (SELECT 1) SELECT * FROM w",
                            "(SELECT 1) UNION (SELECT 2)", "VALUES (1)", "\nTABLE t"})
        EXPECT_TRUE(StreamedCursor::canStream(QString::fromUtf8(sql))) << sql;
    for (const char* sql : {"INSERT INTO t SELECT 1", "CREATE TEMP TABLE w AS SELECT 1",
                            "selective()", "DELETE FROM t", ""})
        EXPECT_FALSE(StreamedCursor::canStream(QString::fromUtf8(sql))) << sql;
}

}  // namespace
