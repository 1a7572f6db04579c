// The graph dashboard as a user drives it: pages, charts and read-outs, the
// drill-down into the expanded live calls window, and the MyCalls blocks.

#include <gtest/gtest.h>

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QValueAxis>
#include <QXYSeries>
#include <functional>
#include <utility>

#include "remote_client/dashboards/LiveDashView.h"
#include "remote_client/dashboards/LiveGraphs.h"
#include "remote_client/dashboards/MyCallsBlocks.h"
#include "remote_client/startup/Datamodule.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Polls `done` and runs the event loop for 10 ms between checks, so timers and asynchronous reads
// can progress while a test waits. The condition is tested before the clock: one that already
// holds returns true without any event being processed. On timeout it returns false, and the
// caller has to assert on that.
bool waitUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

class DashboardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        // Today is pinned to 21 December 2026, the day of the first four calls below, so the
        // expected counts do not depend on when the tests run.
        f.context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(12, 0)); };
        // Takes the place of the modal loop, which would block the test. The window is shown,
        // waited for, copied into the fixture's members and closed before the call returns. A
        // dialog of another class gets 0 and leaves `opened` alone.
        f.context.Show_Modal = [this](QDialog& d) {
            auto* view = qobject_cast<TfrmLiveDashView*>(&d);
            if (!view) return 0;
            ++opened;
            view->show();
            // No event has been processed since show(), so a load started by a timer cannot have
            // run yet; the grid has to be empty here and fills during the wait on the next line.
            EXPECT_TRUE(view->model().rowCount() == 0) << "filled before the first-load timer";
            EXPECT_TRUE(waitUntil([view] { return view->loaded(); }));
            // Rows are appended and the list is not cleared between openings, so a test that opens
            // the window twice sees the rows of both.
            for (int r = 0; r < view->model().rowCount(); ++r)
                viewExtensions << view->model().text(
                    r, view->column(QStringLiteral("cxGrid_LiveRecords_Ext")));
            viewTitle = view->windowTitle() + QLatin1Char('|') + view->heading();
            nameShown = view->columnVisible(QStringLiteral("cxGrid_LiveRecords_Name"));
            pinReal = view->columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode"));
            pinMasked = view->columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy"));
            view->close();
            return 0;
        };
        call("2026-12-21 09:00:00", "O", "201", "11", "DIV1", "DEP1");
        call("2026-12-21 08:00:00", "OT", "202", "11", "DIV1", "DEP2");
        call("2026-12-21 10:00:00", "I", "201", "12", "DIV2", "DEP1");
        call("2026-12-21 10:30:00", "U", "203", "12", "DIV2", "DEP3");
        call("2026-12-01 10:30:00", "I", "203", "12", "DIV2", "DEP3");  // this month only
    }

    void call(const char* when, const char* type, const char* ext, const char* trunk,
              const char* div, const char* dep) {
        // Written through the admin session, as if by another program, and not through the
        // workstation's own session.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "TrunkNumber, DivisionsID, DepartmentID) "
                           "VALUES ($1::timestamp, $2, $3, $4, $5, $6)"),
            {QString::fromLatin1(when), QString::fromLatin1(type), QString::fromLatin1(ext),
             QString::fromLatin1(trunk), QString::fromLatin1(div), QString::fromLatin1(dep)});
    }
    int exceptions() {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Exceptions"))
            .toInt(0, 0);
    }
    // Ticks the block cycle until it idles (or `limit` ticks), letting reads end.
    void runPass(TfrmMyCallsBlocks& b, int limit = 200) {
        // State 1 is idle, so on an idle cycle this does nothing; a new pass has to be started
        // first, by an added block or Refresh_Live_Stats(). Reaching `limit` is not reported here
        // and shows up in the caller's checks of the counts.
        for (int i = 0; i < limit && b.cycle().state != 1; ++i) {
            b.Timer_MyCallsSQLTimer();
            waitUntil([&b] { return !b.cycle().busy; });
        }
    }
    std::unique_ptr<TfrmLiveGraphs> openWindow() {
        auto w = std::make_unique<TfrmLiveGraphs>(f.context);
        w->resize(1200, 800);
        w->show();
        // The first totals and the picker lists are read asynchronously; a test that went on
        // earlier would find empty labels and combo boxes.
        EXPECT_TRUE(waitUntil([&w] { return !w->totalsBusy() && w->blocks()->pickersLoaded(); }));
        // With both timers stopped, the block cycle moves only when a test ticks it. Otherwise a
        // tick could fall between an action and the check of the state it left.
        w->blocks()->cycleTimer().stop();
        w->blocks()->restartTimer().stop();
        return w;
    }

    ClientFixture f;
    int opened = 0;
    QStringList viewExtensions;
    QString viewTitle;
    bool nameShown = false, pinReal = false, pinMasked = false;
};

// Walks one window through its pages. The order matters: leaving the extension chart empties its
// data, so all checks on that chart come before the move to the next page.
TEST_F(DashboardWindowTest, PagesChartsAndReadouts) {
    auto w = openWindow();
    QTabWidget* pages = w->pages();
    ASSERT_EQ(pages->count(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(pages->tabText(i), TfrmLiveGraphs::Page_Captions()[i]);
    // The blanks around the captions are part of the text and are compared exactly.
    EXPECT_EQ(pages->tabText(3), QStringLiteral("  Lines In Use "));
    EXPECT_EQ(pages->tabText(6), QStringLiteral("  Call Centre View  "));
    // Pages 0 to 5 have a range selector of eight entries that starts on the first one; page 6,
    // the call centre view, is not covered by this loop.
    for (int p = 0; p <= 5; ++p) {
        ASSERT_EQ(w->selector(p)->count(), 8);
        EXPECT_EQ(w->selector(p)->itemText(7), QStringLiteral("This-Year-to-date"));
        EXPECT_EQ(w->selector(p)->currentIndex(), 0);
    }
    // The totals of today on the live-stats page.
    EXPECT_EQ(w->totalLabel(0)->text(), QStringLiteral("2"));
    EXPECT_EQ(w->totalLabel(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(w->totalLabel(2)->text(), QStringLiteral("1"));

    pages->setCurrentIndex(TfrmLiveGraphs::ExtUsage);
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
    const Chart_Data& usage = w->chartData(Chart_Kind::ExtUsage);
    EXPECT_EQ(usage.labels(), (QStringList{"201", "202", "203"}));
    ASSERT_FALSE(w->chart(Chart_Kind::ExtUsage)->series().isEmpty());
    EXPECT_EQ(w->chart(Chart_Kind::ExtUsage)->series()[0]->name(), QString());  // the bar series
    w->Hover_Group(Chart_Kind::ExtUsage, 0);
    EXPECT_EQ(w->readoutTexts(Chart_Kind::ExtUsage),
              (QStringList{"OUT: 1", "IN: 1", "UN: 0", "Tot: 2"}));
    w->Hover_Group(Chart_Kind::ExtUsage, -1);
    EXPECT_EQ(w->readoutTexts(Chart_Kind::ExtUsage),
              (QStringList{"OUT: 0", "IN: 0", "UN: 0", "Tot: 0"}));

    // A selector's pick reads the chart again over its range.
    w->selector(TfrmLiveGraphs::ExtUsage)->setCurrentIndex(4);
    w->Image_refresh0Click();
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
    // The first index is the bar set, 1 being InBound, and the second the group, 2 being 203.
    // Today 203 has only an unanswered call, so the 1 can come only from the wider range.
    EXPECT_EQ(w->chartData(Chart_Kind::ExtUsage).value(1, 2), 1);  // 203's call of 1 December
    // The bars follow: InBound of 203 drawn as 1, the others as before.
    auto* bars = qobject_cast<QAbstractBarSeries*>(w->chart(Chart_Kind::ExtUsage)->series()[0]);
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->barSets().size(), 3);
    EXPECT_EQ(bars->barSets()[1]->label(), QStringLiteral("InBound"));
    EXPECT_EQ(bars->barSets()[1]->at(2), 1);
    EXPECT_EQ(bars->barSets()[0]->at(0), 1);
    EXPECT_EQ(bars->barSets()[1]->count(), 3);

    // Leaving a chart page closes its read; the line-by-route chart is kept.
    pages->setCurrentIndex(TfrmLiveGraphs::LineByRoute);
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::LineByRoute); }));
    EXPECT_EQ(w->chartData(Chart_Kind::ExtUsage).groups(), 0);
    EXPECT_EQ(w->chartData(Chart_Kind::LineByRoute).groups(), 2);
    // The spy has to exist before the page changes, because it records only later emissions. The
    // count is checked without a wait, so the signal must be sent while setCurrentIndex() is still
    // running.
    QSignalSpy callCentre(w.get(), &TfrmLiveGraphs::callCentreEntered);
    pages->setCurrentIndex(TfrmLiveGraphs::CallCentre);
    EXPECT_EQ(callCentre.count(), 1);
    EXPECT_EQ(w->chartData(Chart_Kind::LineByRoute).groups(), 2);
    // The totals are shown only while the live-stats page is on show.
    w->totalLabel(0)->setText(QStringLiteral("x"));
    w->Update_Graph_Counters();
    EXPECT_EQ(w->totalLabel(0)->text(), QStringLiteral("x"));
    EXPECT_EQ(exceptions(), 0);
}

// What a bar chart draws: its groups' labels along the x-axis, each series'
// bars and the stacked totals above them.
struct Drawn_Bars {
    QStringList labels;
    QList<QList<double>> bars;
    QList<double> totals;
    double axisMax = 0;
};

Drawn_Bars drawn(QChart* chart) {
    Drawn_Bars d;
    if (auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0)))
        d.labels = x->categories();
    if (auto* y = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0)))
        d.axisMax = y->max();
    for (QAbstractSeries* s : chart->series()) {
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(s)) {
            for (const QBarSet* set : bars->barSets()) {
                QList<double> values;
                for (int g = 0; g < set->count(); ++g) values << set->at(g);
                d.bars << values;
            }
        } else if (auto* points = qobject_cast<QXYSeries*>(s)) {
            for (const QPointF& p : points->points()) d.totals << p.y();
        }
    }
    return d;
}

// Reads of the usage chart one after another, as its timer and refresh make
// them: a read that finds the same figures leaves the chart as it is, one
// with changed figures moves those bars and totals, and one with a new and
// a gone extension shows the new groups in number order, every figure with
// its own group.
TEST_F(DashboardWindowTest, ChartReadsShowChangedFiguresAndGroups) {
    auto w = openWindow();
    w->pages()->setCurrentIndex(TfrmLiveGraphs::ExtUsage);
    const auto read = [&] {
        w->Image_refresh0Click();
        EXPECT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
        return drawn(w->chart(Chart_Kind::ExtUsage));
    };
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
    const Drawn_Bars first = drawn(w->chart(Chart_Kind::ExtUsage));
    EXPECT_EQ(first.labels, (QStringList{"201", "202", "203"}));
    // OutBound, InBound, UnAnswered per extension; the totals above.
    EXPECT_EQ(first.bars, (QList<QList<double>>{{1, 1, 0}, {1, 0, 0}, {0, 0, 1}}));
    EXPECT_EQ(first.totals, (QList<double>{2, 1, 1}));
    EXPECT_DOUBLE_EQ(first.axisMax, 3);

    const Drawn_Bars same = read();
    EXPECT_EQ(same.labels, first.labels);
    EXPECT_EQ(same.bars, first.bars);
    EXPECT_EQ(same.totals, first.totals);

    // 203 makes two calls and 201 gets a third: the same groups, new figures
    // and a taller axis.
    call("2026-12-21 11:00:00", "O", "203", "11", "DIV2", "DEP3");
    call("2026-12-21 11:05:00", "O", "203", "11", "DIV2", "DEP3");
    call("2026-12-21 11:10:00", "U", "201", "11", "DIV1", "DEP1");
    const Drawn_Bars changed = read();
    EXPECT_EQ(changed.labels, (QStringList{"201", "202", "203"}));
    EXPECT_EQ(changed.bars, (QList<QList<double>>{{1, 1, 2}, {1, 0, 0}, {1, 0, 1}}));
    EXPECT_EQ(changed.totals, (QList<double>{3, 1, 3}));
    EXPECT_DOUBLE_EQ(changed.axisMax, 4);

    // 202's calls gone, 45 (a number below the others, a text after them)
    // and 2010 (after 203 by value, before it as text) new.
    f.database.admin().exec(QStringLiteral("DELETE FROM TelephoneCalls WHERE Extension = '202'"));
    call("2026-12-21 11:20:00", "I", "2010", "12", "DIV2", "DEP3");
    call("2026-12-21 11:30:00", "U", "45", "12", "DIV2", "DEP3");
    const Drawn_Bars regrouped = read();
    EXPECT_EQ(regrouped.labels, (QStringList{"45", "201", "203", "2010"}));
    EXPECT_EQ(regrouped.bars, (QList<QList<double>>{{0, 1, 2, 0}, {0, 1, 0, 1}, {1, 1, 1, 0}}));
    EXPECT_EQ(regrouped.totals, (QList<double>{1, 3, 3, 1}));
    // The read-outs follow the new groups.
    w->Hover_Group(Chart_Kind::ExtUsage, 3);
    EXPECT_EQ(w->readoutTexts(Chart_Kind::ExtUsage),
              (QStringList{"OUT: 0", "IN: 1", "UN: 0", "Tot: 1"}));
    EXPECT_EQ(exceptions(), 0);
}

// The cost chart's thin bars: values written upwards above them, the axis
// at round steps with room for the tallest label.
// A chart read again is only executed: each distinct chart and totals
// statement is prepared once on the dashboard's connection, and a new call
// still shows at the next read of the same prepared statement.
TEST_F(DashboardWindowTest, RepeatedReadsArePreparedOnceAndStillSeeNewCalls) {
    auto w = openWindow();
    const auto prepared = [&] {
        return f.context.reportSession().exec(
            QStringLiteral("SELECT count(*), count(DISTINCT statement) FROM "
                           "pg_prepared_statements WHERE name LIKE 'dash\\_%'"));
    };
    const auto readUsage = [&](int range) {
        w->Graph_ExtUsage(range);
        EXPECT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
    };
    readUsage(4);  // This-Month
    const db::Result first = prepared();
    ASSERT_GE(first.toInt(0, 0), 2) << "the totals and the chart";
    EXPECT_EQ(first.toInt(0, 0), first.toInt(0, 1)) << "one name per statement";
    EXPECT_EQ(w->chartData(Chart_Kind::ExtUsage).value(1, 2), 1);  // 203's call of 1 December
    call("2026-12-02 11:00:00", "I", "203", "12", "DIV2", "DEP3");
    readUsage(4);
    readUsage(4);
    EXPECT_EQ(prepared().toInt(0, 0), first.toInt(0, 0)) << "read again, prepared again";
    EXPECT_EQ(w->chartData(Chart_Kind::ExtUsage).value(1, 2), 2) << "the new call is counted";
}

TEST_F(DashboardWindowTest, CostChartTicksAreRoundAndItsLabelsSitAboveTheBars) {
    f.database.admin().exec(
        QStringLiteral("UPDATE TelephoneCalls SET CallCost = CASE Extension WHEN '201' THEN 0.85 "
                       "WHEN '202' THEN 7.2 ELSE 0 END"));
    auto w = openWindow();
    w->pages()->setCurrentIndex(TfrmLiveGraphs::ExtCosts);
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtCosts); }));
    QChart* chart = w->chart(Chart_Kind::ExtCosts);
    auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(axis);
    EXPECT_DOUBLE_EQ(axis->min(), 0);
    EXPECT_DOUBLE_EQ(axis->max(), 10);  // 7.20 and its label: 0, 2, 4 ... 10
    EXPECT_EQ(axis->tickCount(), 6);
    EXPECT_EQ(axis->labelFormat(), QStringLiteral("%.0f"));
    auto* bars = qobject_cast<QAbstractBarSeries*>(chart->series().value(0));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->labelsPosition(), QAbstractBarSeries::LabelsOutsideEnd);
    EXPECT_EQ(bars->labelsAngle(), -90);
    // The stacked usage chart keeps its labels in the bars, and whole ticks.
    w->pages()->setCurrentIndex(TfrmLiveGraphs::ExtUsage);
    ASSERT_TRUE(waitUntil([&] { return !w->chartBusy(Chart_Kind::ExtUsage); }));
    auto* usageAxis =
        qobject_cast<QValueAxis*>(w->chart(Chart_Kind::ExtUsage)->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(usageAxis);
    EXPECT_DOUBLE_EQ(usageAxis->max(), 3);  // 2 calls of 201, with room for the total
    EXPECT_EQ(usageAxis->tickCount(), 4);
}

// The server stopped under an open dashboard: the timers' reads stay quiet
// (their failures empty the figures), a refresh or a page the user picks
// says so in one box each.
TEST_F(DashboardWindowTest, ServerGoneIsShownForUserActionsOnly) {
    auto w = openWindow();
    f.database.setServerAway(true);
    w->Populate_MyCalls_Totals(0);  // as the blocks' restart timer does
    ASSERT_TRUE(waitUntil([&] { return !w->totalsBusy(); }));
    runPass(*w->blocks(), 20);
    QTest::qWait(50);
    EXPECT_TRUE(f.dialogs.shown().isEmpty()) << f.dialogs.texts().join(u'|').toStdString();

    const std::pair<const char*, std::function<void()>> actions[] = {
        {"a page picked", [&] { w->pages()->setCurrentIndex(TfrmLiveGraphs::ExtCosts); }},
        {"a chart's refresh", [&] { w->Image_refresh1Click(); }},
        {"the live-stats refresh",
         [&] {
             w->pages()->setCurrentIndex(TfrmLiveGraphs::LiveStats);
             f.dialogs.clear();
             w->Image_RefreshMyCallsClick();
         }},
    };
    for (const auto& [what, act] : actions) {
        SCOPED_TRACE(what);
        f.dialogs.clear();
        act();
        ASSERT_TRUE(waitUntil([&] { return !f.dialogs.shown().isEmpty(); }, 5000));
        QTest::qWait(100);
        ASSERT_EQ(f.dialogs.shown().size(), 1) << f.dialogs.texts().join(u'|').toStdString();
        EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Error);
        EXPECT_TRUE(f.dialogs.shown().first().text.startsWith(QStringLiteral(
            "The dashboard could not be read: the database server cannot be reached.")));
    }
    EXPECT_EQ(w->chartData(Chart_Kind::ExtCosts).groups(), 0);

    // The drill-down's window, opened for its calls, says so too.
    f.dialogs.clear();
    f.dialogs.answer(true);
    w->Show_Call_Details(0);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(f.dialogs.shown().size(), 2) << f.dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(f.dialogs.shown()[1].kind, DialogService::Kind::Error);
    EXPECT_TRUE(f.dialogs.shown()[1].text.startsWith(
        QStringLiteral("The calls could not be read: the database server cannot be reached.")));
    EXPECT_TRUE(viewExtensions.isEmpty());

    // A block the user adds is shown but cannot be kept: one box.
    f.dialogs.clear();
    ASSERT_TRUE(w->blocks()->Add_MyCalls_Block(QStringLiteral("E201"), QStringLiteral("201"), 0, 3,
                                               QStringLiteral("Ann Li")));
    ASSERT_TRUE(waitUntil([&] { return !f.dialogs.shown().isEmpty(); }, 5000));
    QTest::qWait(100);
    ASSERT_EQ(f.dialogs.shown().size(), 1) << f.dialogs.texts().join(u'|').toStdString();
    EXPECT_TRUE(f.dialogs.shown().first().text.startsWith(
        QStringLiteral("The block could not be saved: the database server cannot be reached.")));
    f.database.setServerAway(false);
}

TEST_F(DashboardWindowTest, DrillDownAsksThenShowsTheClassOldestFirst) {
    f.context.LiveDisplay_Settings.Display_ExtNum = true;
    f.context.LiveDisplay_Settings.Display_Name = false;
    f.context.LiveDisplay_Settings.Display_PinNum = true;
    f.holdLevel(1);
    auto w = openWindow();
    f.dialogs.answer(false);
    w->Show_Call_Details(0);
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral("Show OutGoing / Outgoing Transfer Calls in detail ?\r\rContinue ?"));

    f.dialogs.answer(true);
    w->Show_Call_Details(0);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(viewExtensions, (QStringList{"202", "201"}));
    EXPECT_EQ(viewTitle,
              QStringLiteral("Kalvo Remote:  View Live Calls|View Live Calls - Outbound"));
    EXPECT_FALSE(nameShown);
    EXPECT_FALSE(pinReal);
    EXPECT_TRUE(pinMasked);

    // Yesterday has no unanswered calls: an empty grid, nothing logged.
    w->selector(TfrmLiveGraphs::LiveStats)->setCurrentIndex(1);
    f.dialogs.answer(true);
    w->Show_Call_Details(1);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(viewExtensions.size() == 2);
    EXPECT_EQ(exceptions(), 0);
}

// Follows the blocks through one life: added, counted, held by a failure, removed, refilled and
// loaded again. Each stage builds on the state the previous one left, so the stages cannot be
// reordered.
TEST_F(DashboardWindowTest, BlocksAreCountedKeptPerWorkstationAndComeBack) {
    // Another workstation's block 1 must survive everything this one does.
    f.database.admin().execScript(QStringLiteral(
        "INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID, MyCallsType, MyCallsID, "
        "MyCallsNumber, MyCallsName, RangeID) VALUES ('FFFF-0000', 1, 1, 3, 'X', '201', 'Other', "
        "0);"
        "INSERT INTO MyCalls_SQL (UserBcc, BlockID, SQLCommand, SQLRange, SQLWhere) "
        "VALUES ('FFFF-0000', 1, 'x', 0, 'y')"));
    auto w = openWindow();
    TfrmMyCallsBlocks& b = *w->blocks();

    ASSERT_TRUE(b.Add_MyCalls_Block(QStringLiteral("E201"), QStringLiteral("201"), 0, 3,
                                    QStringLiteral("Ann Li")));
    EXPECT_EQ(b.cycle().state, 2);
    EXPECT_EQ(b.cycle().position, 1);
    b.Timer_MyCallsSQLTimer();
    EXPECT_EQ(b.cycle().state, 5);
    // Added while the cycle is still at work on block 1: the position jumps to the new block. That
    // is why only block 2 is checked after the next pass, and block 1 after a full refresh.
    ASSERT_TRUE(b.Add_MyCalls_Block(QStringLiteral("DIV2"), QStringLiteral("2"), 0, 1,
                                    QStringLiteral("Sales")));
    EXPECT_EQ(b.cycle().position, 2);
    EXPECT_EQ(b.blockTitle(1), QStringLiteral("Ext: [201]- Ann Li"));
    EXPECT_EQ(b.blockTitle(2), QStringLiteral("Div: [2]- Sales"));
    runPass(b);
    EXPECT_EQ(b.blockCounts(2), (QStringList{"1", "0", "1"}));  // in, out, unanswered
    b.Refresh_Live_Stats();
    runPass(b);
    EXPECT_EQ(b.blockCounts(1), (QStringList{"1", "1", "0"}));
    EXPECT_FALSE(b.ringVisible());

    // A block statement that fails holds the cycle there; the others keep their counts.
    f.context.session().exec(QStringLiteral("SET statement_timeout = 200"));
    db::Session& admin = f.database.admin();
    admin.exec(QStringLiteral("BEGIN"));
    // ACCESS EXCLUSIVE blocks even plain reads and is held until COMMIT. The workstation's count
    // statement therefore waits for the lock until its 200 ms timeout cancels it.
    admin.exec(QStringLiteral("LOCK TABLE TelephoneCalls IN ACCESS EXCLUSIVE MODE"));
    b.Refresh_Live_Stats();
    // A fixed number of ticks replaces runPass(), whose idle state is not reached while the table
    // is locked. After twelve ticks the position is still 1, so the cycle did not skip the failing
    // block.
    for (int i = 0; i < 12; ++i) {
        b.Timer_MyCallsSQLTimer();
        waitUntil([&b] { return !b.cycle().busy; });
    }
    EXPECT_EQ(b.cycle().state, 8);
    EXPECT_EQ(b.cycle().position, 1);
    EXPECT_EQ(b.blockCounts(2), (QStringList{"1", "0", "1"}));
    admin.exec(QStringLiteral("COMMIT"));
    f.context.session().exec(QStringLiteral("SET statement_timeout = 0"));
    // No new Refresh_Live_Stats() is needed: the held cycle goes on from block 1 once its
    // statement can run.
    runPass(b);
    EXPECT_EQ(b.blockCounts(1), (QStringList{"1", "1", "0"}));

    // Removing block 1 deletes this workstation's rows only.
    b.Remove_MyCalls_Block(1, 1);
    // The rows are deleted asynchronously, so the tables can be compared only after writesDone().
    ASSERT_TRUE(waitUntil([&b] { return b.writesDone(); }));
    EXPECT_FALSE(b.blockVisible(1));
    const db::Result display = admin.exec(
        QStringLiteral("SELECT UserBcc || ':' || BlockID FROM MyCallsDisplay ORDER BY 1"));
    QStringList rows;
    for (int r = 0; r < display.rows(); ++r) rows << display.text(r, 0);
    EXPECT_EQ(rows, (QStringList{"ABCD-1234:2", "FFFF-0000:1"}));
    const db::Result sql = admin.exec(QStringLiteral(
        "SELECT UserBcc || ':' || BlockID || ':' || SQLWhere FROM MyCalls_SQL ORDER BY 1"));
    rows.clear();
    for (int r = 0; r < sql.rows(); ++r) rows << sql.text(r, 0);
    // The stored condition uses the division's id, DIV2, and not the number 2 that the title
    // shows. Block 2 also keeps its number after block 1 has gone.
    EXPECT_EQ(rows, (QStringList{"ABCD-1234:2:AND DivisionsID = 'DIV2'", "FFFF-0000:1:y"}));

    // Fill page 1: number 1 is reused, the tenth add does nothing.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(b.Add_MyCalls_Block(QStringLiteral("E%1").arg(i), QString::number(300 + i), 0,
                                        3, QStringLiteral("N%1").arg(i)));
    // Block 2 and the eight new ones fill the nine places of page 1.
    EXPECT_EQ(f.context.Free_Slots.Page1, 0);
    EXPECT_TRUE(b.blockVisible(1));
    EXPECT_EQ(b.blockTitle(1), QStringLiteral("Ext: [300]- N0"));
    EXPECT_FALSE(b.Add_MyCalls_Block(QStringLiteral("E9"), QStringLiteral("999"), 0, 3,
                                     QStringLiteral("Too many")));
    EXPECT_TRUE(f.dialogs.texts().isEmpty());
    ASSERT_TRUE(waitUntil([&b] { return b.writesDone(); }));
    // Three columns of three: block 4 tops the middle column.
    EXPECT_EQ(b.blockGeometry(1).left(), 4);
    EXPECT_EQ(b.blockGeometry(4).top(), b.blockGeometry(1).top());
    EXPECT_GT(b.blockGeometry(4).left(), b.blockGeometry(1).right());
    // Numbers run down each column, so 3 and 9 end the first and the last column and share a row.
    EXPECT_EQ(b.blockGeometry(9).top(), b.blockGeometry(3).top());
    // `b` refers to a part of this window and must not be used from here on.
    w.reset();

    // A new start of the program reads this workstation's nine blocks back.
    AppContext& fresh = f.context;
    // `fresh` is the same context with its records emptied, so whatever is found in them below was
    // read from the database.
    fresh.MyCalls_Records.fill({});
    fresh.MyCalls_SQLCMD_Records.fill({});
    fresh.Free_Slots = {};
    TDataModule1 dm(fresh);
    dm.Load_MyCalls_Display();
    dm.Load_MyCalls_SQL();
    EXPECT_EQ(fresh.Free_Slots.Page1, 0);
    EXPECT_EQ(fresh.MyCalls_Records[2].MyCallsName, QStringLiteral("Sales"));
    EXPECT_EQ(fresh.MyCalls_Records[1].MyCallsNumber, QStringLiteral("300"));
    EXPECT_TRUE(fresh.MyCalls_SQLCMD_Records[9].Loaded);
    auto w2 = openWindow();
    for (int i = 1; i <= 9; ++i) EXPECT_TRUE(w2->blocks()->blockVisible(i)) << i;
}

TEST_F(DashboardWindowTest, AddingAskFirstAndPinsAreMaskedBelowLevelFive) {
    f.database.admin().execScript(QStringLiteral(
        "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES "
        "('DIV1', '1', 'North'), ('DIV2', '2', 'South');"
        "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, DivisionID) "
        "VALUES ('DEP1', '10', 'Sales', 'DIV1'), ('DEP2', '20', 'Stores', 'DIV2');"
        "INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName, LastName, "
        "DepartmentID) VALUES ('P1', '4455', '*****', 'Jo', 'Soap', 'DEP1'), "
        "('P2', '6677', '*****', 'Al', 'Kay', 'DEP2')"));
    f.holdLevel(1);
    auto w = openWindow();
    TfrmMyCallsBlocks& b = *w->blocks();
    QComboBox* div = b.picker(1);
    QComboBox* dep = b.picker(2);
    QComboBox* pin = b.picker(4);
    EXPECT_EQ(div->currentText(), QStringLiteral("None..."));
    EXPECT_EQ(dep->count(), 3);   // "None..." and all departments
    b.AdvTool_MycallsDivClick();  // nothing picked: nothing asked
    EXPECT_TRUE(f.dialogs.texts().isEmpty());

    // A department picked narrows the PIN list to its own.
    dep->setCurrentIndex(2);
    emit dep->activated(2);
    ASSERT_TRUE(waitUntil([&] { return b.pickersLoaded() && pin->count() == 2; }));
    pin->setCurrentIndex(1);
    EXPECT_EQ(pin->currentText(), QStringLiteral("*****"));
    f.dialogs.answer(true);
    b.AdvTool_MycallsPinClick();
    ASSERT_EQ(f.dialogs.texts().size(), 1);
    EXPECT_EQ(f.dialogs.texts()[0],
              QStringLiteral("Add Pin Number for: Al Kay to Mycalls display area ?\r\rContinue ?"));
    EXPECT_EQ(b.blockTitle(1), QStringLiteral("Pin: [*****]- Al Kay"));
    // The block keeps the number as the server shows it at level 1: masked.
    EXPECT_TRUE(f.context.MyCalls_Records[1].MyCallsNumber.startsWith(QStringLiteral("*****")));
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM MyCallsDisplay WHERE MyCallsNumber "
                                       "LIKE '%6677%'"))
                  .text(0, 0),
              QStringLiteral("0"));

    f.holdLevel(5);
    b.Set_Block_Title(1);
    EXPECT_EQ(b.blockTitle(1), QStringLiteral("Pin: [6677]- Al Kay"));
    // A division picked narrows the departments to its own.
    div->setCurrentIndex(1);
    emit div->activated(1);
    ASSERT_TRUE(waitUntil([&] { return dep->count() == 2; }));
    EXPECT_EQ(dep->itemText(1), QStringLiteral("Sales"));
    f.dialogs.answer(false);
    b.AdvTool_MycallsDivClick();
    EXPECT_EQ(f.dialogs.texts().value(1),
              QStringLiteral("Add Division: North to Mycalls display area ?\r\rContinue ?"));
    EXPECT_EQ(f.context.MyCalls_Records[2].PageID, 0);  // No adds nothing
    ASSERT_TRUE(waitUntil([&b] { return b.writesDone(); }));
}

}  // namespace
