// The dashboards' date ranges and the statements of the charts and totals,
// against the server.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <limits>

#include "remote_client/dashboards/Chart_Scale.h"
#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/dashboards/Dashboard_Reader.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Checks the dashboards' building blocks in two stages: date ranges, axis scale and label order as
// plain function calls, then the generated statements against the server. Build_Range_Where turns
// a choice and a date into a condition with two bound parameters, the statement builders wrap it,
// and the result goes to Read_Counters or Chart_Data for the figures compared here. The server
// tests insert rows through the admin connection and read them through the client's session, so
// connect() has to come first. The last test covers the asynchronous Dashboard_Reader, where a new
// start() takes the place of a running read.
struct RangeCase {
    const char* today;
    // Position in the list of range names: 0 today, 1 yesterday, 2 and 3 the week, 4 and 5 the
    // month, 6 and 7 the year; 3, 5 and 7 stop at today.
    int index;
    // A bare ISO day; the loop adds 00:00:00 to this one and 23:59:59 to the last.
    const char* first;
    const char* last;
};

// The date is passed in rather than taken from the clock, so month, leap year and year edges can
// be tested on any day. Weeks run Sunday to Saturday: Friday 2027-01-01 with choice 2 gives
// 2026-12-27 to 2027-01-02.
TEST(DashboardRanges, FirstAndLastDayOfEveryChoice) {
    const RangeCase cases[] = {
        // Sunday 2026-12-20 starts its own week; Saturday 2026-12-26 ends it.
        {"2026-12-20", 2, "2026-12-20", "2026-12-26"},
        {"2026-12-20", 3, "2026-12-20", "2026-12-20"},
        {"2026-12-26", 2, "2026-12-20", "2026-12-26"},
        {"2026-12-26", 3, "2026-12-20", "2026-12-26"},
        {"2026-12-23", 2, "2026-12-20", "2026-12-26"},
        // Leap February ends on the 29th; a common one on the 28th.
        {"2024-02-10", 4, "2024-02-01", "2024-02-29"},
        {"2023-02-10", 4, "2023-02-01", "2023-02-28"},
        {"2024-02-10", 5, "2024-02-01", "2024-02-10"},
        // Leap year: 1 January to 31 December over 366 days.
        {"2024-03-01", 6, "2024-01-01", "2024-12-31"},
        {"2024-03-01", 7, "2024-01-01", "2024-03-01"},
        {"2024-12-31", 6, "2024-01-01", "2024-12-31"},
        {"2026-12-31", 0, "2026-12-31", "2026-12-31"},
        {"2026-12-31", 4, "2026-12-01", "2026-12-31"},
        // 1 January: yesterday is last year's 31 December; its week starts last year.
        {"2027-01-01", 1, "2026-12-31", "2026-12-31"},
        {"2027-01-01", 2, "2026-12-27", "2027-01-02"},
        {"2027-01-01", 6, "2027-01-01", "2027-12-31"},
        {"2027-01-01", 7, "2027-01-01", "2027-01-01"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " #" + std::to_string(c.index));
        const Range_Where r = Build_Range_Where(
            c.index, QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate));
        // Fatal, because an empty range has no parameters for the next two checks to read.
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.params.value(0).toString(), QString::fromLatin1(c.first) + " 00:00:00");
        EXPECT_EQ(r.params.value(1).toString(), QString::fromLatin1(c.last) + " 23:59:59");
    }
    // Eight names match the indexes 0 to 7, which makes 8 the first index outside the list below.
    EXPECT_EQ(Dashboard_Range_Names().size(), 8);
    EXPECT_EQ(Dashboard_Range_Name(3), QStringLiteral("This-Week-to-date"));
    // An index outside the list is no error: it gives no condition and no parameters, so a
    // statement built on it reads calls of any date.
    for (const int outside : {-1, 8, 11}) {
        const Range_Where r = Build_Range_Where(outside, QDate(2026, 12, 21));
        EXPECT_TRUE(r.empty());
        EXPECT_TRUE(r.params.isEmpty());
        EXPECT_EQ(r.whereClause(), QString());
    }
    // Parameters can follow others of the statement.
    EXPECT_EQ(Build_Range_Where(0, QDate(2026, 12, 21), 3).condition,
              QStringLiteral("CallDateTime BETWEEN $3::timestamp AND $4::timestamp"));
}

// The expected figures fit one rule: divide the top by the 8 steps allowed, go up to the next
// round step, then up to a whole number of steps. For 921.95 that is 115.2, so step 200, five
// steps and an axis to 1000.
TEST(DashboardChartScale, TicksAreRoundAndCoverTheTallestBar) {
    struct Case {
        double top;
        // True for counts of calls, where a tick between two whole numbers has no meaning; 20 then
        // takes step 5 instead of 2.5.
        bool whole;
        double max;
        double step;
        // Both ends count, so this is one more than the number of steps: 0 to 175 by 25 has 8.
        int ticks;
        // Digits the tick labels need to show the step exactly: 0 for 25, 1 for 2.5, 2 for 0.05.
        int decimals;
    };
    const Case cases[] = {
        {921.95, false, 1000, 200, 6, 0},  // the cost chart's 131.71, 263.43 ... no more
        {161.17, false, 175, 25, 8, 0},   {0.85, false, 1, 0.2, 6, 1},
        {0.3, false, 0.3, 0.05, 7, 2},  // 0.3 / 0.1 is not quite 3 in floating point
        {7.2, false, 8, 1, 9, 0},         {23, false, 25, 5, 6, 0},
        {1e6, false, 1e6, 2e5, 6, 0},     {15, true, 16, 2, 9, 0},
        {6.72, true, 7, 1, 8, 0},         {0.4, true, 1, 1, 2, 0},  // counts never step below 1
        {20, false, 20, 2.5, 9, 1},       {20, true, 20, 5, 5, 0},  // and not by 2.5
        {250, true, 250, 50, 6, 0},       {0, false, 1, 1, 2, 0},   // nothing to show: 0 to 1
        {-4, true, 1, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const Value_Axis_Scale s = Nice_Value_Axis(c.top, 8, c.whole);
        // Compared with a few units of rounding allowed, since steps such as 0.2 have no exact
        // binary form.
        EXPECT_DOUBLE_EQ(s.max, c.max);
        EXPECT_DOUBLE_EQ(s.step, c.step);
        EXPECT_EQ(s.tickCount, c.ticks);
        EXPECT_EQ(s.decimals, c.decimals);
        // Exact on purpose: an axis short of the top by even one rounding error would cut the
        // tallest bar.
        EXPECT_GE(s.max, c.top);
        // The last tick must fall on the end of the axis, as in 7 steps of 25 for 175.
        EXPECT_NEAR((s.tickCount - 1) * s.step, s.max, 1e-9);
    }
    // NaN compares false with everything, so a plain test for "zero or less" would let it through;
    // it has to end at the same 0 to 1 axis as an empty chart.
    EXPECT_EQ(Nice_Value_Axis(std::numeric_limits<double>::quiet_NaN()).max, 1);
    // The second argument limits the steps, not the ticks: 100 over 4 gives 25.
    EXPECT_EQ(Nice_Value_Axis(100, 4).step, 25);
}

TEST(DashboardChartScale, LabelsSortAsNumbersThenAsText) {
    QStringList lines{"4",      "2",      "11",  "1", "99", "Line 10", "",
                      "line 2", "Line 2", "010", "B", "a",  "3.5"};
    std::stable_sort(lines.begin(), lines.end(), Chart_Label_Less);
    EXPECT_EQ(lines, (QStringList{"1", "2", "3.5", "4", "010", "11", "99", "", "a", "B", "Line 2",
                                  "line 2", "Line 10"}));
}

// GoogleTest builds this fixture anew for each test, so every test gets its own ClientFixture and
// connects it before its body runs.
class DashboardQueriesTest : public ::testing::Test {
protected:
    void SetUp() override { f.connect(); }

    // Route and cost have defaults because the counter tests don't look at them. Names are derived
    // from the numbers, so extension 202 is called "Name 202" and a test can tell whether a name
    // stayed with its number.
    void call(const char* when, const char* type, const char* ext, const char* trunk,
              const char* route = "", const char* cost = "0") {
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "ExtensionName, TrunkNumber, TrunkName, Carrier_Route, CallCost) "
                           "VALUES ($1::timestamp, $2, $3, 'Name ' || $3, $4, 'Line ' || $4, $5, "
                           "$6::numeric)"),
            {QString::fromLatin1(when), QString::fromLatin1(type), QString::fromLatin1(ext),
             QString::fromLatin1(trunk), QString::fromLatin1(route), QString::fromLatin1(cost)});
    }

    // Text and parameters must come from the same statement object, as the placeholders are
    // numbered to match its list.
    db::Result run(const Dashboard_Statement& s) {
        return f.context.session().exec(s.sql, s.params);
    }

    ClientFixture f;
};

TEST_F(DashboardQueriesTest, RangeLimitsAreInclusiveToTheSecond) {
    call("2026-12-20 23:59:59", "O", "201", "1");  // the day before: out
    call("2026-12-21 00:00:00", "O", "201", "1");  // first second: in
    call("2026-12-21 23:59:59", "I", "201", "1");  // last second: in
    call("2026-12-22 00:00:00", "U", "201", "1");  // next day: out
    const Graph_Counters today =
        Read_Counters(run(Totals_Statement(Build_Range_Where(0, QDate(2026, 12, 21)))));
    EXPECT_EQ(today.OutBound, 1);
    EXPECT_EQ(today.InBound, 1);
    EXPECT_EQ(today.Unanswered, 0);
    // The same day seen from the next one: choice 1 on the 22nd must find the two calls that
    // choice 0 found on the 21st, and not the one at midnight.
    const Graph_Counters yesterday =
        Read_Counters(run(Totals_Statement(Build_Range_Where(1, QDate(2026, 12, 22)))));
    EXPECT_EQ(yesterday.OutBound, 1);
    EXPECT_EQ(yesterday.InBound, 1);
    EXPECT_EQ(yesterday.Unanswered, 0);
    // No range: every call.
    const Graph_Counters all = Read_Counters(run(Totals_Statement(Build_Range_Where(-1, {}))));
    // Two outbound, one inbound and one unanswered. The invalid date does no harm because index -1
    // sets no range.
    EXPECT_EQ(all.OutBound + all.InBound + all.Unanswered, 4);
}

TEST_F(DashboardQueriesTest, ChartRowsAndReadouts) {
    call("2026-12-21 08:00:00", "O", "201", "11", "Local", "1.50");
    call("2026-12-21 08:01:00", "OT", "201", "11", "Mobile", "2.25");
    call("2026-12-21 08:02:00", "I", "201", "12");
    call("2026-12-21 08:03:00", "U", "201", "12");
    call("2026-12-21 08:04:00", "IT", "202", "12");  // one class only
    call("2026-12-21 08:05:00", "I", "202", "12");
    call("2026-12-21 08:06:00", "O", "203", "11", "VOIP", "0.10");
    call("2026-12-20 08:00:00", "O", "204", "13", "Local", "9");  // yesterday: not today
    const Range_Where today = Build_Range_Where(0, QDate(2026, 12, 21));

    // The kind is given twice, once to build the statement and once to read its columns; the two
    // must agree.
    const Chart_Data usage(Chart_Kind::ExtUsage, run(Chart_Statement(Chart_Kind::ExtUsage, today)));
    EXPECT_EQ(usage.labels(), (QStringList{"201", "202", "203"}));
    EXPECT_EQ(usage.names().value(1), QStringLiteral("Name 202"));
    // One inner list per series, with one value per extension. Transfers count with their class:
    // 201 has O and OT, so 2 outbound, and 202 has IT and I, so 2 inbound.
    EXPECT_EQ(usage.values(), (QList<QList<double>>{{2, 0, 1}, {1, 2, 0}, {1, 0, 0}}));
    EXPECT_EQ(usage.Readout_Texts(0), (QStringList{"OUT: 2", "IN: 1", "UN: 1", "Tot: 4"}));
    EXPECT_EQ(usage.Readout_Texts(1), (QStringList{"OUT: 0", "IN: 2", "UN: 0", "Tot: 2"}));
    // Group -1 means no bar is pointed at. It gives zeros rather than an empty list, as does 3
    // below, one past the last of the three groups.
    EXPECT_EQ(usage.Readout_Texts(-1), (QStringList{"OUT: 0", "IN: 0", "UN: 0", "Tot: 0"}));
    EXPECT_EQ(usage.Readout_Values(3), (QStringList{"0", "0", "0", "0"}));

    const Chart_Data costs(Chart_Kind::ExtCosts, run(Chart_Statement(Chart_Kind::ExtCosts, today)));
    EXPECT_EQ(costs.labels(), (QStringList{"201", "202", "203"}));
    // A single series of sums: 1.50 + 2.25 = 3.75 for 201. Extension 202 has calls but no cost and
    // still keeps its group.
    EXPECT_EQ(costs.values(), (QList<QList<double>>{{3.75, 0, 0.10}}));
    EXPECT_TRUE(costs.Readout_Texts(0).isEmpty());

    const Chart_Data inUse(Chart_Kind::LineInUse,
                           run(Chart_Statement(Chart_Kind::LineInUse, today)));
    EXPECT_EQ(inUse.labels(), (QStringList{"11", "12"}));
    EXPECT_EQ(inUse.values(), (QList<QList<double>>{{3, 4}}));

    const Chart_Data byType(Chart_Kind::LineByType,
                            run(Chart_Statement(Chart_Kind::LineByType, today)));
    EXPECT_EQ(byType.labels(), (QStringList{"11", "12"}));
    EXPECT_EQ(byType.Readout_Texts(1), (QStringList{"OUT: 0", "In: 3", "Tot: 3"}));

    const Chart_Data byRoute(Chart_Kind::LineByRoute,
                             run(Chart_Statement(Chart_Kind::LineByRoute, today)));
    EXPECT_EQ(byRoute.labels(), (QStringList{"11", "12"}));
    EXPECT_EQ(byRoute.Readout_Texts(0),
              (QStringList{"Loc: 1", "Nat: 0", "Int: 0", "Mob: 1", "Neo: 0", "Voip: 1", "Tot: 3"}));
    // Trunk 12's calls have no route: a group of zeros.
    EXPECT_EQ(byRoute.Readout_Values(1), (QStringList{"0", "0", "0", "0", "0", "0", "0"}));
    // Series 5 is the sixth, in the same place as "Voip" in the read-out; legend and read-out
    // spell it differently.
    EXPECT_EQ(Chart(Chart_Kind::LineByRoute).series.value(5).legend, QStringLiteral("VOIP"));
}

// Line and extension numbers are texts; the bars go by their value, each
// group keeping its own figures. A number with blanks around it or leading
// zeros is still a number.
TEST_F(DashboardQueriesTest, ChartGroupsGoInNumberOrder) {
    // Repeats make the groups' sizes differ: "4" comes twice and "99" three times, so a figure
    // that lands on the wrong label shows up.
    const char* const trunks[] = {"4", "2", "11", "1", "99", "Spare", "4", "99", "99", " 7", "010"};
    // Each text serves as both extension and line, so one expected order fits every chart. The
    // route is set so that the by-route chart counts these calls as well.
    for (const char* t : trunks) call("2026-12-21 08:00:00", "O", t, t, "Local", "1.25");
    const Range_Where today = Build_Range_Where(0, QDate(2026, 12, 21));
    const QStringList order{"1", "2", "4", " 7", "010", "11", "99", "Spare"};
    for (const Chart_Kind kind : Chart_Pages()) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Chart_Data data(kind, run(Chart_Statement(kind, today)));
        EXPECT_EQ(data.labels(), order);
        // Position 2 is "4": two calls, or 2 x 1.25 = 2.5 on the cost chart, which sums money
        // instead of calls.
        EXPECT_EQ(data.total(2), kind == Chart_Kind::ExtCosts ? 2.5 : 2) << "line 4";
        EXPECT_EQ(data.total(6), kind == Chart_Kind::ExtCosts ? 3.75 : 3) << "line 99";
    }
    const Chart_Data usage(Chart_Kind::ExtUsage, run(Chart_Statement(Chart_Kind::ExtUsage, today)));
    // Names have to move with their labels when the groups are sorted; "11" was inserted third and
    // ends at position 5.
    EXPECT_EQ(usage.names().value(5), QStringLiteral("Name 11"));
}

TEST_F(DashboardQueriesTest, DrillDownAndBlockStatements) {
    call("2026-12-21 09:00:00", "OT", "201", "1");
    call("2026-12-21 08:00:00", "O", "202", "1");
    call("2026-12-21 10:00:00", "I", "201", "1");
    const Range_Where today = Build_Range_Where(0, QDate(2026, 12, 21));
    // Class 0 is outbound and takes in O and OT, so the inbound call at 10:00 stays out.
    const db::Result out = run(Call_Details_Statement(0, today));
    ASSERT_EQ(out.rows(), 2);
    EXPECT_EQ(out.text(0, "Extension"), QStringLiteral("202"));  // oldest first
    EXPECT_EQ(out.text(1, "Extension"), QStringLiteral("201"));
    EXPECT_EQ(run(Call_Details_Statement(1, today)).rows(), 0);
    EXPECT_EQ(Call_Details_Texts(1).question,
              QStringLiteral("Show Unanswered Calls in detail ?\r\rContinue ?"));

    // Block type 3 is keyed by the extension number, and 202's outbound call must not be counted.
    const Graph_Counters ext = Read_Counters(run(Block_Statement(3, QStringLiteral("201"), today)));
    EXPECT_EQ(ext.OutBound, 1);
    EXPECT_EQ(ext.InBound, 1);
    // A key that looks like SQL is just a value.
    const Graph_Counters odd =
        Read_Counters(run(Block_Statement(3, QStringLiteral("201' OR '1'='1"), today)));
    // Pasted into the statement, the key's OR would match the calls above; as a bound parameter it
    // equals no extension.
    EXPECT_EQ(odd.OutBound + odd.InBound, 0);
    // This form carries the key inside the SQL text, so a quote in it has to be doubled to stay
    // within the literal.
    EXPECT_EQ(Block_SQLWhere(4, QStringLiteral("12'3")), QStringLiteral("AND PinCode = '12''3'"));
    // Type 0 is no kind of block and yields an empty statement, which callers can test for before
    // running it.
    EXPECT_TRUE(Block_Statement(0, QStringLiteral("1"), today).sql.isEmpty());
}

// A PIN block is keyed by its PIN's row and counts that PIN's calls whatever
// level reads them, the server showing the codes in clear or masked; a block
// whose PIN row is gone counts nothing.
TEST_F(DashboardQueriesTest, APinBlockCountsItsCallsAtEveryLevel) {
    // Both PINs share one masked code, so matching calls on what a low level sees would mix up
    // Jo's and Al's. The call of 20 December lies outside today's range.
    f.database.admin().execScript(QStringLiteral(
        "INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName) VALUES "
        "('P1', '4455', '*****', 'Jo'), ('P2', '4456', '*****', 'Al');"
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode) VALUES "
        "('2026-12-21 09:00', 'O', '201', '4455'), ('2026-12-21 10:00', 'I', '201', '4455'), "
        "('2026-12-21 11:00', 'O', '201', '4456'), ('2026-12-20 11:00', 'O', '201', '4455')"));
    const Range_Where today = Build_Range_Where(0, QDate(2026, 12, 21));
    for (const int level : {0, 1, 5, 9, 99}) {
        SCOPED_TRACE(level);
        // The level is set before the statement runs, because the server decides by it how the
        // codes are shown.
        f.holdLevel(level);
        const Graph_Counters jo =
            Read_Counters(run(Block_Statement(4, QStringLiteral("P1"), today)));
        EXPECT_EQ(jo.OutBound, 1);
        EXPECT_EQ(jo.InBound, 1);
        EXPECT_EQ(Read_Counters(run(Block_Statement(4, QStringLiteral("P2"), today))).OutBound, 1);
        const Graph_Counters gone =
            Read_Counters(run(Block_Statement(4, QStringLiteral("P9"), today)));
        EXPECT_EQ(gone.OutBound + gone.InBound + gone.Unanswered, 0);
    }
}

TEST_F(DashboardQueriesTest, ANewerReadReplacesTheOlderWithoutWaiting) {
    Dashboard_Reader reader;
    QStringList seen;
    QElapsedTimer clock;
    clock.start();
    // The sleep of 20 seconds is longer than the 15 allowed below, so the test can pass only if
    // the second read doesn't wait for the first.
    reader.start(
        f.context.session(), {QStringLiteral("SELECT 'old' AS x FROM pg_sleep(20)"), {}},
        [&](const db::Result& r) { seen << r.text(0, 0); },
        [&](const db::Error&) { seen << QStringLiteral("failed"); });
    EXPECT_LT(clock.elapsed(), 1000);  // start() does not wait for the server
    EXPECT_TRUE(reader.busy());
    // Gives the first statement time to start on the server, so that a running read is replaced
    // and not just a queued one.
    QTest::qWait(200);
    QSignalSpy done(&reader, &Dashboard_Reader::finished);
    reader.start(
        f.context.session(), {QStringLiteral("SELECT 'new' AS x"), {}},
        [&](const db::Result& r) { seen << r.text(0, 0); },
        [&](const db::Error& e) { seen << e.message(); });
    ASSERT_TRUE(done.wait(15000));
    // Both reads write to the same list, failures included, so a single entry shows that the
    // replaced read called neither of its handlers.
    EXPECT_EQ(seen, QStringList{"new"});
    EXPECT_LT(clock.elapsed(), 15000);
    EXPECT_FALSE(reader.busy());
}

}  // namespace
