// The call-centre page of the graph dashboard: range choices, the figures
// of a member's row, the one-statement recount, and the tabs as a user
// drives them (cycle, countdown, add, remove, password levels).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "platform/db/result.h"
#include "remote_client/dashboards/AddEdit_CCMember.h"
#include "remote_client/dashboards/CallCentre.h"
#include "remote_client/dashboards/CallCentre_Queries.h"
#include "remote_client/dashboards/LiveGraphs.h"
#include "remote_client/startup/AppContext.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Polls in 10 ms steps with qWait, which keeps the Qt event loop running, so timers and queued
// results can arrive while the test waits. The condition is tested before the clock, so one that
// turns true during the last wait still counts as success.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

// One member's raw counts and the six cell texts they must give. The two orders differ: figures
// holds incoming, outgoing, unanswered, talk seconds, while texts puts unanswered before outgoing.
// So {7, 0, 1, 8} reads as 7 incoming, 1 unanswered, 0 outgoing.
struct FigureCase {
    const char* what;
    Member_Figures figures;
    QStringList texts;  // Incoming, Unanswered, Outgoing, Talk, Ave, Level
};

// Pins the arithmetic of a row. The average divides talk time by all calls, unanswered included,
// and the level is the answered share of the same total. For {2, 1, 1, 360} that is 360 / 4 = 90
// s, shown as 00:01:30, and 3 / 4 = 75. With no calls at all both come out as zero instead of
// dividing by zero.
TEST(CallCentreFigures, MemberRowTexts) {
    const FigureCase cases[] = {
        {"no calls", {0, 0, 0, 0}, {"0", "0", "0", "00:00:00", "00:00:00", "0"}},
        {"none unanswered", {3, 1, 0, 0}, {"3", "0", "1", "00:00:00", "00:00:00", "100"}},
        {"one of four unanswered", {2, 1, 1, 360}, {"2", "1", "1", "00:06:00", "00:01:30", "75"}},
        {"average drops the remainder",
         {2, 1, 0, 100},
         {"2", "0", "1", "00:01:40", "00:00:33", "100"}},
        {"non-round level", {1, 1, 1, 3725}, {"1", "1", "1", "01:02:05", "00:20:41", "66.67"}},
        {"one decimal", {7, 0, 1, 8}, {"7", "1", "0", "00:00:08", "00:00:01", "87.5"}},
        {"only unanswered", {0, 0, 2, 0}, {"0", "2", "0", "00:00:00", "00:00:00", "0"}},
    };
    for (const FigureCase& c : cases) EXPECT_EQ(Member_Figure_Texts(c.figures), c.texts) << c.what;
    // The level is rounded to two decimals, trailing zeros are dropped, and a value below one
    // loses its leading zero: 0.5 gives ".5" and 99.999 rounds up to "100".
    EXPECT_EQ(Format_Service_Level(0.5), QStringLiteral(".5"));
    EXPECT_EQ(Format_Service_Level(99.999), QStringLiteral("100"));
    // A failed count shows six en dashes, so it can't be mistaken for a member with no calls,
    // whose cells hold zeros.
    EXPECT_EQ(Failed_Figure_Texts(), QStringList(6, QString(QChar(0x2013))));
}

// Members 201 to 203 get inbound 1, 2, 3, outbound 10 apiece and unanswered 0, 1, 2. The page
// total includes the missed calls: 6 + 30 + 3 = 39.
TEST(CallCentreFigures, RemoveKeepsOrderAndSumsAddUp) {
    QList<MyCallCenterMember_Record> members(3);
    for (int i = 0; i < 3; ++i) {
        members[i].Number = QString::number(201 + i);
        members[i].Inbound = i + 1;
        members[i].Outbound = 10;
        members[i].UnAnswered = i;
    }
    const Centre_Totals t = Sum_Centre_Page(members);
    EXPECT_EQ(t.incoming, 6);
    EXPECT_EQ(t.outgoing, 30);
    EXPECT_EQ(t.missed, 3);
    EXPECT_EQ(t.total, 39);
    // "Extension" is the caption of the number column, which is what a click on the header row
    // selects. It matches no member, so the call reports false and the list keeps its three
    // entries.
    EXPECT_FALSE(Remove_Centre_Member(members, QStringLiteral("Extension")));
    ASSERT_TRUE(Remove_Centre_Member(members, QStringLiteral("202")));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].Number, QStringLiteral("201"));
    EXPECT_EQ(members[1].Number, QStringLiteral("203"));
}

// A range choice by its index in Centre_Range_Names, resolved against a given today. Both first
// and last belong to the range.
struct CentreRangeCase {
    QDate today;
    int index;
    QDate first;
    QDate last;
};

// Passing the day in makes the expected dates constant. The first eight names must equal the
// dashboard's shared list, position by position, because the ranges are chosen by index and the
// call centre's three extra choices follow at 8, 9 and 10.
TEST(CallCentreRanges, ElevenChoicesWithAFixedClock) {
    ASSERT_EQ(Centre_Range_Names().size(), 11);
    EXPECT_EQ(Centre_Range_Names().mid(0, 8), Dashboard_Range_Names());
    EXPECT_EQ(Centre_Range_Names().mid(8), (QStringList{"Last-Month", "Last-Year", "Custom"}));
    // A Monday, so the week choices show that weeks start on Sunday: index 2 runs from the 20th to
    // Saturday the 26th, and index 3 stops at today.
    const QDate monday(2026, 12, 21);
    const CentreRangeCase cases[] = {
        {monday, 0, monday, monday},
        {monday, 1, QDate(2026, 12, 20), QDate(2026, 12, 20)},
        {monday, 2, QDate(2026, 12, 20), QDate(2026, 12, 26)},
        {monday, 3, QDate(2026, 12, 20), monday},
        {monday, 4, QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {monday, 5, QDate(2026, 12, 1), monday},
        {monday, 6, QDate(2026, 1, 1), QDate(2026, 12, 31)},
        {monday, 7, QDate(2026, 1, 1), monday},
        {monday, 8, QDate(2026, 11, 1), QDate(2026, 11, 30)},
        {monday, 9, QDate(2025, 1, 1), QDate(2025, 12, 31)},
        {QDate(2027, 1, 15), 8, QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {QDate(2024, 3, 31), 8, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2023, 3, 1), 8, QDate(2023, 2, 1), QDate(2023, 2, 28)},
    };
    // The last three rows of the table try Last-Month where simple date arithmetic goes wrong:
    // January must step back into the previous year, and from 31 March the range must end on 29
    // February in a leap year, or on the 28th otherwise.
    for (const CentreRangeCase& c : cases) {
        const Range_Where r = Centre_Range_Where(c.index, c.today);
        EXPECT_EQ(r.firstDay, c.first) << c.index << " " << c.today.toString().toStdString();
        EXPECT_EQ(r.lastDay, c.last) << c.index << " " << c.today.toString().toStdString();
        ASSERT_EQ(r.params.size(), 2);
        // The bounds are sent as text with a time of day. The upper one is the last second of the
        // last day, so a BETWEEN on the timestamp takes in that whole day.
        EXPECT_EQ(r.params[0].toString(), c.first.toString(Qt::ISODate) + " 00:00:00");
        EXPECT_EQ(r.params[1].toString(), c.last.toString(Qt::ISODate) + " 23:59:59");
    }
    // Index 11 is one past the last choice and yields an empty range, not a fallback to some other
    // choice.
    EXPECT_TRUE(Centre_Range_Where(11, monday).empty());

    // Custom: the pickers' values, both ends included, to the second.
    EXPECT_EQ(Custom_Range_Default_From(monday), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    EXPECT_EQ(Custom_Range_Default_To(monday), QDateTime(monday, QTime(23, 59, 59)));
    const QDateTime from(QDate(2026, 12, 3), QTime(8, 30, 0));
    const QDateTime to(QDate(2026, 12, 4), QTime(17, 0, 15));
    // The last argument is the number of the first placeholder. With 2 the condition uses $2 and
    // $3, which leaves $1 free for a value the surrounding statement binds itself.
    const Range_Where custom = Centre_Range_Where(10, monday, from, to, 2);
    EXPECT_EQ(custom.condition,
              QStringLiteral("CallDateTime BETWEEN $2::timestamp AND $3::timestamp"));
    EXPECT_EQ(custom.params, (db::Params{"2026-12-03 08:30:00", "2026-12-04 17:00:15"}));
    EXPECT_TRUE(Custom_Range_Refusal(from, to).isEmpty());
    // Equal ends are a valid range of one second. Only an end before the start is refused, and
    // Centre_Range_Where returns an empty range for it as well, so the refusal doesn't depend on
    // the window alone.
    EXPECT_TRUE(Custom_Range_Refusal(from, from).isEmpty());
    EXPECT_FALSE(Custom_Range_Refusal(to, from).isEmpty());
    EXPECT_TRUE(Centre_Range_Where(10, monday, to, from).empty());
}

// The grouped count of a tab against one count per member, over the
// demonstration data and a custom range cutting into the middle of days.
TEST(CallCentreQueries, OneStatementGivesThePerMemberFigures) {
    ClientFixture f;
    f.connect();
    f.database.loadDemoData(20000);

    db::Session& session = f.context.session();
    QStringList numbers;
    const db::Result ext =
        session.exec(QStringLiteral("SELECT Number FROM Extensions ORDER BY Number"));
    for (int row = 0; row < ext.rows(); ++row) numbers << ext.text(row, 0);
    // A number without calls checks the gap between the two methods: a grouped count may have no
    // row for it, while the single count returns zeros. QHash::value supplies a default
    // Member_Figures for a missing key, and the two must compare equal.
    numbers << QStringLiteral("no-such-extension");
    ASSERT_GT(numbers.size(), 100);

    // Uses the real date, unlike the window tests below, which fix the clock through the context.
    const QDate today = QDate::currentDate();
    const Range_Where ranges[] = {
        Centre_Range_Where(6, today), Centre_Range_Where(8, today),
        Centre_Range_Where(10, today, QDateTime(today.addDays(-20), QTime(9, 15)),
                           QDateTime(today.addDays(-3), QTime(13, 40, 30)))};
    for (const Range_Where& range : ranges) {
        const QHash<QString, Member_Figures> all =
            Read_Centre_Figures(session.exec(Centre_Count_Statement(numbers, range).sql,
                                             Centre_Count_Statement(numbers, range).params));
        // The grouped result may hold only numbers that were asked for. The loop over numbers
        // further down would not notice an extra key.
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            EXPECT_TRUE(numbers.contains(it.key())) << it.key().toStdString();
        qint64 calls = 0;
        for (const QString& n : numbers) {
            const Member_Figures single = Count_Member(session, n, range);
            EXPECT_EQ(all.value(n), single) << n.toStdString();
            calls += single.total();
        }
        // Guards against an empty comparison: if a range caught no demonstration calls, both
        // methods would agree on zeros and prove nothing.
        EXPECT_GT(calls, 0) << range.params[0].toString().toStdString();
    }
}

// Shared set-up for the page tests: a fixed clock, a small known set of members and calls, and
// helpers that drive the page's timers by hand, so that a test decides when a tick happens.
class CallCentreWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        // Noon on 21 December 2026 is "today" for the page. The seeded calls are placed around
        // that day, so changing this date changes nearly all expected figures below.
        f.context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(12, 0)); };
        f.holdLevel(9);
        // Page 1 is inserted as 203, 201, 202 so that the grid's order by number can be told from
        // the server's insertion order. One row belongs to another UserBcc and must stay out of
        // the grid. The calls sit on the edges of the day: 202 has one at 23:59:59, which counts
        // for today, and one at midnight, which doesn't, while 203's only call is from the day
        // before.
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, DepartmentName) "
            "VALUES ('E1', '201', 'Anna', 'Mokoena', 'Sales'), ('E2', '202', 'Ben', 'Dlamini', "
            "'Sales'), ('E3', '203', 'Cara', 'Naidoo', 'Support'), ('E4', '204', 'Dan', 'Botha', "
            "'Support');"
            "INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, ExtensionID, FirstName, "
            "LastName, Number) VALUES ('ABCD-1234', 1, 'E3', 'Cara', 'Naidoo', '203'), "
            "('ABCD-1234', 1, 'E1', 'Anna', 'Mokoena', '201'), "
            "('ABCD-1234', 1, 'E2', 'Ben', 'Dlamini', '202'), "
            "('ABCD-1234', 2, 'E4', 'Dan', 'Botha', '204'), "
            "('FFFF-0000', 1, 'E4', 'Dan', 'Botha', '204');"
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Duration) VALUES "
            "('2026-12-21 08:00:00', 'I', '201', 60), ('2026-12-21 09:00:00', 'IT', '201', 30), "
            "('2026-12-21 10:00:00', 'O', '201', 10), ('2026-12-21 11:00:00', 'U', '201', 0), "
            "('2026-12-21 23:59:59', 'OT', '202', 100), ('2026-12-22 00:00:00', 'O', '202', 5), "
            "('2026-12-20 12:00:00', 'I', '203', 7), ('2026-12-21 07:00:00', 'O', '204', 9);"));
    }

    // Ticks the cycle until it idles, letting reads end.
    void runCycle(TfrmCallCentre& c, int limit = 100) {
        // State 11 is the idle state. After each tick the helper waits for a running read to end,
        // so the next tick meets its result. The limit stops a cycle that never idles. A failed
        // ASSERT here leaves only this helper, and the calling test carries on.
        for (int i = 0; i < limit && c.cycle().state != 11; ++i) {
            c.Timer_CallCenterTimer();
            ASSERT_TRUE(waitUntil([&c] { return !c.cycle().busy; }));
        }
        ASSERT_EQ(c.cycle().state, 11);
    }
    // Start_Call_Centre starts both timers, so they are stopped right after it. Otherwise any
    // qWait could let a real tick slip in and upset the counts of ticks and reads.
    std::unique_ptr<TfrmCallCentre> openPage() {
        auto c = std::make_unique<TfrmCallCentre>(f.context);
        c->resize(1100, 500);
        c->show();
        c->Start_Call_Centre();
        c->cycleTimer().stop();
        c->countdownTimer().stop();
        return c;
    }
    // Number of entries logged under one source name, read over the admin connection so that
    // permissions revoked from the workstation user don't affect the check.
    int exceptions(const char* source) {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Exceptions WHERE Source = $1"),
                  {QString::fromLatin1(source)})
            .toInt(0, 0);
    }
    // The user's members of one page as the server holds them, in order of insertion. This can
    // differ from the order of the rows in the grid.
    QStringList serverNumbers(int page) {
        const db::Result r = f.database.admin().exec(
            QStringLiteral("SELECT Number FROM MyCalls_CallCenter WHERE UserBcc = 'ABCD-1234' "
                           "AND PageNumber = $1 ORDER BY MyCalls_CallCenterID"),
            {page});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out;
    }

    ClientFixture f;
};

TEST_F(CallCentreWindowTest, CycleLoadsOnceCountsTheVisibleTabAndCountsDown) {
    auto c = openPage();
    EXPECT_EQ(c->tabs()->count(), 4);
    EXPECT_EQ(c->tabs()->tabText(0), QStringLiteral("  Page 1     "));
    const QStringList header = TfrmCallCentre::Column_Captions().mid(0, 3) +
                               QStringList{"Incoming - 0", "Unanswered - 0", "Outgoing - 0",
                                           "Talk Time",    "Ave Talk Time",  "Service Level"};
    EXPECT_EQ(c->rowTexts(1, 0), header);
    // Two seconds of ticks before the first load.
    for (int i = 0; i < 9; ++i) c->Timer_CallCenterTimer();
    // Nine ticks leave the cycle in its first state, so nothing has been read yet.
    EXPECT_EQ(c->cycle().state, 0);
    runCycle(*c);
    ASSERT_EQ(c->grid(1)->rowCount(), 4);
    EXPECT_EQ(c->rowTexts(1, 1),
              (QStringList{"201", "Anna", "Mokoena", "2", "1", "1", "00:01:40", "00:00:25", "75"}));
    EXPECT_EQ(c->rowTexts(1, 2),
              (QStringList{"202", "Ben", "Dlamini", "0", "0", "1", "00:01:40", "00:01:40", "100"}));
    EXPECT_EQ(c->rowTexts(1, 3),
              (QStringList{"203", "Cara", "Naidoo", "0", "0", "0", "00:00:00", "00:00:00", "0"}));
    // The captions carry the column sums of the tab: outgoing is one call of 201 plus one of 202.
    // The total label adds all three sums, 2 + 1 + 2 = 5.
    EXPECT_EQ(c->rowTexts(1, 0)[3], QStringLiteral("Incoming - 2"));
    EXPECT_EQ(c->rowTexts(1, 0)[4], QStringLiteral("Unanswered - 1"));
    EXPECT_EQ(c->rowTexts(1, 0)[5], QStringLiteral("Outgoing - 2"));
    EXPECT_EQ(c->totalLabel(1)->text(), QStringLiteral("5"));
    EXPECT_EQ(c->missedLabel(1)->text(), QStringLiteral("1"));
    // One read covers all three members of the tab, not one read per member.
    EXPECT_EQ(c->countReads(), 1);
    EXPECT_EQ(c->grid(2)->rowCount(), 1);  // other tabs cost nothing until shown

    // Another tab while idle: laid out and counted, the Remove button hidden.
    c->AdvStringGrid_ClickCell(1, 1);
    EXPECT_TRUE(c->removeButton()->isVisible());
    // Tab indexes start at 0 while grid, rowTexts and the labels take page numbers from 1, so
    // index 1 here goes with grid(2).
    c->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(c->removeButton()->isVisible());
    runCycle(*c);
    EXPECT_EQ(c->rowTexts(2, 1),
              (QStringList{"204", "Dan", "Botha", "0", "0", "1", "00:00:09", "00:00:09", "100"}));
    EXPECT_EQ(c->countReads(), 2);

    // Countdown: 59 down to 1, then 60 and a recount.
    EXPECT_EQ(c->nextRefresh()->text(), QStringLiteral("60"));
    c->Timer_MyCallCenterTimer();
    EXPECT_EQ(c->nextRefresh()->text(), QStringLiteral("59"));
    for (int i = 0; i < 58; ++i) c->Timer_MyCallCenterTimer();
    EXPECT_EQ(c->nextRefresh()->text(), QStringLiteral("1"));
    EXPECT_EQ(c->cycle().state, 11);
    c->Timer_MyCallCenterTimer();
    EXPECT_EQ(c->nextRefresh()->text(), QStringLiteral("60"));
    // With the members already loaded, a refresh enters the cycle at state 9, which lays out and
    // counts the visible tab without reading the members again.
    EXPECT_EQ(c->cycle().state, 9);
    runCycle(*c);
    EXPECT_EQ(c->countReads(), 3);

    // A change of range while a recount runs replaces it.
    for (int i = 0; i < 60; ++i) c->Timer_MyCallCenterTimer();
    c->Timer_CallCenterTimer();  // lay out
    c->Timer_CallCenterTimer();  // recount started
    ASSERT_TRUE(c->cycle().busy);
    c->rangeSelector()->setCurrentIndex(1);  // Yesterday
    EXPECT_FALSE(c->cycle().busy);
    EXPECT_EQ(c->cycle().state, 9);
    runCycle(*c);
    EXPECT_EQ(c->rowTexts(2, 1)[5], QStringLiteral("0"));
    // The count stood at 3. The abandoned read and the one that replaced it both add to it, giving
    // 5.
    EXPECT_EQ(c->countReads(), 5);

    // A failed recount: dashes until the next good one, one exception entry.
    c->tabs()->setCurrentIndex(0);
    // Switching tabs only sets the cycle going; the read starts on a later tick. The permission is
    // therefore already gone when the page counts, and the failure comes from the server itself.
    const QString calls = f.database.workstationSchema() + QStringLiteral(".TelephoneCalls");
    f.database.admin().exec(QStringLiteral("REVOKE SELECT ON %1 FROM \"%2\"")
                                .arg(calls, f.database.server().workstationUser));
    runCycle(*c);
    EXPECT_EQ(c->rowTexts(1, 1).mid(3), Failed_Figure_Texts());
    // Only the six figure cells turn to dashes. Number and names come from the loaded members and
    // stay readable.
    EXPECT_EQ(c->rowTexts(1, 3).mid(0, 3), (QStringList{"203", "Cara", "Naidoo"}));
    EXPECT_EQ(exceptions("frmLiveGraphs"), 1);
    f.database.admin().exec(QStringLiteral("GRANT SELECT ON %1 TO \"%2\"")
                                .arg(calls, f.database.server().workstationUser));
    c->rangeSelector()->setCurrentIndex(4);  // This-Month
    runCycle(*c);
    EXPECT_EQ(c->rowTexts(1, 3)[3], QStringLiteral("1"));  // 203's call of the 20th
    EXPECT_EQ(exceptions("frmLiveGraphs"), 1);

    // Created again in the same run: the members are not read again.
    c.reset();
    // The members are kept in the application context, not in the page, so they outlive it. A row
    // added straight to the table stays unseen: a fresh read would give five rows instead of four.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, ExtensionID, FirstName, LastName, "
        "Number) VALUES ('ABCD-1234', 1, 'E4', 'Dan', 'Botha', '204')"));
    auto again = openPage();
    runCycle(*again);
    EXPECT_EQ(again->grid(1)->rowCount(), 4);
    EXPECT_EQ(again->rowTexts(1, 3)[0], QStringLiteral("203"));
}

TEST_F(CallCentreWindowTest, CustomRangeUsesThePickersAndRefusesAnInvertedOne) {
    auto c = openPage();
    runCycle(*c);
    EXPECT_FALSE(c->fromPicker()->isVisible());
    // Later checks count from this value, so they show exactly which steps cause a read and which
    // don't.
    const int reads = c->countReads();
    c->rangeSelector()->setCurrentIndex(Centre_Custom_Range);
    EXPECT_TRUE(c->fromPicker()->isVisible());
    EXPECT_TRUE(c->toPicker()->isVisible());
    EXPECT_EQ(c->fromPicker()->dateTime(), QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    EXPECT_EQ(c->toPicker()->dateTime(), QDateTime(QDate(2026, 12, 21), QTime(23, 59, 59)));
    runCycle(*c);
    EXPECT_EQ(c->countReads(), reads + 1);
    EXPECT_EQ(c->rowTexts(1, 3)[3], QStringLiteral("1"));

    // 09:00 to 23:59:59 of the 21st: 201's two later calls, 202's last-second one.
    c->fromPicker()->setDateTime(QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    runCycle(*c);
    EXPECT_EQ(c->rowTexts(1, 1).mid(3, 3), (QStringList{"1", "1", "1"}));
    EXPECT_EQ(c->rowTexts(1, 2)[5], QStringLiteral("1"));

    // Midnight of the 22nd is one second after the end picker's 23:59:59 of the 21st, the smallest
    // inversion there is.
    c->fromPicker()->setDateTime(QDateTime(QDate(2026, 12, 22), QTime(0, 0)));
    EXPECT_TRUE(c->rangeRefusal()->isVisible());
    EXPECT_FALSE(c->rangeRefusal()->text().isEmpty());
    c->Timer_MyCallCenterTimer();  // even a countdown's refresh counts nothing
    // Together with the tick above these are 61, enough to pass through one refresh. The read
    // count must not move, and the figures of the last valid range stay in the grid.
    for (int i = 0; i < 60; ++i) c->Timer_MyCallCenterTimer();
    runCycle(*c);
    EXPECT_EQ(c->countReads(), reads + 2);
    EXPECT_EQ(c->rowTexts(1, 1).mid(3, 3), (QStringList{"1", "1", "1"}));
    c->fromPicker()->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
    EXPECT_FALSE(c->rangeRefusal()->isVisible());
}

TEST_F(CallCentreWindowTest, AddAndRemoveKeepTheTableAndTheTabInStep) {
    auto c = openPage();
    runCycle(*c);
    ASSERT_EQ(c->grid(1)->rowCount(), 4);

    // Remove the second of three: the first and the former third stay, in order.
    c->AdvStringGrid_ClickCell(1, 2);
    EXPECT_EQ(c->selectedNumber(), QStringLiteral("202"));
    // The answer must be set before the click, because cmdRemoveClick asks its question and acts
    // on the reply within the same call.
    f.dialogs.answer(true);
    c->cmdRemoveClick();
    ASSERT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral("Do you want to Remove Extension: 202\r\rContinue ?"));
    runCycle(*c);
    ASSERT_EQ(c->grid(1)->rowCount(), 3);
    EXPECT_EQ(c->rowTexts(1, 1)[0], QStringLiteral("201"));
    EXPECT_EQ(c->rowTexts(1, 2)[0], QStringLiteral("203"));
    EXPECT_EQ(serverNumbers(1), (QStringList{"203", "201"}));

    // The header row names "Extension": asked, and nothing deleted.
    f.dialogs.clear();
    c->AdvStringGrid_ClickCell(1, 0);
    f.dialogs.answer(true);
    c->cmdRemoveClick();
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral("Do you want to Remove Extension: Extension\r\rContinue ?"));
    runCycle(*c);
    EXPECT_EQ(c->grid(1)->rowCount(), 3);
    EXPECT_EQ(serverNumbers(1).size(), 2);
    // Counts the whole table, over all users and pages: five seeded rows less the one removed.
    // This shows that neither removal touched page 2 or the other user's row.
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM MyCalls_CallCenter"))
                  .toInt(0, 0),
              4);

    // Add: the window's checks, then the member on its tab and on the server.
    QList<std::function<void(TfrmAddEdit_CCMember&)>> steps;
    // Takes the place of the modal loop, which would block the test. For each add window opened it
    // shows the window, runs the next queued step on it and closes it. With no step left it
    // returns at once.
    f.context.Show_Modal = [&steps](QDialog& d) {
        auto* w = qobject_cast<TfrmAddEdit_CCMember*>(&d);
        if (!w || steps.isEmpty()) return 0;
        w->show();
        steps.takeFirst()(*w);
        w->close();
        return 0;
    };
    bool closedByOk = false;
    // Walks through the checks in order: OK with nothing chosen asks for the extension, OK with
    // only an extension asks for the page, and OK with both adds the member. The button is hidden
    // until the page box reports a change. The result is read inside the step, before the window
    // is closed.
    steps << [&](TfrmAddEdit_CCMember& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Kalvo Remote:  Add Extension Information"));
        EXPECT_FALSE(w.okButton()->isVisible());
        EXPECT_EQ(w.extensionPicker()->count(), 4);
        EXPECT_EQ(w.extensionPicker()->currentIndex(), -1);
        f.dialogs.clear();
        w.btnOKClick();
        w.suiComboBox_PagesChange();
        EXPECT_TRUE(w.okButton()->isVisible());
        ASSERT_TRUE(w.pickNumber(QStringLiteral("202")));
        w.btnOKClick();
        w.pageSelector()->setCurrentIndex(1);
        w.btnOKClick();
        closedByOk = w.result() == QDialog::Accepted;
    };
    f.dialogs.clear();
    c->btnAddMemberClick();
    EXPECT_TRUE(closedByOk);
    EXPECT_EQ(f.dialogs.texts(),
              (QStringList{"Please select the Extension member you would like to add.",
                           "Please select the page you would like to add the new member to.",
                           "Ben Dlamini has been added to Page 1"}));
    EXPECT_EQ(c->cycle().state, 9);
    runCycle(*c);
    ASSERT_EQ(c->grid(1)->rowCount(), 4);
    // A member added during the run goes to the end of the tab, after 203, and isn't sorted in by
    // number. This matches the server, where its new row also comes last.
    EXPECT_EQ(c->rowTexts(1, 3).mid(0, 3), (QStringList{"202", "Ben", "Dlamini"}));
    EXPECT_EQ(serverNumbers(1), (QStringList{"203", "201", "202"}));

    // The same extension twice on a tab is refused by name; another tab takes it.
    steps << [&](TfrmAddEdit_CCMember& w) {
        w.pickNumber(QStringLiteral("201"));
        w.pageSelector()->setCurrentIndex(1);
        f.dialogs.clear();
        w.btnOKClick();
        EXPECT_NE(w.result(), QDialog::Accepted);
        w.pageSelector()->setCurrentIndex(2);
        w.btnOKClick();
    };
    c->btnAddMemberClick();
    ASSERT_EQ(f.dialogs.texts().size(), 2);
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral("Extension 201 (Anna Mokoena) is already a member of Page 1."));
    EXPECT_EQ(serverNumbers(1).size(), 3);
    EXPECT_EQ(serverNumbers(2), (QStringList{"204", "201"}));
    // The members held in the context must follow the server, since the page lays out its tabs
    // from them without reading again. Pages is indexed by page number.
    EXPECT_EQ(f.context.CallCentre_Members.Pages[2].size(), 2);
    EXPECT_EQ(exceptions("frmAddEdit_CCMember"), 0);
}

// The extension list drops down one line a member, each column as wide as
// its caption and its longest text, and the drop-down takes the window's
// width beside its caption.
TEST_F(CallCentreWindowTest, AddMemberListShowsWholeNamesOnOneLine) {
    // A fifth extension with long names and a long department, so that columns sized for the short
    // seeded texts would be too narrow.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, DepartmentName) "
        "VALUES ('E9', '2099', 'Maximiliana-Josephine', 'van der Westhuizen-Smith', "
        "'International Accounts Receivable')"));
    TfrmAddEdit_CCMember w(f.context);
    w.show();
    QComboBox* picker = w.extensionPicker();
    auto* view = qobject_cast<QTableView*>(picker->view());
    ASSERT_TRUE(view);
    ASSERT_EQ(picker->count(), 5);
    EXPECT_FALSE(view->wordWrap());
    const QFontMetrics metrics(view->font());
    const QFontMetrics headerMetrics(view->horizontalHeader()->font());
    int columns = 0;
    for (int c = 0; c < 3; ++c) {
        const QString caption = picker->model()->headerData(c, Qt::Horizontal).toString();
        int widest = headerMetrics.horizontalAdvance(caption);
        for (int r = 0; r < picker->count(); ++r)
            widest = qMax(
                widest, metrics.horizontalAdvance(picker->model()->index(r, c).data().toString()));
        // Caption and cells are measured in their own fonts, as the header's may be wider. The
        // column must be strictly wider than the text, which leaves room for the cell's margins.
        EXPECT_GT(view->columnWidth(c), widest) << caption.toStdString();
        columns += view->columnWidth(c);
    }
    EXPECT_GE(view->minimumWidth(), columns) << "the popup holds every column";
    EXPECT_LT(view->rowHeight(0), 2 * metrics.height()) << "one line a member";
    QTest::qWait(20);  // the window takes the width the list asks for
    const int narrow = picker->width();
    w.resize(w.width() + 200, w.height());
    QTest::qWait(20);
    // At least 150 of the 200 added pixels must reach the drop-down. The slack keeps the check
    // independent of the exact layout.
    EXPECT_GE(picker->width(), narrow + 150) << "the drop-down grows with the window";
}

TEST_F(CallCentreWindowTest, FailedReadsAreLoggedAndTriedAgain) {
    const QString ws = f.database.server().workstationUser;
    // Revoked before the page opens, so the very first read of the members fails. The cycle must
    // still reach idle, with only the header row in the grid and Loaded left false.
    f.database.admin().exec(QStringLiteral("REVOKE SELECT ON MyCalls_CallCenter FROM ") + ws);
    auto c = openPage();
    runCycle(*c);
    EXPECT_EQ(c->grid(1)->rowCount(), 1);
    EXPECT_FALSE(f.context.CallCentre_Members.Loaded);
    EXPECT_EQ(exceptions("frmLiveGraphs"), 1);
    // Idle until the next refresh, which reads the members again.
    for (int i = 0; i < 20; ++i) c->Timer_CallCenterTimer();
    EXPECT_EQ(exceptions("frmLiveGraphs"), 1);
    f.database.admin().exec(QStringLiteral("GRANT SELECT ON MyCalls_CallCenter TO ") + ws);
    // With Loaded still false the refresh goes back to reading the members, not just to counting
    // them. The grid then fills without the page being opened again.
    for (int i = 0; i < 60; ++i) c->Timer_MyCallCenterTimer();
    runCycle(*c);
    EXPECT_EQ(c->grid(1)->rowCount(), 4);
    EXPECT_EQ(c->rowTexts(1, 1)[3], QStringLiteral("2"));

    // The add window's list: logged, the window still usable to cancel.
    f.database.admin().exec(QStringLiteral("REVOKE SELECT ON Extensions FROM ") + ws);
    // Starts at -1 so that a window that never opened can be told from one that opened with an
    // empty list, which gives 0.
    int listed = -1;
    f.context.Show_Modal = [&listed](QDialog& d) {
        auto* w = qobject_cast<TfrmAddEdit_CCMember*>(&d);
        if (!w) return 0;
        w->show();
        listed = w->extensionPicker()->count();
        w->cmdCloseClick();
        return 0;
    };
    c->btnAddMemberClick();
    EXPECT_EQ(listed, 0);
    const db::Result logged = f.database.admin().exec(QStringLiteral(
        "SELECT ExceptionType FROM Exceptions WHERE Source = 'frmAddEdit_CCMember'"));
    ASSERT_EQ(logged.rows(), 1);
    EXPECT_EQ(logged.text(0, 0), QStringLiteral("SQL Query Failed: Populate_Extension_List_SQL"));
    EXPECT_EQ(f.context.CallCentre_Members.Pages[1].size(), 3);
}

// One password level with the state of both buttons expected after the page starts.
struct LevelCase {
    int level;
    bool addBefore;  // the Add button's state from an earlier entry
    bool addAfter;
    bool removeShown;
};

// Level 0 leaves the Add button as it was, which is why it appears twice, once from each earlier
// state. Level 1 disables Add, and levels 5 and 9 enable it. Remove is shown only for 5 and 9, and
// only after a click in the grid.
TEST_F(CallCentreWindowTest, PasswordLevelsGateAddAndRemove) {
    const LevelCase cases[] = {
        {0, false, false, false}, {0, true, true, false}, {1, true, false, false},
        {5, false, true, true},   {9, false, true, true},
    };
    for (const LevelCase& l : cases) {
        f.holdLevel(l.level);
        TfrmCallCentre c(f.context);
        c.show();
        EXPECT_FALSE(c.addButton()->isEnabled());
        EXPECT_FALSE(c.removeButton()->isVisible());
        // Has to come between the constructor, which leaves the button disabled, and
        // Start_Call_Centre, which applies the level. It stands for what an earlier entry to the
        // page left behind.
        c.addButton()->setEnabled(l.addBefore);
        c.Start_Call_Centre();
        EXPECT_EQ(c.addButton()->isEnabled(), l.addAfter) << l.level;
        c.AdvStringGrid_ClickCell(1, 0);
        EXPECT_EQ(c.removeButton()->isVisible(), l.removeShown) << l.level;
        // The timers run whatever the level is: it limits changes to the members, not the display
        // of figures.
        EXPECT_TRUE(c.cycleTimer().isActive());
        EXPECT_TRUE(c.countdownTimer().isActive());
    }
}

TEST_F(CallCentreWindowTest, TheDashboardStartsThePageOnEntry) {
    TfrmLiveGraphs w(f.context);
    w.resize(1200, 800);
    w.show();
    TfrmCallCentre* c = w.callCentre();
    ASSERT_TRUE(c);
    // Building the dashboard creates the page but doesn't start it: the countdown shows its
    // placeholder and no timer runs until the page is first selected.
    EXPECT_EQ(c->nextRefresh()->text(), QStringLiteral("- - - - "));
    EXPECT_FALSE(c->cycleTimer().isActive());
    EXPECT_EQ(c->rangeSelector()->count(), 11);
    w.pages()->setCurrentIndex(TfrmLiveGraphs::CallCentre);
    EXPECT_TRUE(c->cycleTimer().isActive());
    EXPECT_TRUE(c->countdownTimer().isActive());
    EXPECT_TRUE(c->addButton()->isEnabled());
    // Both timers go on while another page is shown.
    w.pages()->setCurrentIndex(TfrmLiveGraphs::LiveStats);
    EXPECT_TRUE(c->cycleTimer().isActive());
    // Nothing stops the timers in this test, so the real cycle timer does the loading while
    // waitUntil keeps events flowing. Four rows show that the members arrive even though another
    // page is in front.
    ASSERT_TRUE(waitUntil([c] { return c->grid(1)->rowCount() == 4; }));
}

}  // namespace
