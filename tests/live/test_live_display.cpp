// The live display panel: highlight tests, rows that fit, refreshes in
// place, column switches and masking, stored widths, a lost server.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "platform/db/async_query.h"
#include "platform/widgets/icons.h"
#include "remote_client/live/LiveDisplay.h"
#include "remote_client/live/Register_Live_Windows.h"
#include "remote_client/live/View_LiveRecords.h"
#include "remote_client/live_grid/Live_Column.h"
#include "remote_client/live_grid/Live_Highlight.h"
#include "remote_client/live_grid/Setup_Live_Grid.h"
#include "remote_client/main/DashboardPanels.h"
#include "remote_client/main/Modal_Windows.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Press, release, then the double-click event itself, as the window system
// delivers them.
void doubleClick(QTableView* grid, QPoint at) {
    // An item view takes its mouse events on its viewport, so `at` is in viewport coordinates, as
    // visualRect() returns them; sending them to the grid itself would miss the cells.
    QWidget* viewport = grid->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent press(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once: a window that the double-click opens and closes has come and
    // gone by the time this returns, so a caller can check the result on its next line.
    QCoreApplication::sendEvent(viewport, &press);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
}

// Every test gets a fresh fixture with its own connected client context. The tests write through
// the admin connection and read through the panel's own session, so a panel sees those rows as
// another session's work.
class LiveDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection comes first, because the panels built in the tests read through this
        // context's session. The context only borrows the pointer to `services`, which the fixture
        // owns.
        f.connect();
        f.context.services = &services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
    }

    // `count` calls a minute apart from `first`, Extension "E<n>" numbering them.
    void addCalls(int count, const QString& first = QStringLiteral("2026-12-21 08:00:00"),
                  int from = 0) {
        // The number g also shifts the time and picks the type. With `first` 10:00 and `from` 100,
        // two calls are E100 at 11:40 and E101 at 11:41. g % 5 + 1 walks the array, so E0 is 'O',
        // E1 'I', E2 'U', E3 'OT', E4 'IT' and E5 'O' again. Duration and DestinationName are left
        // unset.
        f.database.admin().exec(
            QStringLiteral(
                "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Show_CallDateTime, "
                "Show_Duration, Show_RingTime, Show_CallCost, Show_CallCostVAT) "
                "SELECT $1::timestamp + g * interval '1 minute', (ARRAY['O','I','U','OT','IT'])[g "
                "% 5 + 1], "
                "'E' || g, to_char($1::timestamp + g * interval '1 minute', 'DD/MM/YYYY "
                "HH24:MI:SS'), "
                "'0:30', '0:05', 'R1,00', 'R1,15' FROM generate_series($2::integer, $3::integer) "
                "g"),
            {first, from, from + count - 1});
    }

    QStringList extensions(const Live_Calls_Model& model) {
        // The column is found by object name, so the helper holds wherever "Ext" stands in the
        // column list. The texts come back in row order, which the tests compare as one joined
        // string.
        const int c = Live_Column_Index(model.columns(), QStringLiteral("cxGrid_LiveDisplay_Ext"));
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r) out << model.text(r, c);
        return out;
    }

    // Runs `action` and waits until the panel's read it started has ended.
    template <typename F>
    void andWait(TfrmLiveDisplay& panel, F action) {
        // The spy exists before the action runs, so a signal sent from inside the action is
        // counted too. Waiting without looking at the spy first would then hang until the time
        // limit for a signal that had already passed.
        QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
        action();
        if (refreshed.isEmpty()) {
            ASSERT_TRUE(refreshed.wait(10000));
        }
        // A remembered count is read from the event loop right after.
        for (int i = 0; i < 500 && panel.busy(); ++i) QTest::qWait(20);
        // A failed ASSERT leaves only this helper, not the test that called it. The loop above
        // allows 500 rounds of 20 ms, about ten seconds.
        ASSERT_FALSE(panel.busy());
    }

    // Entries come in the order they were written, as "Source|Message|ExceptionType". They are
    // read over the admin connection, so the log can still be read after a test has cut the
    // workstation's own one.
    QStringList exceptions() {
        const db::Result r = f.database.admin().exec(QStringLiteral(
            "SELECT Source, Message, ExceptionType FROM Exceptions ORDER BY ExceptionID"));
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0) + QLatin1Char('|') + r.text(i, 1) + QLatin1Char('|') + r.text(i, 2);
        return out;
    }

    ClientFixture f;
    RecordingServices services;
};

TEST_F(LiveDisplayTest, CostHighlightByDisplayText) {
    f.context.LiveDisplay_Settings.Highlight_Cost = 12.50;
    TfrmLiveDisplay panel(f.context);
    // The first character is dropped before the rest is read as a number, as the logged texts
    // show: "Rabc" logs "abc" and "R" logs an empty text. In "R1,234,56" the first comma has
    // become a point and the second has stayed, which leaves "1.234,56" unreadable. Such a text
    // gives false plus a log entry, while a text that fails the first-character test gives false
    // silently.
    const struct {
        QString text;
        bool highlighted;
        QString logged;  // ExceptionType of the log entry, empty for none
    } cases[] = {
        {QStringLiteral("R12,50"), false, {}},  // equal is not above
        {QStringLiteral("R12,51"), true, {}},   // one cent above
        {QStringLiteral("R 12,51"), true, {}},  // blank after the symbol, decimal comma
        {QStringLiteral("R 12,50"), false, {}},
        {QStringLiteral("R12.75"), true, {}},  // decimal point
        {QStringLiteral("R1250"), true, {}},
        {QStringLiteral("Z99"), true, {}},      // any capital stands for the symbol
        {QStringLiteral("[13"), true, {}},      // "[" closes the range
        {QStringLiteral("r12,75"), false, {}},  // lower case: never
        {QStringLiteral("12,75"), false, {}},   // digit first: never
        {QStringLiteral("$12,75"), false, {}},
        {QString(), false, {}},
        {QStringLiteral("Rabc"), false, QStringLiteral("StrToCurr: abc")},
        {QStringLiteral("R1,234,56"), false, QStringLiteral("StrToCurr: 1.234,56")},
        {QStringLiteral("R"), false, QStringLiteral("StrToCurr: ")},
    };
    // Expected entries are gathered in case order, which is also the order of ExceptionID, so the
    // two lists can be compared by position.
    QStringList expectedLog;
    for (const auto& c : cases) {
        EXPECT_EQ(panel.Cost_Over_Limit(c.text), c.highlighted) << c.text.toStdString();
        if (!c.logged.isEmpty()) expectedLog << c.logged;
    }
    const QStringList logged = exceptions();
    // The equal sizes prove that the readable and the skipped texts logged nothing, and they keep
    // the indexing below within both lists.
    ASSERT_EQ(logged.size(), expectedLog.size());
    for (int i = 0; i < logged.size(); ++i) {
        EXPECT_TRUE(logged[i].startsWith(QStringLiteral("frmLiveDisplay|")))
            << logged[i].toStdString();
        // The separator in front makes this a match of the whole ExceptionType. Without it, an
        // entry with a longer type that merely ends the same way would pass as well.
        EXPECT_TRUE(logged[i].endsWith(QLatin1Char('|') + expectedLog[i]))
            << logged[i].toStdString();
    }
}

TEST_F(LiveDisplayTest, DurationAndRingByLayoutLength) {
    // The length of the text chooses the layout before any digit is read: 4 is m:ss, 5 is mm:ss, 7
    // is h:mm:ss and 8 is hh:mm:ss. A ring time knows only the first two, so "1:00:01" is 3600 + 1
    // = 3601 seconds as a duration and 0 as a ring time. Whatever does not fit counts as 0.
    const struct {
        QString text;
        int duration;  // seconds as a duration
        int ring;      // seconds as a ring time
    } cases[] = {
        {QStringLiteral("1:05"), 65, 65},       // m:ss
        {QStringLiteral("10:00"), 600, 600},    // mm:ss
        {QStringLiteral("1:00:01"), 3601, 0},   // h:mm:ss; a ring time of 7 is 0
        {QStringLiteral("01:00:01"), 3601, 0},  // hh:mm:ss
        {QStringLiteral("1:05:0"), 0, 0},       // 6 characters
        {QStringLiteral("5"), 0, 0},
        {QStringLiteral("a:bc"), 0, 0},  // parts not digits
        {QStringLiteral("1:0x:00"), 0, 0},
        {QStringLiteral("٣:٠٥"), 0, 0},  // digits of another script
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Duration_Seconds(c.text), c.duration) << c.text.toStdString();
        EXPECT_EQ(Ring_Seconds(c.text), c.ring) << c.text.toStdString();
    }
    // The limits sit one second below or right at the tested values: "1:05" is 65 and over 64,
    // "1:04" is 64 and not over, because equal does not count.
    f.context.LiveDisplay_Settings.Highlight_Duration = 64;
    f.context.LiveDisplay_Settings.Highlight_Ring = 20;
    TfrmLiveDisplay panel(f.context);
    EXPECT_TRUE(panel.Duration_Over_Limit(QStringLiteral("1:05")));
    EXPECT_FALSE(panel.Duration_Over_Limit(QStringLiteral("1:04")));
    EXPECT_TRUE(panel.Duration_Over_Limit(QStringLiteral("01:00:01")));
    // This reads as a hundred minutes, but its six characters match no layout, so it counts as 0
    // seconds and stays under the limit.
    EXPECT_FALSE(panel.Duration_Over_Limit(QStringLiteral("100:00")));
    EXPECT_FALSE(panel.Duration_Over_Limit(QStringLiteral("x:99")));
    EXPECT_TRUE(panel.Ring_Over_Limit(QStringLiteral("0:21")));
    EXPECT_FALSE(panel.Ring_Over_Limit(QStringLiteral("0:20")));
    // One minute would be over the limit of 20, yet seven characters are no ring time and give 0.
    EXPECT_FALSE(panel.Ring_Over_Limit(QStringLiteral("0:01:00")));
    EXPECT_TRUE(exceptions().isEmpty()) << "unreadable times are not errors";
}

TEST_F(LiveDisplayTest, HighlightsAndIconsReachTheGrid) {
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Highlight_Cost = 10;
    s.Highlight_CostColor = QColor(255, 0, 0);
    s.Highlight_Duration = 60;
    s.Highlight_DurationColor = QColor(0, 0, 255);
    s.Highlight_Ring = 20;
    s.Highlight_RingColor = QColor(255, 0, 255);
    // Row by row against the limits 10, 60 and 20: the first call has 61 seconds, a ring time of
    // exactly 20, and costs 9,00 and 10,35. The second has exactly 60 seconds, a ring time of 21,
    // and costs 10,00 and 11,50. So each limit has one value on it or below it and one above it.
    // The last two calls are there for their pictures.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Show_Duration, Show_RingTime, "
        "Show_CallCost, "
        "Show_CallCostVAT) VALUES ('2026-12-21 08:00', 'O', '1:01', '0:20', 'R9,00', 'R10,35'), "
        "('2026-12-21 08:01', 'IT', '1:00', '0:21', 'R10,00', 'R11,50'), ('2026-12-21 08:02', 'U', "
        "'', '1:05', "
        "'', ''), ('2026-12-21 08:03', 'X', '', '', '', '')"));
    TfrmLiveDisplay panel(f.context);
    // A height of 200 gives at most (200 - 22) / 18 = 9 rows, less what a scroll bar takes, so all
    // four calls are read.
    panel.resize(900, 200);
    andWait(panel, [&] { panel.show(); });
    const Live_Calls_Model& m = panel.model();
    ASSERT_EQ(m.rowCount(), 4);
    // A cell without a highlight returns an empty variant for the foreground role, which converts
    // to an invalid QColor. That is why the checks below use isValid() for "not coloured".
    const auto colour = [&](int row, const char* name) {
        return m.data(m.index(row, panel.column(QString::fromLatin1(name))), Qt::ForegroundRole)
            .value<QColor>();
    };
    EXPECT_EQ(colour(0, "cxGrid_LiveDisplay_Duration"), QColor(0, 0, 255));
    EXPECT_FALSE(colour(1, "cxGrid_LiveDisplay_Duration").isValid());
    EXPECT_FALSE(colour(0, "cxGrid_LiveDisplay_Cost").isValid());
    // The column named CostExc shows Show_CallCostVAT. Here 10,35 is over 10, while the same
    // call's 9,00 in the Cost column is not, so the two cells of one row are judged apart.
    EXPECT_EQ(colour(0, "cxGrid_LiveDisplay_CostExc"), QColor(255, 0, 0));
    EXPECT_FALSE(colour(1, "cxGrid_LiveDisplay_Cost").isValid()) << "equal to the limit";
    EXPECT_EQ(colour(1, "cxGrid_LiveDisplay_CostExc"), QColor(255, 0, 0));
    EXPECT_FALSE(colour(0, "cxGrid_LiveDisplay_RingTime").isValid());
    EXPECT_EQ(colour(1, "cxGrid_LiveDisplay_RingTime"), QColor(255, 0, 255));

    const int icons = panel.column(QStringLiteral("cxGrid_LiveDisplay_Icons"));
    EXPECT_EQ(icons, 0);
    const auto iconOf = [&](int row) {
        return m.data(m.index(row, icons), Qt::DecorationRole).value<QIcon>();
    };
    // QIcon has no comparison of its own, so the two icons are drawn at one size and their pixels
    // compared.
    const auto sameIcon = [](const QIcon& a, const QIcon& b) {
        return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
    };
    EXPECT_TRUE(sameIcon(iconOf(0), kalvoIcon(QStringLiteral("call_out"))));
    // The second call's code is 'IT', so this also shows that the two-letter code takes the same
    // picture as an incoming call.
    EXPECT_TRUE(sameIcon(iconOf(1), kalvoIcon(QStringLiteral("call_in"))));
    EXPECT_TRUE(sameIcon(iconOf(2), kalvoIcon(QStringLiteral("call_unanswered"))));
    // This keeps the comparisons above honest: if the icons all came out blank, they would all be
    // equal and the three checks would pass for nothing.
    EXPECT_FALSE(sameIcon(iconOf(0), iconOf(1)));
    EXPECT_TRUE(iconOf(3).isNull()) << "a code outside the five has no picture";
    // The picture column has neither cell text nor a caption; the call's code does not show up as
    // text beside the icon.
    EXPECT_TRUE(m.data(m.index(0, icons), Qt::DisplayRole).isNull());
    EXPECT_EQ(m.headerData(icons, Qt::Horizontal).toString(), QString());
    EXPECT_TRUE(exceptions().isEmpty());
}

TEST_F(LiveDisplayTest, RowsThatFitTheHeight) {
    // Thirty calls are more than the largest height here can hold, so the number read is set by
    // the height and not by the table.
    addCalls(30);
    TfrmLiveDisplay panel(f.context);
    // Wide enough for every column: no horizontal scroll bar.
    panel.resize(2400, 300);
    andWait(panel, [&] { panel.show(); });
    // The count is (height - 22) / 18 in whole numbers, cut toward zero: 4 gives -18 / 18 = -1, 5
    // gives -17 / 18 = 0, 39 gives 17 / 18 = 0, 40 gives 1, 58 gives 2 and 400 gives 378 / 18 =
    // 21. The -1 is stored as it is and reads no calls.
    const struct {
        int height;
        int rows;   // LiveDisplay_Rows
        int shown;  // calls read
    } cases[] = {{4, -1, 0}, {5, 0, 0}, {39, 0, 0}, {40, 1, 1}, {400, 21, 21}, {58, 2, 2}};
    for (const auto& c : cases) {
        // Each resize must end in a refresh of its own, since andWait waits for the signal. From 5
        // to 39 the count stays 0 and the signal is still expected.
        andWait(panel, [&] { panel.resize(2400, c.height); });
        EXPECT_EQ(panel.grid()->height(), c.height);
        EXPECT_EQ(f.context.values.LiveDisplay_Rows, c.rows) << c.height;
        EXPECT_EQ(panel.model().rowCount(), c.shown) << c.height;
    }
    // The newest calls, oldest first, the newest current.
    andWait(panel, [&] { panel.resize(2400, 400); });
    const QStringList shown = extensions(panel.model());
    ASSERT_EQ(shown.size(), 21);
    // Of E0 to E29 the newest 21 begin at 30 - 21 = 9.
    EXPECT_EQ(shown.first(), QStringLiteral("E9"));
    EXPECT_EQ(shown.last(), QStringLiteral("E29"));
    EXPECT_EQ(panel.grid()->currentIndex().row(), 20);
    EXPECT_TRUE(exceptions().isEmpty()) << "a negative count is no error";

    // Narrower than its columns: the scroll bar's height comes off the rows,
    // so the newest call is shown whole and nothing scrolls up and down.
    QTableView* grid = panel.grid();
    andWait(panel, [&] { panel.resize(600, 400); });
    // The height of a scroll bar depends on the widget style, so the expected count is worked out
    // from the real bar and not written as a fixed number.
    const int bar = grid->horizontalScrollBar()->sizeHint().height();
    ASSERT_GT(bar, 0);
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    EXPECT_EQ(f.context.values.LiveDisplay_Rows, (400 - 22 - bar) / 18);
    const int last = panel.model().rowCount() - 1;
    ASSERT_EQ(last, f.context.values.LiveDisplay_Rows - 1);
    // The bottom edge of the last row is its top plus its height, both in viewport coordinates,
    // and the viewport ends where the scroll bar begins.
    EXPECT_LE(grid->rowViewportPosition(last) + grid->rowHeight(last), grid->viewport()->height())
        << "the newest call is not cut by the scroll bar";
    // With the first row at 0 as well, the rows fit between top and bottom without any vertical
    // scrolling.
    EXPECT_EQ(grid->rowViewportPosition(0), 0);
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    // Columns switched off until the rest fit: the row comes back.
    andWait(panel, [&] { panel.Apply_LiveDisplay_Columns(); });
    // Hiding columns removes the need for the sideways bar, which gives its height back to the
    // rows. Applying the switches has to start that new read by itself, because nothing is resized
    // here.
    EXPECT_FALSE(Live_Grid_Scrolls_Sideways(grid));
    EXPECT_EQ(f.context.values.LiveDisplay_Rows, 21);
    EXPECT_EQ(panel.model().rowCount(), 21);
}

TEST_F(LiveDisplayTest, RefreshReplacesRowsInPlace) {
    addCalls(3);
    // Two calls in the same second: the later record is the newer call.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, Extension) VALUES ('2026-12-21 09:00', 'T1'), "
        "('2026-12-21 09:00', 'T2')"));
    TfrmLiveDisplay panel(f.context);
    // 22 + 6 * 18 = 130 pixels give (130 - 22) / 18 = 6 rows, one more than the five calls, so the
    // grid starts with a free row.
    panel.resize(2400, 22 + 6 * 18);
    andWait(panel, [&] { panel.show(); });
    ASSERT_EQ(f.context.values.LiveDisplay_Rows, 6);
    EXPECT_EQ(extensions(panel.model()).join(QLatin1Char(',')), QStringLiteral("E0,E1,E2,T1,T2"))
        << "fewer calls than rows: all of them, oldest first";
    EXPECT_EQ(panel.grid()->currentIndex().row(), 4);

    // The spies start after the first fill, so they count what the later refreshes do. The insert,
    // remove and reset spies are not cleared before the end of the test.
    QSignalSpy resets(&panel.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&panel.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&panel.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&panel.model(), &QAbstractItemModel::dataChanged);
    // Calls written by another session appear at the bottom at the next refresh.
    addCalls(2, QStringLiteral("2026-12-21 10:00:00"), 100);
    // Five rows plus two new calls make seven for six places: E0 leaves at the top, and E100 and
    // E101 arrive at the bottom.
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    EXPECT_EQ(extensions(panel.model()).join(QLatin1Char(',')),
              QStringLiteral("E1,E2,T1,T2,E100,E101"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 1);
    // One signal covers both new rows, so calls that arrive together are inserted as one range.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 0) << "rows that stay are not redrawn";
    EXPECT_EQ(panel.grid()->currentIndex().row(), 5) << "the newest call stays current";
    EXPECT_EQ(resets.count(), 0);

    // Calls whose cells change are redrawn where they stand, with their new
    // texts, ASCII or not; a row with a name out of ASCII that stays as it
    // was is not redrawn.
    const int name =
        Live_Column_Index(panel.model().columns(), QStringLiteral("cxGrid_LiveDisplay_Name"));
    // This takes the top row of each change signal and empties the spy, so the next call reports
    // only what came after. It relies on one signal per changed row: a single signal over rows 1
    // and 2 would be listed as 1 alone.
    const auto changedRows = [&] {
        QList<int> rows;
        for (const QList<QVariant>& signal : changed) rows << signal.at(0).toModelIndex().row();
        changed.clear();
        return rows;
    };
    f.database.admin().exec(QStringLiteral(
        "UPDATE TelephoneCalls SET DestinationName = 'Zoë' WHERE Extension IN ('T1', 'E100')"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    // T1 stands in row 2 and E100 in row 4. Their neighbours did not change and must not be
    // listed.
    EXPECT_EQ(changedRows(), (QList<int>{2, 4}));
    EXPECT_EQ(panel.model().text(2, name), QStringLiteral("Zoë"));
    f.database.admin().exec(
        QStringLiteral("UPDATE TelephoneCalls SET DestinationName = 'Zoé' WHERE Extension = 'T1'"));
    // The new extension text does not make this another call: the row is matched by its record, so
    // it is redrawn in place and not removed and inserted.
    f.database.admin().exec(
        QStringLiteral("UPDATE TelephoneCalls SET Extension = 'F2' WHERE Extension = 'E2'"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    // F2 is row 1 and T1 is row 2. E100 in row 4 still has its "Zoë", compares equal and is left
    // alone.
    EXPECT_EQ(changedRows(), (QList<int>{1, 2}));
    EXPECT_EQ(extensions(panel.model()).join(QLatin1Char(',')),
              QStringLiteral("E1,F2,T1,T2,E100,E101"));
    EXPECT_EQ(panel.model().text(2, name), QStringLiteral("Zoé"));
    EXPECT_EQ(panel.model().text(4, name), QStringLiteral("Zoë"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    EXPECT_TRUE(changedRows().isEmpty()) << "nothing changed";
    // The two are the one removal and the one insertion of the first refresh above; the three
    // refreshes after it added none.
    EXPECT_EQ(inserted.count() + removed.count() + resets.count(), 2);
}

TEST_F(LiveDisplayTest, CallsThatRaisedAnAlertAreMarked) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration) VALUES ('long', 'Duration', "
        "100)"));
    // These three calls carry no Duration. Of the two calls added next, 500 is over the rule's 100
    // and 99 is just under it, so one call of five is to be marked.
    addCalls(3);
    f.database.admin().exec(
        QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Duration) "
                       "VALUES ('2026-12-21 08:10:00', 'O', 'E9', 500), "
                       "('2026-12-21 08:11:00', 'O', 'E10', 99)"));
    TfrmLiveDisplay panel(f.context);
    // The whole read, then one from the grid's oldest call.
    for (int i = 0; i < 2; ++i) {
        // The panel is not shown here: a read can be asked for directly with a count. Ten are
        // asked for and five exist, so all of them come.
        andWait(panel, [&] { panel.Populate_Live_Data_SQL(10); });
        const Live_Calls_Model& m = panel.model();
        ASSERT_EQ(extensions(m).join(QLatin1Char(',')), QStringLiteral("E0,E1,E2,E9,E10"));
        QStringList marked;
        for (int r = 0; r < m.rowCount(); ++r) {
            // The role, the background and alerted() must agree for every row. A mark that reached
            // the model but not the painted cell would fail here.
            EXPECT_EQ(m.data(m.index(r, 1), Live_Calls_Model::Live_Alert_Role).toBool(),
                      m.alerted(r));
            EXPECT_EQ(m.data(m.index(r, 1), Qt::BackgroundRole).isValid(), m.alerted(r));
            if (m.alerted(r)) marked << extensions(m)[r];
        }
        // The second round expects the same single mark, so a refresh neither loses the mark nor
        // spreads it to other calls.
        EXPECT_EQ(marked, QStringList{QStringLiteral("E9")}) << "read " << i;
    }
}

TEST_F(LiveDisplayTest, RefreshesOverMonthTablesRunOnOnePlanAndOutliveTheServerDroppingIt) {
    // Calls of three months, each in its month's table.
    addCalls(3, QStringLiteral("2026-10-31 23:58:00"));
    // The numbers shift the times. In the first batch E2 is two minutes after 23:58 on 31 October,
    // thus 1 November 00:00, the only November call. E10 here is ten minutes after 23:58 and falls
    // on 1 December at 00:08. With E0 and E1 in October, three months are filled.
    addCalls(3, QStringLiteral("2026-11-30 23:58:00"), 10);
    addCalls(3, QStringLiteral("2026-12-21 08:00:00"), 20);
    f.database.admin().exec(QStringLiteral("SELECT TelephoneCalls_Make_Partitions()"));
    // tableoid names the table that physically holds a row, so counting its distinct values shows
    // that the calls really lie in at least three month tables and that the plans below span them.
    ASSERT_GE(f.database.admin()
                  .exec(QStringLiteral("SELECT count(DISTINCT tableoid) FROM TelephoneCalls"))
                  .toInt(0, 0),
              3);
    TfrmLiveDisplay panel(f.context);
    // The first read meets an empty grid and goes through all calls. The two after it start from
    // the oldest call in the grid, which gives one run of the first statement and two of the
    // second.
    for (int i = 0; i < 3; ++i) andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(extensions(panel.model()).join(QLatin1Char(',')),
              QStringLiteral("E11,E12,E20,E21,E22"));
    // pg_prepared_statements lists the statements of the session that asks, so the question has to
    // go over the panel's session; the admin connection would see none of them.
    db::Session& session = f.context.session();
    const auto plans = [&](const char* name) {
        // The text is the number of runs on a generic plan, then on a custom one: "2 0" is two
        // runs, both on the plan that does not depend on the parameter values.
        return session
            .exec(QStringLiteral("SELECT generic_plans || ' ' || custom_plans FROM "
                                 "pg_prepared_statements WHERE name = $1"),
                  {QString::fromLatin1(name)})
            .text(0, 0);
    };
    EXPECT_EQ(plans("live_data_livedata"), QStringLiteral("1 0"));
    EXPECT_EQ(plans("live_since_livedata"), QStringLiteral("2 0"))
        << "prepared once, one plan for every refresh from the grid's oldest call";

    // The server forgets the session's statements: the next refresh
    // prepares again and shows the call written meanwhile.
    session.exec(QStringLiteral("DEALLOCATE ALL"));
    addCalls(1, QStringLiteral("2026-12-21 09:00:00"), 30);
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(extensions(panel.model()).join(QLatin1Char(',')),
              QStringLiteral("E12,E20,E21,E22,E30"));
    // The counters belong to the newly prepared statement and began again at zero, so one run is
    // counted and not three.
    EXPECT_EQ(plans("live_since_livedata"), QStringLiteral("1 0"));
    // Preparing again is part of a normal refresh and leaves no entry in the log.
    EXPECT_TRUE(exceptions().isEmpty());
}

TEST_F(LiveDisplayTest, ARefreshReadsFromTheOldestShownCallUntilShownCallsGoAway) {
    addCalls(8);  // E0..E7, a minute apart
    TfrmLiveDisplay panel(f.context);
    const auto refresh = [&](int count) {
        // andWait has a spy of its own for the waiting; this second one spans the whole refresh
        // and counts its signals.
        QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
        andWait(panel, [&] { panel.Populate_Live_Data_SQL(count); });
        EXPECT_EQ(refreshed.count(), 1) << "one refresh, however many reads it took";
        return extensions(panel.model()).join(QLatin1Char(',')).toStdString();
    };
    // Runs are summed over both plan kinds. While the statement has not been prepared there is no
    // row at all, and coalesce turns the empty sum into 0.
    const auto sinceRuns = [&] {
        return f.context.session()
            .exec(QStringLiteral("SELECT coalesce(sum(generic_plans + custom_plans), 0) FROM "
                                 "pg_prepared_statements WHERE name = 'live_since_livedata'"))
            .toInt(0, 0);
    };
    EXPECT_EQ(refresh(5), "E3,E4,E5,E6,E7");
    EXPECT_EQ(sinceRuns(), 0) << "an empty grid reads all calls";

    addCalls(2, QStringLiteral("2026-12-21 10:00:00"), 100);
    // From E3 on there are now seven calls, enough for five rows, so the shorter read is
    // sufficient.
    EXPECT_EQ(refresh(5), "E5,E6,E7,E100,E101");
    EXPECT_EQ(sinceRuns(), 1);

    // Shown calls deleted: from the oldest shown call on only three are
    // left, so the newest five come from all calls.
    f.database.admin().exec(
        QStringLiteral("DELETE FROM TelephoneCalls WHERE Extension IN ('E6', 'E100')"));
    // The grid's oldest call is E5, and from there E5, E7 and E101 remain: three for five rows.
    // The short read comes up short, and the full read that follows brings back E3 and E4.
    EXPECT_EQ(refresh(5), "E3,E4,E5,E7,E101");
    // The short read was tried before the full one, so it counts although its result was not
    // enough.
    EXPECT_EQ(sinceRuns(), 2);

    // More rows fit than the grid holds.
    EXPECT_EQ(refresh(7), "E1,E2,E3,E4,E5,E7,E101");
    // Five rows are held and seven are wanted. Nothing older than the grid's first call could come
    // from the short read, so it is skipped and the count stays at 2.
    EXPECT_EQ(sinceRuns(), 2);

    // The newest call moved back before every other one.
    f.database.admin().exec(QStringLiteral(
        "UPDATE TelephoneCalls SET CallDateTime = '2026-12-21 07:00' WHERE Extension = 'E101'"));
    // E101 now lies before E0. From E1 on there are six calls for seven rows, so all calls are
    // read again. Eight exist, and E101 is the oldest of them and drops out.
    EXPECT_EQ(refresh(7), "E0,E1,E2,E3,E4,E5,E7");
    EXPECT_EQ(sinceRuns(), 3);
    EXPECT_TRUE(exceptions().isEmpty());
}

TEST_F(LiveDisplayTest, NewCallsInAFullGridMoveItsRowsUpInPlace) {
    // The calls written by addCalls cost 1,00 and 1,15, far under 25, so a highlight seen later
    // can only come from the call added for it.
    f.context.LiveDisplay_Settings.Highlight_Cost = 25;
    f.context.LiveDisplay_Settings.Highlight_CostColor = QColor(255, 0, 0);
    addCalls(6);
    TfrmLiveDisplay panel(f.context);
    panel.resize(2400, 22 + 6 * 18);
    andWait(panel, [&] { panel.show(); });
    // Six calls fill the six rows. A full grid is the condition for the rows to move up in place;
    // with a free row the refresh removes and inserts instead.
    ASSERT_EQ(extensions(panel.model()).join(QLatin1Char(',')),
              QStringLiteral("E0,E1,E2,E3,E4,E5"));
    const Live_Calls_Model& m = panel.model();
    const int name = panel.column(QStringLiteral("cxGrid_LiveDisplay_Name"));
    const int icons = panel.column(QStringLiteral("cxGrid_LiveDisplay_Icons"));
    const auto colour = [&](int row, const char* column) {
        return m.data(m.index(row, panel.column(QString::fromLatin1(column))), Qt::ForegroundRole)
            .value<QColor>();
    };

    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    // Two new calls, the second over the cost limit and unanswered; a call
    // that stays changed meanwhile.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Show_CallCost, "
        "Show_CallCostVAT) VALUES ('2026-12-21 10:00', 'O', 'E100', 'R1,00', 'R1,15'), "
        "('2026-12-21 10:01', 'U', 'E101', 'R90,00', 'R103,50')"));
    // E3 both moves and changes: it goes from row 3 to row 1 and gets a name in the same refresh.
    f.database.admin().exec(
        QStringLiteral("UPDATE TelephoneCalls SET DestinationName = 'Zoë' WHERE Extension = 'E3'"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    EXPECT_EQ(extensions(m).join(QLatin1Char(',')), QStringLiteral("E2,E3,E4,E5,E100,E101"));
    // With two new calls in six rows, what was in row 2 is now in row 0, and so on. The number of
    // rows stays the same, so the grid need not be told of any row leaving or arriving.
    EXPECT_EQ(inserted.count() + removed.count() + resets.count(), 0);
    ASSERT_EQ(changed.count(), 1) << "one change of every row";
    EXPECT_EQ(changed[0].at(0).toModelIndex(), m.index(0, 0));
    // The one change runs from the first cell to the last, because after the move every row shows
    // another call.
    EXPECT_EQ(changed[0].at(1).toModelIndex(), m.index(5, m.columnCount() - 1));
    EXPECT_EQ(m.text(1, name), QStringLiteral("Zoë")) << "a moved call that changed";
    // Row 0 is now E2, which has no name. The name given to E3 must land in that call's row and
    // nowhere else.
    EXPECT_EQ(m.text(0, name), QString());
    EXPECT_EQ(colour(5, "cxGrid_LiveDisplay_Cost"), QColor(255, 0, 0));
    EXPECT_EQ(colour(5, "cxGrid_LiveDisplay_CostExc"), QColor(255, 0, 0));
    // Row 4 is E100 at 1,00 and row 3 is E5. The highlight belongs to E101 and must not spill over
    // to the rows above it.
    EXPECT_FALSE(colour(4, "cxGrid_LiveDisplay_Cost").isValid());
    EXPECT_FALSE(colour(3, "cxGrid_LiveDisplay_Cost").isValid());
    const QIcon unanswered = m.data(m.index(5, icons), Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(unanswered.pixmap(16, 16).toImage(),
              kalvoIcon(QStringLiteral("call_unanswered")).pixmap(16, 16).toImage());
    EXPECT_EQ(panel.grid()->currentIndex().row(), 5) << "the newest call is current";
    // The selection moves along with the current row. If the earlier one were kept, two rows would
    // be selected.
    EXPECT_EQ(panel.grid()->selectionModel()->selectedRows().size(), 1);

    // A call gone from the middle: the rows are not the shown ones moved up,
    // and go through the removal and insertion of their own.
    changed.clear();
    f.database.admin().exec(QStringLiteral("DELETE FROM TelephoneCalls WHERE Extension = 'E4'"));
    // This call is written at 11:00 plus 102 minutes, 12:42, later than E101 at 10:01, so it takes
    // the last row that E4's removal frees.
    addCalls(1, QStringLiteral("2026-12-21 11:00:00"), 102);
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    EXPECT_EQ(extensions(m).join(QLatin1Char(',')), QStringLiteral("E2,E3,E5,E100,E101,E102"));
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    // E2, E3, E5, E100 and E101 are the same calls with the same texts, so the removal of one row
    // and the insertion of another say all there is to say.
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(m.text(1, name), QStringLiteral("Zoë"));
    EXPECT_EQ(panel.grid()->currentIndex().row(), 5);
}

TEST_F(LiveDisplayTest, ARefreshEndsOnTheNewestCallWhereTheUserScrolledSideways) {
    addCalls(4);
    TfrmLiveDisplay panel(f.context);
    // The 30 extra pixels leave room for the sideways scroll bar beside eight rows, so the five
    // calls of this test fit and nothing needs to scroll up or down.
    panel.resize(600, 22 + 8 * 18 + 30);
    andWait(panel, [&] { panel.show(); });
    QTableView* grid = panel.grid();
    QScrollBar* sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the columns are wider than the panel";
    // The user picks an older call by its first column, then scrolls right
    // until that column is out of sight.
    grid->setCurrentIndex(panel.model().index(1, 0));
    // Two thirds of the way is neither end of the range, so a jump to the left edge as well as one
    // to the right edge would be noticed.
    sideways->setValue(sideways->maximum() * 2 / 3);
    const int across = sideways->value();
    // Only when the offset is larger than the width of the first column is that column fully out
    // of sight. Otherwise making its cell current would need no scrolling, and the test would
    // prove nothing.
    ASSERT_GT(across, grid->columnWidth(0));

    addCalls(1, QStringLiteral("2026-12-21 11:00:00"), 100);
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    const int ext = panel.column(QStringLiteral("cxGrid_LiveDisplay_Ext"));
    ASSERT_EQ(panel.model().rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 4) << "the newest call is current after a refresh";
    EXPECT_EQ(panel.model().text(grid->currentIndex().row(), ext), QStringLiteral("E100"));
    // A view scrolls to a cell that becomes current, and here that would pull the first column
    // back into sight. The refresh has to move the current row and still keep the offset the user
    // chose.
    EXPECT_EQ(sideways->value(), across) << "the sideways scroll stays";
    // The same without a new call.
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(f.context.values.LiveDisplay_Rows); });
    EXPECT_EQ(sideways->value(), across);
}

TEST_F(LiveDisplayTest, OnlyShownCostColumnsAreTested) {
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Highlight_Cost = 1;
    // Both costs of the first call are unreadable, with different texts, so the log tells which of
    // the two columns was tested. The second call is over the limit of 1 in both.
    s.Display_Cost = false;
    s.Display_Cost_VAT = true;
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Show_CallCost, Show_CallCostVAT) "
        "VALUES ('2026-12-21 08:00', 'O', 'Rabc', 'Rxyz'), ('2026-12-21 08:01', 'O', 'R5,00', "
        "'R5,75')"));
    TfrmLiveDisplay panel(f.context);
    panel.resize(900, 200);
    // As the main window embeds it: shown, then the switches applied.
    andWait(panel, [&] {
        // Both steps run in one action, before the event loop delivers the calls. The Cost column
        // is visible by design, so switching it off after the rows had arrived would leave "abc"
        // in the log.
        panel.show();
        panel.Apply_LiveDisplay_Columns();
    });
    ASSERT_EQ(panel.model().rowCount(), 2);
    QStringList logged = exceptions();
    ASSERT_EQ(logged.size(), 1) << "only the shown cost column is read";
    EXPECT_TRUE(logged[0].endsWith(QStringLiteral("|StrToCurr: xyz"))) << logged[0].toStdString();
    const Live_Calls_Model& m = panel.model();
    const int vat = panel.column(QStringLiteral("cxGrid_LiveDisplay_CostExc"));
    EXPECT_TRUE(m.highlighted(1, vat));
    // The same two calls are read again. Their cells keep their earlier result, so the unreadable
    // text is not logged a second time.
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(2); });
    EXPECT_EQ(exceptions().size(), 1) << "a call is tested once, not at every refresh";

    // Switched on, the other column's cells are tested (and highlighted) now.
    s.Display_Cost = true;
    // No wait follows, so the switch itself must test the rows already in the grid before it
    // returns.
    panel.Apply_LiveDisplay_Columns();
    logged = exceptions();
    ASSERT_EQ(logged.size(), 2);
    EXPECT_TRUE(logged[1].endsWith(QStringLiteral("|StrToCurr: abc"))) << logged[1].toStdString();
    EXPECT_TRUE(m.highlighted(1, panel.column(QStringLiteral("cxGrid_LiveDisplay_Cost"))));
    s.Display_Cost = false;
    panel.Apply_LiveDisplay_Columns();
    s.Display_Cost = true;
    panel.Apply_LiveDisplay_Columns();
    // Hiding a column does not discard its results: showing Cost again finds them and adds no
    // entry.
    EXPECT_EQ(exceptions().size(), 2);
}

TEST_F(LiveDisplayTest, OneReadAtATime) {
    addCalls(20);
    TfrmLiveDisplay panel(f.context);
    QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
    panel.Populate_Live_Data_SQL(3);
    ASSERT_TRUE(panel.busy());
    panel.Populate_Live_Data_SQL(3);  // the same read is running: nothing new
    // The waiting request is a single place and not a queue: 7 replaces 9, so the read of nine
    // never runs. That makes two refreshes in all, of three and of seven calls.
    panel.Populate_Live_Data_SQL(9);  // a new count: read when the first ends
    panel.Populate_Live_Data_SQL(7);
    for (int i = 0; i < 1000 && (refreshed.count() < 2 || panel.busy()); ++i) QTest::qWait(10);
    // Once two refreshes are in and the panel is idle, this pause gives an unwanted third read the
    // time to show itself in the count below.
    QTest::qWait(50);
    EXPECT_EQ(refreshed.count(), 2);
    EXPECT_EQ(panel.model().rowCount(), 7);
}

// A notice of new calls that comes while a read runs is read after it: the
// running read may have begun before the calls' commit.
TEST_F(LiveDisplayTest, NewCallsWhileAReadRunsAreReadAfterIt) {
    addCalls(20);
    TfrmLiveDisplay panel(f.context);
    QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
    panel.Populate_Live_Data_SQL(3);
    ASSERT_TRUE(panel.busy());
    // Unlike a repeated Populate_Live_Data_SQL(3), which is dropped while the same count is being
    // read, a notice with that count asks for another read.
    panel.New_Calls(3);
    panel.New_Calls(3);  // two notices during one read: one more read
    for (int i = 0; i < 1000 && (refreshed.count() < 2 || panel.busy()); ++i) QTest::qWait(10);
    QTest::qWait(50);
    // One for the read that was running and one for both notices together.
    EXPECT_EQ(refreshed.count(), 2);
    // Idle, a notice reads at once.
    panel.New_Calls(3);
    EXPECT_TRUE(panel.busy());
    for (int i = 0; i < 1000 && panel.busy(); ++i) QTest::qWait(10);
    EXPECT_EQ(refreshed.count(), 3);
    EXPECT_EQ(panel.model().rowCount(), 3);
}

TEST_F(LiveDisplayTest, ARefreshWaitsForAnotherWindowsStatementWithoutBlocking) {
    addCalls(5);
    TfrmLiveDisplay panel(f.context);
    // Another window's statement holds the shared session for a while.
    std::unique_ptr<db::AsyncQuery> other(
        f.context.session().execAsync(QStringLiteral("SELECT pg_sleep(0.6)")));
    // The clock covers only the call that asks for the refresh, not the read itself.
    QElapsedTimer clock;
    clock.start();
    panel.Populate_Live_Data_SQL(3);
    // The other statement sleeps 600 ms. A call that waited for the session would take about that
    // long, and 300 leaves room on both sides for a slow machine.
    EXPECT_LT(clock.elapsed(), 300) << "the refresh does not wait for the session";
    // The panel counts as busy from the moment it is asked, even while its read is still waiting
    // for the session.
    EXPECT_TRUE(panel.busy());
    QSignalSpy refreshed(&panel, &TfrmLiveDisplay::Live_Data_Refreshed);
    ASSERT_TRUE(refreshed.wait(10000));
    // The refresh waited its turn: the other window's statement ran to its end and was not
    // cancelled to make way.
    EXPECT_TRUE(other->isDone());
    EXPECT_EQ(panel.model().rowCount(), 3);
    EXPECT_TRUE(exceptions().isEmpty());
}

TEST_F(LiveDisplayTest, FailedReadsEmptyTheGridUntilTheServerAnswersAgain) {
    addCalls(10);
    TfrmLiveDisplay panel(f.context);
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    ASSERT_EQ(panel.model().rowCount(), 5);

    // The connection is cut under the workstation.
    f.database.admin().exec(
        QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                       "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
    // The statement above spares its own session, so the admin connection lives on for the log,
    // and it waits up to 5000 ms for the others to end, so the cut is complete before this
    // refresh. A failed read must send the refresh signal too, or andWait would time out.
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(panel.model().rowCount(), 0);
    QStringList logged = exceptions();
    // One failed read leaves one entry, even though the connection, and not just the statement,
    // was lost.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("frmLiveDisplay|")));
    EXPECT_TRUE(logged[0].endsWith(
        QStringLiteral("|Populate_Live_Data_SQL() Failed to generate sql query")));
    // Nobody reconnects by hand here; the refresh itself has to bring the session back.
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(panel.model().rowCount(), 5) << "filled again at the next refresh";

    // A statement the server refuses.
    f.database.renameTable(QStringLiteral("TelephoneCalls"), QStringLiteral("TelephoneCalls_gone"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(panel.model().rowCount(), 0);
    logged = exceptions();
    ASSERT_EQ(logged.size(), 2);
    // The server folds unquoted names to lower case, so its message names the table this way. The
    // entry therefore carries the server's own text, unlike the fixed text logged for the lost
    // connection.
    EXPECT_TRUE(logged[1].contains(QStringLiteral("telephonecalls")));
    f.database.renameTable(QStringLiteral("TelephoneCalls_gone"), QStringLiteral("TelephoneCalls"));
    andWait(panel, [&] { panel.Populate_Live_Data_SQL(5); });
    EXPECT_EQ(panel.model().rowCount(), 5);
}

TEST_F(LiveDisplayTest, ColumnSwitchesAndMaskingByLevel) {
    using V = QList<bool>;
    // The code pairs: account real, account masked, PIN real, PIN masked.
    const struct {
        // Levels 0 and 1 show the masked column of a pair that is switched on, 5 and 9 the real
        // one, and 99 leaves both as they were. Switched off, the account pair is hidden whole,
        // while the masked PIN column follows the PIN name, at level 99 too, as the last case
        // shows.
        bool accNum, pinNum, pinName;
        int level;
        V before, after;
    } cases[] = {
        {true, true, false, 0, {true, true, true, true}, {false, true, false, true}},
        {true, true, false, 1, {true, false, true, false}, {false, true, false, true}},
        {true, true, false, 5, {false, true, false, true}, {true, false, true, false}},
        {true, true, false, 9, {false, true, false, true}, {true, false, true, false}},
        {true,
         true,
         false,
         99,
         {false, true, true, false},
         {false, true, true, false}},  // kept as they were
        {true, true, true, 99, {true, true, false, false}, {true, true, false, false}},
        {false,
         true,
         false,
         5,
         {true, true, false, true},
         {false, false, true, false}},  // account off: both hidden
        {false,
         false,
         true,
         5,
         {true, true, true, false},
         {false, false, false, true}},  // PIN off: masked follows the name
        {false, false, false, 0, {true, true, true, true}, {false, false, false, false}},
        {true, false, true, 99, {true, false, true, false}, {true, false, false, true}},
    };
    // The order matches the four values of V: the first two belong to the account switch, the last
    // two to the PIN switch.
    const QStringList pair = {QStringLiteral("_AccountCode"), QStringLiteral("_AccountDummy"),
                              QStringLiteral("_PinCode"), QStringLiteral("_PinCodeDummy")};
    // The panel and the records window have different column lists but must obey the same rules,
    // so each case runs on both. The prefix is taken from the first column's name, such as
    // "cxGrid_LiveDisplay".
    for (const auto* columns : {&Live_Display_Columns(), &Live_Records_Columns()}) {
        const QString prefix = columns->first().objectName.section(QLatin1Char('_'), 0, 1);
        for (const auto& c : cases) {
            LiveDisplay_Record s;
            s.Display_AccNum = c.accNum;
            s.Display_PinNum = c.pinNum;
            s.Display_PinName = c.pinName;
            // The list is both input and output: the function changes it in place, so the starting
            // values matter wherever a pair is to be kept as it was.
            QList<bool> visible(columns->size(), true);
            for (int i = 0; i < 4; ++i)
                visible[Live_Column_Index(*columns, prefix + pair[i])] = c.before[i];
            Apply_Live_Column_Switches(*columns, s, c.level, visible);
            V got;
            for (int i = 0; i < 4; ++i)
                got << visible[Live_Column_Index(*columns, prefix + pair[i])];
            EXPECT_EQ(got, c.after) << prefix.toStdString() << " level " << c.level << " acc "
                                    << c.accNum << " pin " << c.pinNum << " name " << c.pinName;
            // A password change repeats only the level's choice for switched-on pairs.
            QList<bool> masked(columns->size(), true);
            for (int i = 0; i < 4; ++i)
                masked[Live_Column_Index(*columns, prefix + pair[i])] = c.before[i];
            Apply_Live_Code_Masking(*columns, s, c.level, masked);
            for (int i = 0; i < 4; ++i) {
                const bool on = i < 2 ? c.accNum : c.pinNum;
                // A pair that is switched off keeps its old state here, whereas the full switches
                // hide it. With the account off at level 5 and {true, true, false, true} before,
                // masking leaves the account at true, true and turns the PIN into true, false.
                const bool expected = on ? c.after[i] : c.before[i];
                EXPECT_EQ(masked[Live_Column_Index(*columns, prefix + pair[i])], expected)
                    << "masking " << prefix.toStdString() << " level " << c.level << " column "
                    << i;
            }
        }
    }

    // Each switch shows exactly its own column; the panel always shows the
    // picture and "Name", the records window always "Cost (inc VAT)".
    const auto shownWith = [](const QList<Live_Column>& columns, bool LiveDisplay_Record::*sw) {
        // A record starts with its switches off, so at most the one under test is on. A null
        // pointer stands for none at all and gives the columns that cannot be switched off.
        LiveDisplay_Record s;
        if (sw) s.*sw = true;
        // Everything starts visible, so a column missing from the result was hidden by the
        // function. Level 5 is one that would show real codes, but the code switches stay off
        // here.
        QList<bool> visible(columns.size(), true);
        Apply_Live_Column_Switches(columns, s, 5, visible);
        QStringList out;
        for (int i = 0; i < columns.size(); ++i)
            if (visible[i]) out << columns[i].objectName.section(QLatin1Char('_'), 2);
        out.sort();
        return out.join(QLatin1Char(','));
    };
    const auto sorted = [](QStringList names) {
        names.sort();
        return names.join(QLatin1Char(','));
    };
    // Display_Name has no column of its own: the panel shows "Name" in any case and the records
    // window has none. Display_PinName brings the masked PIN column along because the PIN switch
    // is off.
    const struct {
        bool LiveDisplay_Record::*sw;
        QStringList own;  // columns it shows in either grid
    } switches[] = {
        {nullptr, {}},
        {&LiveDisplay_Record::Display_DateTime, {QStringLiteral("DateTime")}},
        {&LiveDisplay_Record::Display_ExtNum, {QStringLiteral("Ext")}},
        {&LiveDisplay_Record::Display_ExtName, {QStringLiteral("ExtName")}},
        {&LiveDisplay_Record::Display_CallType, {QStringLiteral("Type")}},
        {&LiveDisplay_Record::Display_CallPlace, {QStringLiteral("Area")}},
        {&LiveDisplay_Record::Display_Number, {QStringLiteral("NumberOut")}},
        {&LiveDisplay_Record::Display_Name, {}},
        {&LiveDisplay_Record::Display_Duration, {QStringLiteral("Duration")}},
        {&LiveDisplay_Record::Display_Cost, {QStringLiteral("Cost")}},
        {&LiveDisplay_Record::Display_RingTime, {QStringLiteral("RingTime")}},
        {&LiveDisplay_Record::Display_ExcNum, {QStringLiteral("Trunk")}},
        {&LiveDisplay_Record::Display_ExcName, {QStringLiteral("TrunkName")}},
        {&LiveDisplay_Record::Display_DivNum, {QStringLiteral("Division")}},
        {&LiveDisplay_Record::Display_DivName, {QStringLiteral("DivisionName")}},
        {&LiveDisplay_Record::Display_DepNum, {QStringLiteral("Department")}},
        {&LiveDisplay_Record::Display_DepName, {QStringLiteral("DepName")}},
        {&LiveDisplay_Record::Display_AccName, {QStringLiteral("AccountName")}},
        {&LiveDisplay_Record::Display_PinName,
         {QStringLiteral("PinName"), QStringLiteral("PinCodeDummy")}},
    };
    for (const auto& s : switches) {
        EXPECT_EQ(shownWith(Live_Display_Columns(), s.sw),
                  sorted(s.own + QStringList{QStringLiteral("Icons"), QStringLiteral("Name")}))
            << s.own.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(shownWith(Live_Records_Columns(), s.sw),
                  sorted(s.own + QStringList{QStringLiteral("CostExc")}))
            << s.own.join(QLatin1Char(',')).toStdString();
    }
    // This switch is kept out of the table because its column is already among those the records
    // window always shows. The loop would then expect CostExc twice.
    EXPECT_EQ(shownWith(Live_Display_Columns(), &LiveDisplay_Record::Display_Cost_VAT),
              QStringLiteral("CostExc,Icons,Name"));
    EXPECT_EQ(shownWith(Live_Records_Columns(), &LiveDisplay_Record::Display_Cost_VAT),
              QStringLiteral("CostExc"));
    EXPECT_EQ(Live_Column_Index(Live_Records_Columns(), QStringLiteral("cxGrid_LiveRecords_Name")),
              -1);
    EXPECT_EQ(Live_Column_Index(Live_Records_Columns(), QStringLiteral("cxGrid_LiveRecords_Icons")),
              -1);
}

TEST_F(LiveDisplayTest, PanelAppliesSwitchesAndMasksAfterPasswordChanges) {
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Display_AccNum = true;
    s.Display_PinNum = true;
    s.Display_Duration = true;
    TfrmLiveDisplay panel(f.context);
    // Only these six columns are watched: the two code pairs, one column whose switch is on and
    // one whose switch is off. The leading underscore is skipped in the result.
    const auto shown = [&] {
        QStringList out;
        for (const char* name :
             {"_AccountCode", "_AccountDummy", "_PinCode", "_PinCodeDummy", "_Duration", "_Cost"})
            if (panel.columnVisible(QStringLiteral("cxGrid_LiveDisplay") + QLatin1String(name)))
                out << QString::fromLatin1(name + 1);
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(shown(), QStringLiteral("AccountDummy,PinCodeDummy,Duration,Cost"))
        << "codes masked by design";
    f.holdLevel(99);
    panel.Apply_LiveDisplay_Columns();
    // Cost has gone because its switch is off. The codes stay masked because 99 keeps the present
    // state, and for a new panel that is the masked design.
    EXPECT_EQ(shown(), QStringLiteral("AccountDummy,PinCodeDummy,Duration"))
        << "a new panel at 99 stays masked";
    f.holdLevel(9);
    panel.Apply_Code_Masking();
    // Level 9 turns both pairs to the real codes. Duration and Cost do not move, since this call
    // deals with the code columns alone.
    EXPECT_EQ(shown(), QStringLiteral("AccountCode,PinCode,Duration"));
    f.holdLevel(99);
    panel.Apply_Code_Masking();
    // The same level 99 as before now leaves the real codes visible, because it keeps what level 9
    // had set. The result depends on the level held earlier, not just on the present one.
    EXPECT_EQ(shown(), QStringLiteral("AccountCode,PinCode,Duration"));
    f.holdLevel(1);
    panel.Apply_Code_Masking();
    // Going down to level 1 hides the real codes again, so a panel that stays open does not keep
    // them on view after the change.
    EXPECT_EQ(shown(), QStringLiteral("AccountDummy,PinCodeDummy,Duration"));
}

TEST_F(LiveDisplayTest, ColumnWidthsPerWorkstation) {
    // The slots come in the order 3, 13, 14, 0, which are "Type", "Division Name", "Department"
    // and the one for unknown captions. "none" tells a missing row from a row of zeros.
    const auto stored = [&](const QString& bcc) {
        const db::Result r = f.database.admin().exec(
            QStringLiteral("SELECT Column3_Width, Column13_Width, Column14_Width, Column0_Width "
                           "FROM LiveDisplayWidths "
                           "WHERE UserBcc = $1"),
            {bcc});
        if (r.empty()) return QStringLiteral("none");
        return QStringLiteral("%1,%2,%3,%4")
            .arg(r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3));
    };
    LiveDisplay_Widths& w = f.context.LiveDisplay_ColumnWidths;
    // Values in memory without a row are not applied.
    w.Column_Width[14] = 300;
    const int department =
        Live_Column_Index(Live_Display_Columns(), QStringLiteral("cxGrid_LiveDisplay_Department"));
    const int type =
        Live_Column_Index(Live_Display_Columns(), QStringLiteral("cxGrid_LiveDisplay_Type"));
    const int division = Live_Column_Index(Live_Display_Columns(),
                                           QStringLiteral("cxGrid_LiveDisplay_DivisionName"));
    const int designDepartment = Live_Display_Columns()[department].designWidth;
    {
        TfrmLiveDisplay panel(f.context);
        // The panel is wide enough for the edge of "Department" to lie in view, so that the mouse
        // can reach it.
        panel.resize(3200, 200);
        andWait(panel, [&] { panel.show(); });
        EXPECT_EQ(panel.grid()->columnWidth(department), designDepartment);
        // Opening a panel and giving it its widths must not count as a user's resize, or each
        // workstation would get a row without touching anything.
        EXPECT_EQ(stored(QStringLiteral("ABCD-1234")), QStringLiteral("none"));

        // The user drags the right edge of "Department" 40 pixels wider.
        QHeaderView* header = panel.grid()->horizontalHeader();
        // This is the last pixel inside the section, close enough to its border for the header to
        // take the press as the start of a resize and not as a click on the caption.
        const int edge =
            header->sectionViewportPosition(department) + header->sectionSize(department) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        QTest::qWait(20);
        ASSERT_EQ(panel.grid()->columnWidth(department), designDepartment + 40);
        // The slots nobody has resized hold 0.
        EXPECT_EQ(stored(QStringLiteral("ABCD-1234")),
                  QStringLiteral("0,0,%1,0").arg(designDepartment + 40))
            << "one row, created at the first resize, slot 14";
        EXPECT_TRUE(w.Widths_Present);
        // The save updates the copy in memory as well as the row, so the next panel of this
        // workstation finds the new width without another read being needed in between.
        EXPECT_EQ(w.Column_Width[14], designDepartment + 40);

        // The grid's handler takes a column index and Save_Column_Width a caption. Both lead to
        // slot 13 here, so the 155 is overwritten by the 160 that follows.
        panel.cxGridDBTableView1ColumnSizeChanged(division, 155);
        panel.Save_Column_Width(QStringLiteral("Division Name"), 160);
        panel.Save_Column_Width(QStringLiteral("no such caption"), 99);
        EXPECT_EQ(stored(QStringLiteral("ABCD-1234")),
                  QStringLiteral("0,160,%1,99").arg(designDepartment + 40));
        EXPECT_EQ(w.Column_Width[13], 160);
        EXPECT_EQ(w.Column_Width[0], 99) << "an unknown caption takes slot 0";
    }
    // The next panel applies the stored slots; "Type" keeps its design width.
    TfrmLiveDisplay again(f.context);
    again.resize(900, 200);
    andWait(again, [&] { again.show(); });
    EXPECT_EQ(again.grid()->columnWidth(division), 160);
    EXPECT_EQ(again.grid()->columnWidth(department), designDepartment + 40);
    // Slot 3 is stored as 0, which stands for "not set". Applied as a width, it would make the
    // column vanish.
    EXPECT_EQ(again.grid()->columnWidth(type), Live_Display_Columns()[type].designWidth);

    // Another workstation keeps its own row.
    AppContext other;
    // A second context with its own session and its own User_Bcc stands for another workstation on
    // the same database.
    Use_Modal_Windows(other);
    other.values.User_Bcc = QStringLiteral("EEEE-5555");
    other.session().open(f.database.options());
    TfrmLiveDisplay elsewhere(other);
    elsewhere.Save_Column_Width(QStringLiteral("Type"), 77);
    EXPECT_EQ(stored(QStringLiteral("EEEE-5555")), QStringLiteral("77,0,0,0"));
    EXPECT_EQ(stored(QStringLiteral("ABCD-1234")),
              QStringLiteral("0,160,%1,99").arg(designDepartment + 40));
    // Several saves from two workstations leave two rows, so a save updates the workstation's row
    // if there is one and does not add another.
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM LiveDisplayWidths"))
                  .toInt(0, 0),
              2);
    EXPECT_TRUE(exceptions().isEmpty());
}

TEST_F(LiveDisplayTest, ShowCloseAndDoubleClick) {
    addCalls(5);
    Dashboard_Factories factories;
    Register_Live_Windows(f.context, factories);
    // Registering does two things, both checked before use: it supplies the factory for the
    // dashboard's panel, and it enters the records window under its name, through which the
    // double-click can open it.
    ASSERT_TRUE(factories.live);
    ASSERT_TRUE(f.context.Windows.has(QStringLiteral("TfrmView_LiveRecords")));
    QStringList opened;
    f.context.Show_Modal = [&](QDialog& window) {
        auto* records = qobject_cast<TfrmView_LiveRecords*>(&window);
        opened << (records ? QStringLiteral("records") : QStringLiteral("other"));
        window.show();
        // The records window learns its number of calls some time after it is shown, so its row
        // count is read only once it is known. Another kind of window skips the wait.
        for (int i = 0; records && i < 1000 && !records->model().countKnown(); ++i)
            QTest::qWait(10);
        if (records) opened << QString::number(records->model().rowCount());
        window.close();
        return 0;
    };
    // The factory is called without a parent, so the unique_ptr is the sole owner and deletes the
    // panel at the end of the test.
    std::unique_ptr<Live_Display_Panel> created(factories.live(f.context, nullptr));
    auto* panel = qobject_cast<TfrmLiveDisplay*>(created.get());
    ASSERT_TRUE(panel);
    panel->resize(900, 200);
    andWait(*panel, [&] { panel->show(); });
    // Showing the panel is what turns the refresh timer on, and closing it below turns it off, so
    // a closed panel does not go on reading.
    EXPECT_TRUE(services.refreshTimer);
    ASSERT_EQ(panel->model().rowCount(), 5);
    QTableView* grid = panel->grid();
    const QRect cell = grid->visualRect(panel->model().index(2, 1));
    doubleClick(grid, cell.center());
    EXPECT_EQ(opened, QStringList({QStringLiteral("records"), QStringLiteral("5")}));
    // Five rows of 18 pixels end at 90, well above the bottom of the viewport, so this point lies
    // on empty ground.
    doubleClick(grid, QPoint(5, grid->viewport()->height() - 2));
    EXPECT_EQ(opened.size(), 2) << "below the rows is not a row";
    panel->close();
    EXPECT_FALSE(services.refreshTimer);
    // Closing also empties the grid, so the calls do not stay in a panel that is no longer
    // refreshed.
    EXPECT_EQ(panel->model().rowCount(), 0);
}

}  // namespace
