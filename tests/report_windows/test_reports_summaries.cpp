// The per-day call summaries: the server's triggers keep them equal to a
// GROUP BY of the calls through every kind of write, and the overview
// reports and dashboard reads that use them give the rows of the plain
// statements over the calls for every shape of range.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <functional>

#include "platform/db/async_query.h"

#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Check_List.h"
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
#include "remote_client/startup/Work_Tables.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// A result as comparable text: column names, then one line per row of each
// value's type and text (NULL apart from ''), rows sorted so that rows of
// equal sort keys compare whatever their order.
QStringList Dump(const db::Result& r) {
    QStringList rows;
    for (int i = 0; i < r.rows(); ++i) {
        QStringList cells;
        // The type goes into the text beside the value, so a summary column that comes back as
        // another type than the plain statement's fails even when both print alike.
        for (int c = 0; c < r.columns(); ++c)
            cells << (r.isNull(i, c) ? QStringLiteral("<null>")
                                     : QString::fromLatin1(r.value(i, c).typeName()) +
                                           QLatin1Char(':') + r.text(i, c));
        rows << cells.join(QLatin1Char('|'));
    }
    std::sort(rows.begin(), rows.end());
    rows.prepend(r.columnNames().join(QLatin1Char('|')));
    return rows;
}

// Each summary beside a GROUP BY of the calls written out independently:
// the rows of either that the other lacks.
const char* const Summary_Checks[] = {
    "SELECT CallDate, Extension, ExtensionName, DepartmentID, Department_Name, COUNT(*), "
    "COUNT(*) FILTER (WHERE CallType IN ('O', 'OT')), COUNT(*) FILTER (WHERE CallType IN ('I', "
    "'IT')), COUNT(*) FILTER (WHERE CallType = 'U'), SUM(Duration), COALESCE(SUM(Duration) "
    "FILTER (WHERE CallType IN ('O', 'OT')), 0), SUM(CallCost), SUM(CallCost_VAT), "
    "SUM(GREATEST(CallCost, 0)) FROM TelephoneCalls GROUP BY 1, 2, 3, 4, 5",
    "SELECT CallDate, TrunkNumber, TrunkName, COUNT(*), COUNT(*) FILTER (WHERE CallType IN "
    "('O', 'OT')), COUNT(*) FILTER (WHERE CallType IN ('I', 'IT')), COUNT(*) FILTER (WHERE "
    "CallType = 'U'), COUNT(*) FILTER (WHERE Carrier_Route = 'Local'), COUNT(*) FILTER (WHERE "
    "Carrier_Route = 'National'), COUNT(*) FILTER (WHERE Carrier_Route = 'International'), "
    "COUNT(*) FILTER (WHERE Carrier_Route = 'Mobile'), COUNT(*) FILTER (WHERE Carrier_Route = "
    "'Neotel'), COUNT(*) FILTER (WHERE Carrier_Route = 'VOIP'), SUM(Duration), SUM(CallCost), "
    "SUM(CallCost_VAT), SUM(GREATEST(CallCost, 0)) FROM TelephoneCalls GROUP BY 1, 2, 3",
    "SELECT CallDate, EXTRACT(HOUR FROM CallDateTime)::integer, CallType, TrunkNumber, COUNT(*), "
    "SUM(CallMarker) FROM TelephoneCalls GROUP BY 1, 2, 3, 4",
    "SELECT CallDate, PinCode, PinName, AccountCode, AccountName, COUNT(*), COUNT(*) FILTER "
    "(WHERE CallType IN ('O', 'OT')), SUM(Duration), COALESCE(SUM(Duration) FILTER (WHERE "
    "CallType IN ('O', 'OT')), 0), SUM(CallCost), SUM(CallCost_VAT), SUM(GREATEST(CallCost, 0)) "
    "FROM TelephoneCalls GROUP BY 1, 2, 3, 4, 5",
};
// Entry i belongs to entry i of the checks above. A new summary needs an entry in both arrays at
// the same place, and Summary_Differences has the number four and the special case for index 3
// written out.
const char* const Summary_Tables[] = {"CallSummary_Extension", "CallSummary_Trunk",
                                      "CallSummary_Hour", "CallSummary_Code"};

// "" when every summary equals its GROUP BY, else what differs. The code
// summary's rows are compared without the masks they keep beside the codes.
QString Summary_Differences(db::Session& s) {
    QString out;
    for (int i = 0; i < 4; ++i) {
        const QString sql = QString::fromLatin1(Summary_Checks[i]);
        const QString table = QString::fromLatin1(Summary_Tables[i]);
        // SELECT * compares by position, so the columns of a summary table must stand in the order
        // of its GROUP BY statement. The code summary also holds mask columns that the calls'
        // grouping does not produce, so its columns are named one by one.
        const QString rows =
            i == 3 ? QStringLiteral(
                         "SELECT CallDate, PinCode, PinName, AccountCode, AccountName, "
                         "Calls, OutBound, Duration, Out_Duration, CallCost, "
                         "CallCost_VAT, PositiveCost FROM %1")
                         .arg(table)
                   : QStringLiteral("SELECT * FROM %1").arg(table);
        // EXCEPT is one-sided, so it is run both ways: this one finds stale or wrong summary rows,
        // the next finds rows that were never written. ALL keeps duplicates apart, so a key stored
        // twice is reported. EXCEPT also takes two NULLs as equal, which a join on the keys would
        // not. The limit of five keeps the failure text readable.
        const db::Result extra =
            s.exec(QStringLiteral("%1 EXCEPT ALL (%2) LIMIT 5").arg(rows, sql));
        const db::Result missing =
            s.exec(QStringLiteral("(%2) EXCEPT ALL %1 LIMIT 5").arg(rows, sql));
        for (const QString& line : Dump(extra).mid(1))
            out += table + QStringLiteral(" has ") + line + u'\n';
        for (const QString& line : Dump(missing).mid(1))
            out += table + QStringLiteral(" lacks ") + line + u'\n';
    }
    // The masks kept beside the codes are those of the codes, through every
    // kind of write.
    for (const char* table : {"TelephoneCalls", "CallSummary_Code"}) {
        // A code that is NULL or empty must be its own mask; any other must carry the mask stored
        // for it in the mask tables. IS DISTINCT FROM gives true or false with NULL on either
        // side, whereas <> would give NULL and the row would drop out of the count. The loop
        // checks the calls themselves as well as the code summary.
        const db::Result wrong = s.exec(
            QStringLiteral("SELECT count(*) FROM %1 AS c LEFT JOIN Pin_Masks AS p ON p.Code = "
                           "c.PinCode LEFT JOIN Account_Masks AS a ON a.Code = c.AccountCode "
                           "WHERE c.PinCode_Mask IS DISTINCT FROM CASE WHEN coalesce(c.PinCode, "
                           "'') = '' THEN c.PinCode ELSE p.Mask END OR c.AccountCode_Mask IS "
                           "DISTINCT FROM CASE WHEN coalesce(c.AccountCode, '') = '' THEN "
                           "c.AccountCode ELSE a.Mask END")
                .arg(QString::fromLatin1(table)));
        if (wrong.text(0, 0) != QLatin1String("0"))
            out += QString::fromLatin1(table) + QStringLiteral(" has ") + wrong.text(0, 0) +
                   QStringLiteral(" rows with wrong masks\n");
    }
    return out;
}

// Calls over 14 months, every 1237 s, with keys that repeat, names that are
// NULL or '' beside real ones, the call types the workstation does not know
// and calls at the first and last second of days; then changes and deletes,
// so the summaries have been through every trigger.
const char* const Calls_SQL = R"(
INSERT INTO TelephoneCalls (CallDateTime, CallType, CallMarker, Extension, ExtensionName,
    DepartmentID, Department_Name, TrunkNumber, TrunkName, Carrier_Route, Duration, CallCost,
    CallCost_VAT, PinCode, PinName, AccountCode, AccountName, NumberOut)
SELECT t, (ARRAY['I','IT','O','OT','U','O','I','X','Z','O'])[1 + i % 10], 1 + i % 3 / 2,
    (2001 + i % 13)::text,
    (ARRAY['Ann','Ben',NULL,'','Cy'])[1 + (i / 7) % 5],
    (ARRAY['d1','d2',NULL,'','d3'])[1 + i % 5],
    (ARRAY['Sales','Legal',NULL,''])[1 + i % 4],
    (ARRAY['801','802',NULL,'','803'])[1 + (i / 3) % 5],
    (ARRAY['Line A',NULL,'Line B'])[1 + i % 3],
    (ARRAY['Local','National','International','Mobile','Neotel','VOIP',NULL,''])[1 + (i / 5) % 8],
    (i * 37) % 900, ((i * 7919) % 2500) / 100.0, round(((i * 7919) % 2500) / 100.0 * 1.15, 2),
    (ARRAY['','','1234','5678',NULL])[1 + (i / 11) % 5],
    (ARRAY['','Pin A','Pin B',NULL])[1 + (i / 11) % 4],
    (ARRAY['','77','88',NULL])[1 + (i / 13) % 4],
    (ARRAY['','Acc A',NULL])[1 + (i / 13) % 3],
    '0821' || i
FROM (SELECT i, timestamp '2025-11-01 00:00:00' + i * interval '1237 seconds' AS t
      FROM generate_series(0, 33000) AS i) AS g;
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, TrunkNumber,
    Duration, CallCost, CallCost_VAT)
SELECT d + s, 'O', '2001', 'Ann', '801', 60, 9.99, 11.49
FROM generate_series(timestamp '2025-11-20', timestamp '2026-12-22', interval '1 day') AS d,
     (VALUES (interval '0'), (interval '23:59:59')) AS v(s);
UPDATE TelephoneCalls SET Extension = '2099', CallCost = CallCost + 1 WHERE TelephoneCallID % 17 = 0;
UPDATE TelephoneCalls SET CallDateTime = CallDateTime + interval '1 day' WHERE TelephoneCallID % 19 = 0;
DELETE FROM TelephoneCalls WHERE TelephoneCallID % 23 = 0;
UPDATE TelephoneCalls SET PinCode = 'N' || TelephoneCallID % 7, AccountCode = NULL
WHERE TelephoneCallID % 29 = 0;
UPDATE TelephoneCalls SET CallCost = -CallCost - 0.5 WHERE TelephoneCallID % 31 = 0;
INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, TrunkNumber, CallCost)
VALUES ('2026-02-03 10:00:00', 'O', '2001', '801', -4.75), ('2026-02-03 11:00:00', 'O', '2001', '801', 0);
)";

class SummariesTest : public ::testing::Test {
protected:
    void SetUp() override { f.connect(); }
    // This session is the one that writes calls and changes triggers. The reports and dashboards
    // are read through f.context.session(), the client's own connection.
    db::Session& admin() { return f.database.admin(); }
    ClientFixture f;
};

TEST_F(SummariesTest, EveryKindOfWriteKeepsThemEqualToTheCalls) {
    db::Session& a = admin();
    // Multi-row inserts, single-row inserts, changes and deletes.
    a.execScript(QString::fromLatin1(Calls_SQL));
    EXPECT_EQ(Summary_Differences(a), QString());
    // Guards the comparison above: two empty sets would be equal too, so the data must have
    // produced a real number of summary rows.
    EXPECT_GT(a.exec(QStringLiteral("SELECT count(*) FROM CallSummary_Hour")).toInt(0, 0), 1000);

    // Twenty separate statements, from 10:00 to 10:19 of one day, all add to the same keys; the
    // first creates the rows and the others have to find and raise them.
    for (int i = 0; i < 20; ++i)
        a.exec(QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                              "CallCost) VALUES ($1::timestamp, 'U', '3001', 0.5)"),
               {QStringLiteral("2026-12-21 10:%1:00").arg(i, 2, 10, QLatin1Char('0'))});
    // Changes of the keys, the cost, the day and of no summed column at all.
    a.exec(
        QStringLiteral("UPDATE TelephoneCalls SET TrunkNumber = NULL, PinName = 'x' "
                       "WHERE TelephoneCallID % 29 = 0"));
    // Moving a call three hours back takes some calls over midnight, so their amounts have to
    // leave one day's rows and enter another's, under a new type as well.
    a.exec(
        QStringLiteral("UPDATE TelephoneCalls SET CallDateTime = CallDateTime - interval "
                       "'3 hours', CallType = 'I' WHERE TelephoneCallID % 31 = 0"));
    // Touches every call without changing anything that is summed, so no summary may move.
    a.exec(QStringLiteral("UPDATE TelephoneCalls SET Show_Duration = 'x'"));
    // A row moved to another key and back in one transaction nets to nothing.
    a.execScript(QStringLiteral(
        "BEGIN; UPDATE TelephoneCalls SET Extension = 'tmp' WHERE Extension = '3001'; "
        "UPDATE TelephoneCalls SET Extension = '3001' WHERE Extension = 'tmp'; COMMIT;"));
    EXPECT_EQ(Summary_Differences(a), QString());

    // A key whose last call goes leaves no row behind, not a row of zeros.
    a.exec(QStringLiteral("DELETE FROM TelephoneCalls WHERE Extension = '3001'"));
    EXPECT_EQ(a.exec(QStringLiteral("SELECT count(*) FROM CallSummary_Extension WHERE "
                                    "Extension = '3001'"))
                  .toInt(0, 0),
              0);
    // The two counts are sorted in descending order and the larger one is read, so 0 here means
    // neither table holds a row of zero or fewer calls.
    EXPECT_EQ(
        a.exec(QStringLiteral("SELECT count(*) FROM CallSummary_Extension WHERE Calls <= 0 "
                              "UNION ALL SELECT count(*) FROM CallSummary_Hour WHERE Calls <= "
                              "0 ORDER BY 1 DESC LIMIT 1"))
            .toInt(0, 0),
        0);
    // One statement removes all the calls of 2025, over many days and keys at once.
    a.exec(QStringLiteral("DELETE FROM TelephoneCalls WHERE CallDate < '2026-01-01'"));
    EXPECT_EQ(Summary_Differences(a), QString());

    // Rebuilding a range (after a month's calls went without the triggers)
    // gives the same rows again.
    a.execScript(QStringLiteral(
        "ALTER TABLE TelephoneCalls DISABLE TRIGGER TelephoneCalls_Summaries_Delete; "
        "DELETE FROM TelephoneCalls WHERE CallDate BETWEEN '2026-03-01' AND '2026-03-31'; "
        "ALTER TABLE TelephoneCalls ENABLE TRIGGER TelephoneCalls_Summaries_Delete;"));
    // The check must fail here, with the month's calls deleted while the delete trigger was off.
    // Without this step the equality after the rebuild would prove nothing, as the summaries might
    // never have been out of step.
    EXPECT_NE(Summary_Differences(a), QString());
    // Both dates are included: 1 and 31 March are part of the month deleted above and must be
    // rebuilt with it.
    a.exec(QStringLiteral("SELECT TelephoneCalls_Summaries_Rebuild('2026-03-01', '2026-03-31')"));
    EXPECT_EQ(Summary_Differences(a), QString());

    // TRUNCATE fires no delete triggers in PostgreSQL, so emptying the calls this way reaches the
    // summaries only through handling of its own.
    a.exec(QStringLiteral("TRUNCATE TelephoneCalls"));
    for (const char* table : Summary_Tables)
        EXPECT_EQ(
            a.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(0, 0),
            0)
            << table;
}

// Statements of one call take their own way through the triggers (no
// grouping); each case leaves the summaries equal to the GROUP BY of the
// calls, as the grouped way does. The calls are numbered from 1 by the
// fixture below.
struct One_Call_Case {
    // Shown by SCOPED_TRACE, since the cases run inside one test and a failure would not otherwise
    // say which statement caused it.
    const char* name;
    // May hold several statements parted by semicolons; the summaries are compared once after the
    // last of them.
    const char* sql;
};
// The cases run in this order on the same data and build on each other: the one that moves a key's
// only call away looks for extension 2777, which the second case inserts. In the refund case, call
// 14 starts at 5 * 1.15 = 5.75. Its share of CallCost goes to -2.00, -1.00 and 0.40, while its
// share of PositiveCost goes to 0, 0 and 0.40, so the two sums have to be changed by different
// amounts.
const One_Call_Case One_Call_Cases[] = {
    {"insert to a day and keys that have rows",
     "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, TrunkNumber, "
     "Duration, CallCost, CallCost_VAT) VALUES ('2026-03-02 09:15:00', 'O', '2001', 'Ann', "
     "'801', 30, 1.25, 1.44)"},
    {"insert to new keys, NULL beside ''",
     "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, TrunkNumber, "
     "TrunkName, PinCode, PinName, Carrier_Route, Duration, CallCost) VALUES ('2026-03-09 "
     "23:59:59', 'I', '2777', NULL, NULL, '', '4321', NULL, 'Mobile', 5, 0.10)"},
    {"update of the cost alone",
     "UPDATE TelephoneCalls SET CallCost = CallCost + 2.35, CallCost_VAT = CallCost_VAT + 2.70 "
     "WHERE TelephoneCallID = 7"},
    {"insert of a refund",
     "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
     "TrunkNumber, CallCost) VALUES ('2026-03-02 09:20:00', 'O', '2001', '801', -3.10)"},
    {"update of the cost to a refund and back above zero",
     "UPDATE TelephoneCalls SET CallCost = -2.00 WHERE TelephoneCallID = 14; "
     "UPDATE TelephoneCalls SET CallCost = -1.00 WHERE TelephoneCallID = 14; "
     "UPDATE TelephoneCalls SET CallCost = 0.40 WHERE TelephoneCallID = 14"},
    {"update of the route and the duration",
     "UPDATE TelephoneCalls SET Carrier_Route = 'VOIP', Duration = Duration + 61 WHERE "
     "TelephoneCallID = 8"},
    {"update of nothing summed",
     "UPDATE TelephoneCalls SET Show_Duration = '9:99', NumberOut = '0' WHERE TelephoneCallID = 9"},
    {"update of the extension, trunk and codes",
     "UPDATE TelephoneCalls SET Extension = '2002', ExtensionName = NULL, TrunkNumber = '802', "
     "AccountCode = '77', AccountName = 'Acc A' WHERE TelephoneCallID = 10"},
    {"update of the type and the hour",
     "UPDATE TelephoneCalls SET CallType = 'U', CallDateTime = CallDateTime + interval '1 hour' "
     "WHERE TelephoneCallID = 11"},
    {"update to another month",
     "UPDATE TelephoneCalls SET CallDateTime = CallDateTime + interval '40 days' WHERE "
     "TelephoneCallID = 12"},
    {"update moving a key's only call away (its rows go)",
     "UPDATE TelephoneCalls SET Extension = '2001', ExtensionName = 'Ann', TrunkNumber = '801', "
     "TrunkName = NULL, PinCode = '', PinName = '', Carrier_Route = '' WHERE Extension = '2777'"},
    {"delete of a call whose keys keep others",
     "DELETE FROM TelephoneCalls WHERE TelephoneCallID = 13"},
    {"delete of a day's last call (its rows go)",
     "DELETE FROM TelephoneCalls WHERE CallDateTime = '2026-05-20 10:00:00'"},
    {"statements that change no call",
     "UPDATE TelephoneCalls SET CallCost = 1 WHERE TelephoneCallID = -1; DELETE FROM "
     "TelephoneCalls WHERE TelephoneCallID = -1; INSERT INTO TelephoneCalls (CallDateTime) "
     "SELECT '2026-01-01' WHERE false"},
};

TEST_F(SummariesTest, OneCallStatementsSumAsTheGroupedOnes) {
    db::Session& a = admin();
    // Forty calls 7 hours 13 minutes apart give about three a day over twelve days, with few
    // enough keys that most statements below hit rows shared with other calls. Calls 41 and 42 are
    // each the only call of their day and share extension 2009: deleting 41 must remove that day's
    // rows and leave the next day's alone.
    a.execScript(QStringLiteral(
        "INSERT INTO TelephoneCalls (TelephoneCallID, CallDateTime, CallType, CallMarker, "
        "Extension, ExtensionName, DepartmentID, Department_Name, TrunkNumber, TrunkName, "
        "Carrier_Route, Duration, CallCost, CallCost_VAT, PinCode, PinName, AccountCode, "
        "AccountName) "
        "SELECT i, timestamp '2026-03-01 08:00' + i * interval '7 hours 13 minutes', "
        "(ARRAY['O','I','U','OT','IT'])[1 + i % 5], 1 + i % 2, (2001 + i % 3)::text, "
        "(ARRAY['Ann', NULL, ''])[1 + i % 3], 'd' || i % 2, 'Sales', (801 + i % 2)::text, "
        "(ARRAY['Line A', NULL])[1 + i % 2], (ARRAY['Local','National','Mobile',''])[1 + i % 4], "
        "i * 17 % 300, (i % 9) * 1.15, (i % 9) * 1.32, (ARRAY['','1234'])[1 + i % 2], '', "
        "(ARRAY['','77',NULL])[1 + i % 3], '' FROM generate_series(1, 40) AS i; "
        "INSERT INTO TelephoneCalls (TelephoneCallID, CallDateTime, CallType, Extension) "
        "VALUES (41, '2026-05-20 10:00:00', 'O', '2009'), (42, '2026-05-21 10:00:00', 'O', "
        "'2009')"));
    // Stops the test if the starting data is already out of step; otherwise each case after it
    // would be blamed for the same difference.
    ASSERT_EQ(Summary_Differences(a), QString());
    for (const One_Call_Case& c : One_Call_Cases) {
        SCOPED_TRACE(c.name);
        a.execScript(QString::fromLatin1(c.sql));
        EXPECT_EQ(Summary_Differences(a), QString());
    }
    // A summary row whose calls have gone must be deleted, not kept with a count of 0. The GROUP
    // BY comparison would report such a row too, but here the table at fault is named.
    for (const char* table : Summary_Tables)
        EXPECT_EQ(a.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE Calls = 0")
                             .arg(QLatin1String(table)))
                      .toInt(0, 0),
                  0)
            << table;
    // Extension 2777 had its only call moved away and 2026-05-20 lost its only call, so neither
    // may be found any more.
    EXPECT_EQ(a.exec(QStringLiteral("SELECT count(*) FROM CallSummary_Extension WHERE "
                                    "Extension = '2777' OR CallDate = '2026-05-20'"))
                  .toInt(0, 0),
              0);
}

// A database made when the code summary kept its masks by a row trigger of
// its own: Code_Masks_Keep takes the trigger away and the summaries'
// statements write the masks, of new codes too, one call or many.
TEST_F(SummariesTest, CodeMasksKeepLeavesTheCodeSummaryToTheSummariesStatements) {
    db::Session& a = admin();
    // Puts the old row trigger in place by hand and then calls the function that has to take it
    // away, so that the writes below run as they would in such a database after Code_Masks_Keep.
    a.execScript(QStringLiteral(
        "CREATE TRIGGER callsummary_code_masks BEFORE INSERT OR UPDATE OF PinCode, AccountCode "
        "ON CallSummary_Code FOR EACH ROW EXECUTE FUNCTION Code_Masks_Row(); "
        "SELECT Code_Masks_Keep();"));
    // tgisinternal marks triggers PostgreSQL makes itself, for constraints for example; they are
    // left out so that 0 means no trigger made by hand remains.
    EXPECT_EQ(a.exec(QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgrelid = "
                                    "'callsummary_code'::regclass AND NOT tgisinternal"))
                  .toInt(0, 0),
              0);
    // Covers a single insert, an insert of nine and an update of the code. The nine fall on one
    // day and make five keys: Q0 with an empty account code three times, Q1 with NULL three times,
    // and Q2 with B2, B5 and B8. With P-moved that makes six rows; if P-new had left its row
    // behind, there would be seven.
    a.execScript(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, AccountCode) "
        "VALUES ('2026-04-01 10:00', 'O', '2001', 'P-new', 'A-new'); "
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, AccountCode) "
        "SELECT timestamp '2026-04-02 10:00' + i * interval '1 hour', 'I', '2002', 'Q' || i % 3, "
        "(ARRAY['', NULL, 'B' || i])[1 + i % 3] FROM generate_series(1, 9) AS i; "
        "UPDATE TelephoneCalls SET PinCode = 'P-moved' WHERE PinCode = 'P-new';"));
    EXPECT_EQ(Summary_Differences(a), QString());
    // Q0, Q1, three of Q2 and P-moved: each row masked.
    EXPECT_EQ(a.exec(QStringLiteral("SELECT count(*) FROM CallSummary_Code WHERE PinCode_Mask "
                                    "LIKE '*****%'"))
                  .toInt(0, 0),
              6);
}

TEST_F(SummariesTest, ConcurrentWritersOfOneKeyLoseNothing) {
    // Two transactions add to the same summary rows; the second waits for
    // the first and adds to what it committed. Statements of many calls and
    // of one call (each its own way through the triggers).
    std::unique_ptr<db::Session> other = f.database.connect();
    // If the second writer is never let go, the server ends its statement after a minute and the
    // test fails with an error instead of hanging.
    other->exec(QStringLiteral("SET statement_timeout = '60s'"));
    // One statement writes $1 calls, all alike, so the number chosen decides whether it takes the
    // one-call way or the grouped way through the triggers.
    const QString insert = QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Duration, CallCost) "
        "SELECT '2026-12-21 09:00:00', 'O', $2, 10, 1.25 FROM generate_series(1, $1::integer)");
    struct Writers {
        int first, second;
        const char* extension;
    };
    // The pairs are grouped against grouped, single against single, and single against grouped.
    // Each has an extension of its own, so its row in the extension summary does not exist yet
    // when the two writers meet: the first creates it uncommitted and the second runs into it.
    for (const Writers& w : {Writers{3, 4, "2001"}, Writers{1, 1, "2005"}, Writers{1, 3, "2007"}}) {
        SCOPED_TRACE(w.extension);
        const QString extension = QString::fromLatin1(w.extension);
        admin().exec(QStringLiteral("BEGIN"));
        admin().exec(insert, {w.first, extension});
        std::unique_ptr<db::AsyncQuery> waiting(other->execAsync(insert, {w.second, extension}));
        // Gives the second insert time to reach the server and block on the first transaction's
        // rows before that one commits. qWait keeps the event loop running, which a plain sleep
        // would not.
        QTest::qWait(300);
        admin().exec(QStringLiteral("COMMIT"));
        // The loop polls with the event loop running until there is a result or an error; the same
        // minute as the statement timeout bounds it, so a lost reply also ends the test.
        QElapsedTimer clock;
        clock.start();
        while (!waiting->result() && !waiting->error() && clock.elapsed() < 60000) QTest::qWait(20);
        ASSERT_TRUE(waiting->result())
            << (waiting->error() ? waiting->error()->message().toStdString()
                                 : std::string("timed out"));
        const db::Result row = admin().exec(
            QStringLiteral("SELECT Calls, Duration, CallCost FROM CallSummary_Extension WHERE "
                           "Extension = $1"),
            {extension});
        // Exactly one row: the second writer has to add to the first one's row and not insert
        // another of the same key.
        ASSERT_EQ(row.rows(), 1);
        // For 3 and 4 calls this expects 7 calls, 70 seconds and a cost of 8.75. An update lost
        // between the writers would leave the figures of one of them alone.
        const int calls = w.first + w.second;
        EXPECT_EQ(row.text(0, 0), QString::number(calls));
        EXPECT_EQ(row.text(0, 1), QString::number(10 * calls));
        EXPECT_EQ(row.text(0, 2), QString::number(1.25 * calls, 'f', 2));
    }
    // The three pairs share the day, hour and type, so the hour summary was raised by all of them
    // in turn; this compares it and the other tables once more as a whole.
    EXPECT_EQ(Summary_Differences(admin()), QString());
}

// The ranges every changed statement is compared over.
struct Range_Case {
    const char* name;
    const char* from;  // as the date-range box holds them
    const char* to;
};
// The box holds minutes and the range runs to the last second of the To minute. "23:59" therefore
// closes a whole day, "one minute" means 14:42:00 to 14:42:59, and "partial last day" takes just
// the first minute of 5 December, where the test data has a call at midnight. The shapes differ in
// where whole days begin and end, as a per-day summary can stand in for a whole day but not for
// part of one.
const Range_Case Ranges[] = {
    {"whole days", "2026-12-01 00:00", "2026-12-20 23:59"},
    {"one whole day", "2026-12-05 00:00", "2026-12-05 23:59"},
    {"partial days at both ends", "2026-11-03 10:17", "2026-12-05 14:42"},
    {"partial first day", "2026-11-03 10:17", "2026-12-05 23:59"},
    {"partial last day", "2026-11-03 00:00", "2026-12-05 00:00"},
    {"one minute", "2026-12-05 14:42", "2026-12-05 14:42"},
    {"inside one day", "2026-12-05 08:00", "2026-12-05 17:30"},
    {"two partial days", "2026-12-05 08:00", "2026-12-06 17:30"},
    {"13 months", "2025-11-21 00:00", "2026-12-21 23:59"},
    {"13 months, partial ends", "2025-11-21 09:30", "2026-12-21 12:00"},
    {"empty (From after To)", "2026-12-10 00:00", "2026-12-09 23:59"},
    {"no calls", "2020-01-01 00:00", "2020-01-31 23:59"},
};

// Gives a test the window's script.
template <class Window>
struct Scripted : Window {
    using Window::Window;
    // this-> is needed because the base class depends on the template parameter, and names in such
    // a base are not found without it.
    QList<Report_Statement> script() { return this->Build_Script(); }
};

// The plain statements the summaries stand in for: grouped over the calls of
// the range ($1, $2).
const QString Plain_Range = QStringLiteral("CallDateTime BETWEEN $1::timestamp AND $2::timestamp");
// The data also holds the types X and Z, which belong to none of these three classes, so a total
// count can be larger than the three together. A total worked out by adding them up would differ
// from the plain statement.
const QString Plain_Classes = QStringLiteral(
    "COUNT(*) FILTER (WHERE CallType IN ('O', 'OT')) AS \"OutBound\", COUNT(*) FILTER (WHERE "
    "CallType IN ('I', 'IT')) AS \"InBound\", COUNT(*) FILTER (WHERE CallType = 'U') AS "
    "\"Unanswered\"");
// SUM over nothing but NULLs gives NULL, which the reports turn into zero. The cost zeros are
// written 0.00 because Dump compares texts: a bare 0 would not equal 0.00.
const QString Plain_Sums = QStringLiteral(
    "COALESCE(SUM(Duration), 0) AS \"SUM(Duration)\", COALESCE(SUM(CallCost), 0.00) AS "
    "\"SUM(CallCost)\", COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\"");

class SummaryReadsTest : public SummariesTest {
protected:
    // The base SetUp has to come first, as it makes the connection. The calls are loaded anew for
    // each test, 33,001 of them 1237 seconds apart, which is about 472 days from 1 November 2025,
    // so the long ranges lie wholly inside the data. Loading goes through the triggers, and that
    // is what fills the summaries read below.
    void SetUp() override {
        SummariesTest::SetUp();
        admin().execScript(QString::fromLatin1(Calls_SQL));
    }
    // Runs a report script as the window would and returns its rows.
    db::Result runScript(const QList<Report_Statement>& script) {
        db::Result rows;
        // Taken by value because the {WORK:...} marks in it are replaced by the names of this
        // client's work tables before it is run. Statements before the last one prepare data; only
        // the last one's rows are returned, as they are the report's.
        for (Report_Statement s : script) {
            for (const QString& base : Work_Table_Base_Names())
                s.sql.replace(QStringLiteral("{WORK:%1}").arg(base),
                              Work_Table_Name(f.context, base));
            rows = f.context.session().exec(s.sql, s.params);
        }
        return rows;
    }
    // Runs the window's own script and the plain statement over each range and compares the dumps.
    // choose sets up the window once, before the first range; extra supplies what the plain
    // statement needs from $3 on. As the dumps are sorted, the row order of the report is not
    // compared, only its columns, types and rows.
    template <class Window>
    void compare(const char* report, const QString& plain,
                 const std::function<void(Window&)>& choose = {},
                 const std::function<db::Params(const Report_Date_Range&)>& extra = {}) {
        Scripted<Window> window(f.context);
        if (choose) choose(window);
        for (const Range_Case& c : Ranges) {
            SCOPED_TRACE(std::string(report) + ", " + c.name);
            const Report_Date_Range range{QString::fromLatin1(c.from), QString::fromLatin1(c.to)};
            window.dateRange()->setRange(range);
            // Both sides take their bounds from the same range, the plain statement here and the
            // script through the window's date box, so a difference comes from the statements and
            // not from the dates.
            db::Params params{range.From_Seconds(), range.To_Seconds()};
            if (extra) params += extra(range);
            const QStringList want = Dump(f.context.session().exec(plain, params));
            const QStringList got = Dump(runScript(window.script()));
            EXPECT_EQ(got, want);
        }
    }
};

TEST_F(SummaryReadsTest, OverviewReportsGiveThePlainStatementsRows) {
    // The name is grouped as it is stored, so for one extension NULL and '' give two rows, and
    // Dump tells them apart. The summary has to keep them as separate keys for this to hold.
    compare<TfrmReport_ExtOverview>(
        "Extension Overview",
        QStringLiteral("SELECT Extension AS \"Extension\", ExtensionName AS \"ExtensionName\", ") +
            Plain_Classes + QStringLiteral(", COUNT(Extension) AS \"COUNT(Extension)\", ") +
            Plain_Sums + QStringLiteral(" FROM TelephoneCalls WHERE ") + Plain_Range +
            QStringLiteral(" GROUP BY Extension, ExtensionName ORDER BY Extension"));
    // Unlike the extension overview, NULL and '' are merged here, for the ID and the name alike.
    // The summary keeps them apart, so its rows have to be added together once more to give the
    // same result.
    compare<TfrmReport_DepSummary>(
        "Department Summary",
        QStringLiteral("SELECT COALESCE(DepartmentID, '') AS \"DepartmentID\", "
                       "COALESCE(Department_Name, '') AS \"Department_Name\", ") +
            Plain_Classes +
            QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                           "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\", "
                           "COUNT(CallType) AS \"COUNT(CallType)\", COALESCE(SUM(Duration), 0) "
                           "AS \"SUM(Duration)\" FROM TelephoneCalls WHERE ") +
            Plain_Range + QStringLiteral(" GROUP BY 1, 2 ORDER BY 2, 1"));
    compare<TfrmReport_DepOverview>(
        "Department Overview",
        QStringLiteral("SELECT COALESCE(Department_Name, '') AS \"Department_Name\", "
                       "COALESCE(DepartmentID, '') AS \"DepartmentID\", Extension AS "
                       "\"Extension\", ExtensionName AS \"ExtensionName\", ") +
            Plain_Classes + QStringLiteral(", COUNT(Extension) AS \"COUNT(Extension)\", ") +
            Plain_Sums + QStringLiteral(" FROM TelephoneCalls WHERE ") + Plain_Range +
            QStringLiteral(" GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"));
    // The two overviews differ only in their columns, so one statement serves both. Calls whose
    // code is NULL or empty are left out, which the COALESCE does in one condition.
    for (const auto& [code, name] :
         {std::pair{"PinCode", "PinName"}, std::pair{"AccountCode", "AccountName"}}) {
        const QString plain =
            QStringLiteral("SELECT %1 AS \"%1\", %2 AS \"%2\", COUNT(%1) AS \"COUNT(%1)\", ")
                .arg(QLatin1String(code), QLatin1String(name)) +
            Plain_Sums + QStringLiteral(" FROM TelephoneCalls WHERE ") + Plain_Range +
            QStringLiteral(" AND COALESCE(%1, '') <> '' GROUP BY %1, %2 ORDER BY %1, %2")
                .arg(QLatin1String(code), QLatin1String(name));
        // The window is a template argument, fixed when the test is compiled, so the loop has to
        // branch to pick it.
        if (QLatin1String(code) == QLatin1String("PinCode"))
            compare<TfrmReport_PinOverview>("PIN Overview", plain);
        else
            compare<TfrmReport_AccOverview>("Account Code Overview", plain);
    }
    // COUNT(TrunkNumber) skips NULLs, so the group without a trunk number shows 0 although it has
    // calls with a duration and a cost. A summary that put its call count there would fail here.
    compare<TfrmReport_TrunkUsage>(
        "Trunk Usage",
        QStringLiteral("SELECT TrunkNumber AS \"TrunkNumber\", TrunkName AS \"TrunkName\", "
                       "COUNT(TrunkNumber) AS \"COUNT(TrunkNumber)\", ") +
            Plain_Sums +
            QStringLiteral(", CASE WHEN $3::bigint > 0 THEN round(COALESCE(SUM(Duration), "
                           "0)::numeric * 100 / $3::bigint, 2) ELSE 0.00 END AS "
                           "\"PercentBusy\" FROM TelephoneCalls WHERE ") +
            Plain_Range + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1, 2"),
        {}, [](const Report_Date_Range& r) {
            const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
            // Both ends belong to the range, hence the 1 added: 14:42:00 to 14:42:59 is 59 seconds
            // apart but 60 long, and a whole day gives 86400. The empty range, from 10 December
            // 00:00:00 back to 9 December 23:59:59, gives -1 + 1 = 0, the case the CASE in the
            // statement keeps from being divided by.
            const qint64 seconds = QDateTime::fromString(r.From_Seconds(), format)
                                       .secsTo(QDateTime::fromString(r.To_Seconds(), format)) +
                                   1;
            return db::Params{seconds};
        });
    // The report adds up CallMarker and does not count calls. In the test data every third call
    // has the marker 2 and the others 1, so a count would give a different figure.
    compare<TfrmReport_BusyHour>(
        "Busy Hour",
        QStringLiteral("SELECT CallDate AS \"CallDate\", EXTRACT(HOUR FROM "
                       "CallDateTime)::integer AS \"Callhour\", CallType AS \"CallType\", "
                       "SUM(CallMarker) AS \"SUM(Amount)\" FROM TelephoneCalls WHERE ") +
            Plain_Range + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY 1, 2, 3"));
    // One kind of top report: the number of its type button, the two columns it groups by and the
    // name of its total column, which also labels the trace.
    struct Active {
        int type;
        const char* key;
        const char* name;
        const char* total;
    };
    for (const Active& a : {Active{4, "Extension", "ExtensionName", "ExtTotal"},
                            Active{5, "PinCode", "PinName", "PinTotal"}}) {
        // The cut at seven is only comparable if both sides break ties alike. Ordering by total,
        // then key, then name fixes which seven rows remain, even though the dumps are sorted
        // afterwards.
        compare<TfrmReport_TopReport>(
            a.total,
            QStringLiteral("SELECT COALESCE(%1, '') AS \"%1\", COALESCE(%2, '') AS \"%2\", "
                           "COUNT(*) AS \"%3\", SUM(Duration) AS \"SUM(Duration)\" FROM "
                           "TelephoneCalls WHERE %4 AND CallType IN ('O', 'OT') GROUP BY 1, 2 "
                           "ORDER BY 3 DESC, 1, 2 LIMIT 7")
                .arg(QLatin1String(a.key), QLatin1String(a.name), QLatin1String(a.total),
                     Plain_Range),
            [&](TfrmReport_TopReport& w) {
                w.typeButton(a.type)->setChecked(true);
                // Must equal the LIMIT 7 of the plain statement.
                w.rangeBox()->setValue(7);
            });
    }
}

TEST_F(SummaryReadsTest, BusyHourKeepsItsTrunkFilter) {
    // The check list's condition goes into both halves.
    Scripted<TfrmReport_BusyHour> window(f.context);
    admin().exec(
        QStringLiteral("INSERT INTO TrunkLines (TrunkLineID, TrunkNumber, TrunkName) "
                       "VALUES ('a', '801', 'Line A'), ('b', '803', 'Line B')"));
    // Partial days at both ends with whole days between them, so that both ways of reading are
    // used in one script. If the trunk condition were missing from either, calls of other trunks
    // would raise the sums.
    window.dateRange()->setRange(
        {QStringLiteral("2026-11-03 10:17"), QStringLiteral("2026-12-05 14:42")});
    Report_Check_List* list = window.findChild<Report_Check_List*>();
    ASSERT_TRUE(list);
    // Ticking the box in code emits no click, so the handler that fills the list is called
    // directly. The trunk lines were inserted before this, which is why the two lines are there to
    // be counted.
    list->filterBox()->setChecked(true);
    list->chkBoxFilterClick();
    ASSERT_EQ(list->list()->count(), 2);
    list->list()->item(1)->setCheckState(Qt::Checked);
    const QStringList got = Dump(runScript(window.script()));
    // The plain statement gets its bounds with seconds written out: 10:17 begins at :00 and 14:42
    // ends at :59, as the window reads its own range.
    const QStringList want = Dump(f.context.session().exec(
        QStringLiteral("SELECT CallDate AS \"CallDate\", EXTRACT(HOUR FROM CallDateTime)::integer "
                       "AS \"Callhour\", CallType AS \"CallType\", SUM(CallMarker) AS "
                       "\"SUM(Amount)\" FROM TelephoneCalls WHERE ") +
            Plain_Range + QStringLiteral(" AND TrunkNumber = '803' GROUP BY 1, 2, 3"),
        {QStringLiteral("2026-11-03 10:17:00"), QStringLiteral("2026-12-05 14:42:59")}));
    // Shows that the filter left plenty of rows to compare, so the equality below is not that of
    // two empty results.
    EXPECT_GT(got.size(), 100);
    EXPECT_EQ(got, want);
}

TEST_F(SummaryReadsTest, DashboardReadsGiveThePlainStatementsRows) {
    const QString out = QStringLiteral("COUNT(*) FILTER (WHERE CallType IN ('O','OT'))");
    const QString in = QStringLiteral("COUNT(*) FILTER (WHERE CallType IN ('I','IT'))");
    const QString un = QStringLiteral("COUNT(*) FILTER (WHERE CallType = 'U')");
    QString routes;
    // The route names as stored in the calls; the array after it holds the column each is shown
    // under, at the same index. Two differ: Local becomes MyLocal and National becomes MyNational.
    const char* const names[] = {"Local", "National", "International", "Mobile", "Neotel", "VOIP"};
    const char* const columns[] = {"MyLocal", "MyNational", "International",
                                   "Mobile",  "Neotel",     "VOIP"};
    for (int i = 0; i < 6; ++i)
        routes += QStringLiteral(", COUNT(*) FILTER (WHERE Carrier_Route = '%1') AS %2")
                      .arg(QLatin1String(names[i]), QLatin1String(columns[i]));
    // Each text keeps one placeholder open for the WHERE clause. Where arg() fills %1 to %3 here,
    // the clause is left as %4, and the later arg() call with a single value fills the lowest
    // number still there, whichever that is.
    const QList<std::pair<Chart_Kind, QString>> plain = {
        {Chart_Kind::ExtUsage,
         QStringLiteral("SELECT Extension, ExtensionName, %1 AS OutBound, %2 AS InBound, %3 AS "
                        "Unanswered, COUNT(*) AS Calls FROM TelephoneCalls%4 GROUP BY Extension, "
                        "ExtensionName ORDER BY Extension, ExtensionName")
             .arg(out, in, un)},
        {Chart_Kind::ExtCosts,
         QStringLiteral("SELECT Extension, ExtensionName, SUM(CallCost) AS CallCost FROM "
                        "TelephoneCalls%1 GROUP BY Extension, ExtensionName ORDER BY Extension, "
                        "ExtensionName")},
        {Chart_Kind::LineInUse, QStringLiteral("SELECT TrunkNumber, TrunkName, COUNT(*) AS Calls "
                                               "FROM TelephoneCalls%1 GROUP BY TrunkNumber, "
                                               "TrunkName")},
        {Chart_Kind::LineByType,
         QStringLiteral("SELECT TrunkNumber, TrunkName, %1 AS OutBound, %2 AS InBound, COUNT(*) "
                        "AS Calls FROM TelephoneCalls%3 GROUP BY TrunkNumber, TrunkName ORDER BY "
                        "TrunkNumber, TrunkName")
             .arg(out, in)},
        {Chart_Kind::LineByRoute,
         QStringLiteral("SELECT TrunkNumber, TrunkName") + routes +
             QStringLiteral(", COUNT(*) AS Calls FROM TelephoneCalls%1 GROUP BY TrunkNumber, "
                            "TrunkName ORDER BY TrunkNumber, TrunkName")},
    };
    // The closing "%1" is joined on after arg() has run. Inside the first text it would have been
    // filled with the outbound expression and no place would remain for the WHERE clause.
    const QString totals = QStringLiteral(
                               "SELECT %1 AS OutBound, %2 AS InBound, %3 AS Unanswered, "
                               "COUNT(*) AS Calls FROM TelephoneCalls")
                               .arg(out, in, un) +
                           QStringLiteral("%1");
    db::Session& s = f.context.session();
    // The range is worked out from the day passed in and not from the clock, so the results do not
    // change with the date of the test run. The days are one near the end of the year, one early
    // in a month, the first day of a year, and one years before the first call.
    for (const char* today : {"2026-12-21", "2026-12-05", "2026-01-01", "2020-06-01"}) {
        // Each day is tried with every index from -1 to 7, so the value below the first index goes
        // through the same comparison as the others.
        for (int index = -1; index <= 7; ++index) {
            SCOPED_TRACE(std::string(today) + " #" + std::to_string(index));
            const Range_Where range = Build_Range_Where(
                index, QDate::fromString(QString::fromLatin1(today), Qt::ISODate));
            for (const auto& [kind, sql] : plain) {
                SCOPED_TRACE(Chart(kind).objectName.toStdString());
                const Dashboard_Statement ours = Chart_Statement(kind, range);
                // The plain statement borrows the clause and parameters from the same range
                // object, so what is tested is the reading of the summaries. Whether the range
                // itself is the right one for its index is not decided here.
                EXPECT_EQ(Dump(s.exec(ours.sql, ours.params)),
                          Dump(s.exec(sql.arg(range.whereClause()), range.params)));
            }
            const Dashboard_Statement ours = Totals_Statement(range);
            const db::Result got = s.exec(ours.sql, ours.params);
            // Counts without a GROUP BY give one row of zeros when no call matches, not an empty
            // result and not NULLs. The totals read from a summary have to do the same, which the
            // day in 2020 puts to the test.
            EXPECT_EQ(Dump(got), Dump(s.exec(totals.arg(range.whereClause()), range.params)));
            // The aliases are not quoted, so the server folds them to lower case. Code that reads
            // these columns by name, and the order they come in, depends on this.
            EXPECT_EQ(got.columnNames(),
                      (QStringList{"outbound", "inbound", "unanswered", "calls"}));
        }
    }
}

}  // namespace
