// A statement's rows read from a server-side cursor a batch at a time, on
// the real server: the same rows, values and exact texts as the whole
// result, at the batch boundaries; read again from the start; a cancelled
// read; and no cursor left on the server after the run or a failure.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>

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

class StreamedCursorTest : public ::testing::Test {
protected:
    testing_support::TestDatabase database;
    std::unique_ptr<db::Session> session = database.connect();
};

TEST_F(StreamedCursorTest, GivesTheWholeResultsRowsAtEveryBatchBoundary) {
    constexpr int Batch = 5;
    for (const int rows : {0, 1, Batch, Batch + 1, 3 * Batch + 2}) {
        SCOPED_TRACE(rows);
        ResultCursor whole(session->exec(Rows, {rows}));
        const Read expected = readAll(whole);
        ASSERT_EQ(expected.values.size(), rows);

        StreamedCursor streamed(*session, Rows + QStringLiteral(";"), {rows},
                                StreamOptions{Batch, 0, {}});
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
        if (rows)
            EXPECT_EQ(kept.text(rows - 1, QStringLiteral("SUM(CallCost)")),
                      QString::number(rows * 1.10, 'f', 2));
        EXPECT_EQ(readAll(streamed).values, expected.values) << "after a copy was kept";
        EXPECT_EQ(openCursors(*session), 1);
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

TEST_F(StreamedCursorTest, ACancelledFetchEndsTheReadAndTheCursorStillCloses) {
    bool cancel = false;
    QElapsedTimer clock;
    {
        StreamedCursor streamed(*session, Rows, {12}, StreamOptions{5, 0, [&] { return cancel; }});
        ASSERT_TRUE(streamed.first());
        for (int i = 1; i < 5; ++i) ASSERT_TRUE(streamed.next());
        // The next batch's read waits behind a long statement of the same
        // session (a timer's, say) while the user presses Cancel.
        std::unique_ptr<db::AsyncQuery> slow(
            session->execAsync(QStringLiteral("SELECT pg_sleep(2)")));
        cancel = true;
        clock.start();
        try {
            streamed.next();
            ADD_FAILURE() << "the read was not stopped";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.cancelled()) << e.message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 1800) << "stopped while waiting, not after";
        EXPECT_FALSE(streamed.next());
        EXPECT_TRUE(streamed.value(0).isNull());
        cancel = false;
    }
    EXPECT_EQ(openCursors(*session), 0);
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
