// The live records window: the newest calls on show, the Go entry, its
// columns, rows read in pages as the grid scrolls, and its failures.

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "platform/widgets/placement_store.h"
#include "remote_client/live/View_LiveRecords.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Drives a real live records window against a test database and checks what its grid shows, which
// rows it reads and how it reports failures. A test fills the table through the admin connection
// and sets switches and level in the shared context, then builds the window on that context. Rows
// arrive while the event loop runs, so a test has to wait before it looks at them: settle, showRow
// and typeAndGo do this for reads that succeed, and the failure tests poll for their own outcome.
// The paging fixture reuses these helpers with small pages and a larger table, and compares the
// held rows with a direct query.
class LiveRecordsTest : public ::testing::Test {
protected:
    // Runs before every test body, so the tests can use the database and the context at once. A
    // derived SetUp has to call this one first.
    void SetUp() override { f.connect(); }

    // 1200 calls a minute apart, Extension numbering them; one second
    // shared by two calls near the end.
    void addMinuteCalls() {
        // E0 falls at 00:00 and E1199 at 19:59, so the number after E gives the place in time.
        // With the extra call below the table holds 1201 calls.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "PinCode, Show_PinDummy) "
                           "SELECT timestamp '2026-12-01 00:00' + g * interval '1 minute', 'O', "
                           "'E' || g, 'P' || g, '*****' "
                           "FROM generate_series(0, 1199) g"));
        // A statement of its own, run second, so that E1199b is the later record of the second it
        // shares with E1199. It gets no PIN and no mask, which the column test relies on.
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
            "VALUES (timestamp '2026-12-01 00:00' + 1199 * interval '1 minute', 'I', 'E1199b')"));
    }

    // Waits until the window's read has ended and no page is due.
    // (A repaint may still ask for a further page: quiet for a while.)
    static bool settle(const TfrmView_LiveRecords& w) {
        // Not busy is not enough: the count must be known too, or rowCount() could be compared
        // before it is final.
        const auto quiet = [&] { return !w.model().busy() && w.model().countKnown(); };
        // Three quiet polls in a row are wanted, and one busy poll sets the count back to zero.
        // This bridges the gap between the end of one read and a repaint asking for the next page.
        // The limit is 1000 polls of 10 ms, about ten seconds.
        for (int i = 0, calm = 0; i < 1000 && calm < 3; ++i) {
            QTest::qWait(10);
            calm = quiet() ? calm + 1 : 0;
        }
        return quiet();
    }
    // Scrolls the grid to `row` and waits for its page, as a user's scroll.
    static bool showRow(TfrmView_LiveRecords& w, int row) {
        // (A hidden column's cell scrolls nowhere.)
        const int shown = w.grid()->horizontalHeader()->logicalIndexAt(0);
        // logicalIndexAt gives -1 when no column lies at the left edge; qMax turns that into
        // column 0 so the model index stays valid.
        w.grid()->scrollTo(w.model().index(row, qMax(shown, 0)),
                           QAbstractItemView::PositionAtCenter);
        // Waits for the wanted row first and settles afterwards, since settle alone could find the
        // window quiet before the scroll has led to a read.
        for (int i = 0; i < 1000 && !w.model().held(row); ++i) QTest::qWait(10);
        return w.model().held(row) && settle(w);
    }
    // Puts the text in with setText, not by key events, so a test can hand over a value as it
    // stands. Returns false if the window has not come to rest in time.
    static bool typeAndGo(TfrmView_LiveRecords& w, const QString& typed) {
        w.findChild<QLineEdit*>(QStringLiteral("ovcLastX"))->setText(typed);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        return settle(w);
    }
    // Takes only the end of the column's name and adds the common prefix, so "_PinCode" reads
    // cxGrid_LiveRecords_PinCode. The row has to be held, so call showRow first for rows away from
    // the view.
    static QString text(const TfrmView_LiveRecords& w, int row, const char* column = "_Ext") {
        return w.model().text(
            row, w.column(QStringLiteral("cxGrid_LiveRecords") + QLatin1String(column)));
    }
    // Reads the log over the admin connection, apart from the window's own session; the server
    // must be up when it is called.
    int exceptionCount() {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Exceptions"))
            .toInt(0, 0);
    }

    // Googletest builds a new fixture object for each test. The windows are locals of the test
    // bodies, so they are destroyed before this member and the context they were given.
    ClientFixture f;
};

// The 1000 newest of 1201 calls end with E1199 in row 998 and E1199b in row 999. Counting back
// from row 998, row 0 is 1199 - 998 = 201, hence E201.
TEST_F(LiveRecordsTest, ShowsTheThousandNewestAndGoTakesACount) {
    addMinuteCalls();
    TfrmView_LiveRecords window(f.context);
    window.resize(1000, 500);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  View Live Records"));
    auto* entry = window.findChild<QLineEdit*>(QStringLiteral("ovcLastX"));
    auto* go = window.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_TRUE(entry && go);
    EXPECT_EQ(go->text(), QStringLiteral("Go"));
    EXPECT_EQ(entry->text(), QStringLiteral("1000"));
    ASSERT_TRUE(settle(window));
    ASSERT_EQ(window.model().rowCount(), 1000);
    EXPECT_EQ(window.grid()->currentIndex().row(), 999) << "the newest call is current";
    EXPECT_EQ(text(window, 998), QStringLiteral("E1199"));
    EXPECT_EQ(text(window, 999), QStringLiteral("E1199b"))
        << "the later record of the same second is the newest";
    // The window stands at its newest row after opening, so the top row is scrolled to and waited
    // for before its text is read.
    ASSERT_TRUE(showRow(window, 0));
    EXPECT_EQ(text(window, 0), QStringLiteral("E201"));

    // The order of the cases matters, as an entry that changes nothing is checked against the
    // count left by the case before: 1000 from the opening, then 25. For 25, row 24 is E1199b and
    // row 23 is E1199, so row 0 is 1199 - 23 = 1176. The largest int yields 1201 rows, all there
    // are.
    const struct {
        QString typed;
        int rows;
        QString first;
    } cases[] = {
        {QString(), 1000, QStringLiteral("E201")},  // empty: nothing changes
        {QStringLiteral("25"), 25, QStringLiteral("E1176")},
        {QStringLiteral("9999999999"), 25,
         QStringLiteral("E1176")},  // beyond the integer range: nothing changes
        {QStringLiteral("2147483647"), 1201,
         QStringLiteral("E0")},  // within it: passed on as it stands
        {QStringLiteral("0"), 0, QString()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(typeAndGo(window, c.typed)) << c.typed.toStdString();
        EXPECT_EQ(window.model().rowCount(), c.rows) << c.typed.toStdString();
        // With no rows there is no current row and no text to read, and showRow(0) would wait for
        // a row that cannot come.
        if (c.rows == 0) continue;
        EXPECT_EQ(window.grid()->currentIndex().row(), c.rows - 1) << c.typed.toStdString();
        EXPECT_EQ(text(window, c.rows - 1), QStringLiteral("E1199b")) << c.typed.toStdString();
        ASSERT_TRUE(showRow(window, 0)) << c.typed.toStdString();
        EXPECT_EQ(text(window, 0), c.first) << c.typed.toStdString();
    }

    EXPECT_EQ(exceptionCount(), 0);

    // Digits only, at most ten; Enter runs it.
    entry->clear();
    // Real key events are needed, because setText is not held back by a validator. The entry is
    // cleared first: the 0 left by the last case would take one of the ten places. Of the twelve
    // digits typed, the last two are dropped.
    QTest::keyClicks(entry, QStringLiteral("1a2-b3.456789012"));
    EXPECT_EQ(entry->text(), QStringLiteral("1234567890"));
    entry->setText(QStringLiteral("3"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(settle(window));
    // Return must run the entry without also closing the window.
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.model().rowCount(), 3);
    EXPECT_EQ(
        QStringList({text(window, 0), text(window, 1), text(window, 2)}),
        QStringList({QStringLiteral("E1198"), QStringLiteral("E1199"), QStringLiteral("E1199b")}));
}

// The PIN column depends on two things: the switch turns it on, and the level decides whether the
// real or the masked column is the one on show. Level 1 gets the mask, level 5 the PIN itself.
TEST_F(LiveRecordsTest, ColumnsFollowTheSwitchesAndTheLevel) {
    addMinuteCalls();
    // A reference, so the switches set here reach the context that both windows are built on.
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Display_PinNum = true;
    s.Display_PinName = true;
    s.Display_Cost_VAT = false;
    f.holdLevel(1);
    {
        // The inner scope ends this window before the level is changed, so each window lives under
        // one level only.
        TfrmView_LiveRecords window(f.context);
        window.show();
        ASSERT_TRUE(settle(window));
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode")));
        EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy")));
        EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_CostExc")));
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_AccountCode")));
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_Duration")));
        const int masked = window.column(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy"));
        // Row 998 is E1199, which was stored with a mask; the newest call in row 999 has none and
        // would not show the difference.
        EXPECT_EQ(window.model().text(998, masked), QStringLiteral("*****"));
        EXPECT_EQ(window.model().headerData(masked, Qt::Horizontal).toString(),
                  QStringLiteral("Pin Code"));
    }
    f.holdLevel(5);
    TfrmView_LiveRecords window(f.context);
    window.show();
    ASSERT_TRUE(settle(window));
    EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode")));
    EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy")));
    EXPECT_EQ(text(window, 999, "_PinCode"), QString()) << "the newest call has no PIN";
    EXPECT_EQ(text(window, 998, "_PinCode"), QStringLiteral("P1199"));
}

// One call with a long department name, in a window of 500 pixels with eight display switches on,
// so the columns cannot all fit once they are as wide as their texts.
TEST_F(LiveRecordsTest, ColumnsAreAsWideAsTheirTextsAndTheGridScrollsSideways) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, Show_CallDateTime, "
        "Department_Name) VALUES ('2026-12-21 09:55:12', 'O', '7001', '21/12/2026 09:55:12', "
        "'Research and Development of Telephony')"));
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Display_DateTime = s.Display_ExtNum = s.Display_ExtName = s.Display_DepName = true;
    s.Display_CallPlace = s.Display_Number = s.Display_ExcName = s.Display_DivName = true;
    TfrmView_LiveRecords window(f.context);
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(settle(window));
    QTableView* grid = window.grid();
    // Measured with the grid's own font, so the comparison holds on machines with other fonts.
    const QFontMetrics metrics(grid->font());
    for (const auto& [column, shown] :
         {std::pair{"_DateTime", QStringLiteral("21/12/2026 09:55:12")},
          std::pair{"_DepName", QStringLiteral("Research and Development of Telephony")}}) {
        const int c = window.column(QStringLiteral("cxGrid_LiveRecords") + QLatin1String(column));
        // Strictly greater, since a cell needs some room around its text; a column exactly as wide
        // as the text would cut it short.
        EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(shown)) << column;
    }
    EXPECT_GT(grid->horizontalHeader()->length(), grid->viewport()->width());
    EXPECT_TRUE(grid->horizontalScrollBar()->isVisible());
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);
}

// Whatever the window's width, the last shown column can be brought fully
// into view: beside the others when they all fit, by the scroll bar when not.
TEST_F(LiveRecordsTest, TheLastColumnIsAlwaysWithinReach) {
    addMinuteCalls();
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Display_DateTime = s.Display_ExtNum = s.Display_ExtName = s.Display_DepName = true;
    s.Display_CallPlace = true;
    for (const auto& [width, pinName] :
         {std::pair{420, true}, std::pair{900, true}, std::pair{1900, true}, std::pair{900, false},
          std::pair{1900, false}}) {
        SCOPED_TRACE(width);
        SCOPED_TRACE(pinName ? "last column shown" : "last column hidden");
        // Set before the window is built. The switch decides whether the last column is on show,
        // so both cases are tried for the widths 900 and 1900.
        s.Display_PinName = pinName;
        TfrmView_LiveRecords window(f.context);
        window.resize(width, 400);
        window.show();
        ASSERT_TRUE(settle(window));
        QTableView* grid = window.grid();
        QHeaderView* header = grid->horizontalHeader();
        int last = -1;
        // Walks the visual positions from the right and turns each into a logical index, because
        // hidden sections still count in the header and visual order need not be logical order.
        for (int v = header->count() - 1; v >= 0 && last < 0; --v)
            if (!header->isSectionHidden(header->logicalIndex(v))) last = header->logicalIndex(v);
        ASSERT_GE(last, 0);
        QScrollBar* bar = grid->horizontalScrollBar();
        // When every column fits, the maximum is 0 and this moves nothing, so the same checks
        // serve both cases.
        bar->setValue(bar->maximum());
        QTest::qWait(20);
        // Viewport positions already take the scrolling into account. The right edge within the
        // viewport and, below, the left edge not before 0 together mean the whole column is in
        // sight.
        EXPECT_LE(header->sectionViewportPosition(last) + header->sectionSize(last),
                  grid->viewport()->width());
        EXPECT_GE(header->sectionViewportPosition(last), 0);
        if (header->length() > grid->viewport()->width()) {
            EXPECT_TRUE(bar->isVisible());
        }
        QFile::remove(PlacementStore(QStringLiteral("Screen_LRSP.ini")).filePath());
    }
}

// A few thousand calls, three to a second, their record numbers not in the
// order of their times; pages of 100 rows, at most four held.
class LiveRecordsPagingTest : public LiveRecordsTest {
protected:
    // The base SetUp connects first. Switches and level are set here, before any test builds its
    // window.
    void SetUp() override {
        LiveRecordsTest::SetUp();
        // 7919 shares no factor with 5000, so the remainders run through 0 to 4999 once each in a
        // scattered order. Dividing by 3 puts three calls in a second: g = 1 gives 2919 and thus
        // second 973. Equal times force the order to be settled by record number.
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, "
            "Show_PinDummy, Show_CallCost) "
            "SELECT timestamp '2026-12-01 00:00' + ((g * 7919) % 5000 / 3) * interval '1 second', "
            "'O', 'E' || g, 'P' || g, '*****', 'R999,00' FROM generate_series(0, 4999) g"));
        f.context.LiveDisplay_Settings.Display_ExtNum = true;
        f.context.LiveDisplay_Settings.Display_PinNum = true;
        // Turned on deliberately, with a cost stored for each call, so that checkHeld can show
        // that this window leaves the cells uncoloured all the same.
        f.context.LiveDisplay_Settings.Highlight_Cost = 1;
        f.holdLevel(1);
    }

    // The record numbers of the `count` newest calls as the grid orders them.
    QList<qint64> expected(int count) {
        const db::Result r = f.database.admin().exec(
            QStringLiteral("SELECT TelephoneCallID FROM TelephoneCalls "
                           "ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT $1"),
            {count});
        QList<qint64> ids;
        for (int i = r.rows() - 1; i >= 0; --i) ids << r.toInt64(i, 0);
        return ids;
    }

    // Every held row matches the direct read; the held rows stay few.
    void checkHeld(const TfrmView_LiveRecords& w, const QList<qint64>& ids, int around) {
        const Live_Records_Model& m = w.model();
        const int pin = w.column(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy"));
        const int cost = w.column(QStringLiteral("cxGrid_LiveRecords_Cost"));
        int held = 0;
        for (int r = 0; r < m.rowCount(); ++r) {
            if (!m.held(r)) continue;
            ++held;
            ASSERT_EQ(m.callId(r), ids[r]) << "row " << r << " near " << around;
            ASSERT_EQ(m.text(r, pin), QStringLiteral("*****")) << "row " << r;
            ASSERT_FALSE(m.data(m.index(r, cost), Qt::ForegroundRole).isValid())
                << "this window has no highlighting";
        }
        // The model's own figure is checked against a count made row by row, so the limit below is
        // not tested on a wrong number.
        EXPECT_EQ(held, m.heldRows());
        EXPECT_LE(m.heldRows(), m.paging().pageRows * m.paging().heldPages) << "near " << around;
    }

    // At most 400 rows can be held, so a list of 3000 does not fit and a walk through it has to
    // drop pages and read them again.
    const Live_Records_Paging paging{100, 4};
};

TEST_F(LiveRecordsPagingTest, RowsComeInPagesAsTheGridScrolls) {
    TfrmView_LiveRecords window(f.context, nullptr, paging);
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(settle(window));
    ASSERT_TRUE(typeAndGo(window, QStringLiteral("3000")));
    // Read before the further calls are inserted below, so it records the list as it stood at Go.
    // Taken later it would hold the 50 new calls and no longer match the grid.
    const QList<qint64> ids = expected(3000);
    const Live_Records_Model& m = window.model();
    ASSERT_EQ(m.rowCount(), 3000);
    EXPECT_EQ(window.grid()->currentIndex().row(), 2999);
    EXPECT_EQ(m.callId(2999), ids.last()) << "the newest call, last";
    const int shown = window.grid()->horizontalHeader()->logicalIndexAt(0);
    // A current row could still lie outside the view, so the place of its cell on screen is
    // checked as well.
    EXPECT_TRUE(window.grid()->viewport()->rect().intersects(
        window.grid()->visualRect(m.index(2999, shown))))
        << "the rows above the newest page do not push it out of sight";
    EXPECT_FALSE(m.held(0)) << "rows far from the view are not read";
    EXPECT_LE(m.heldRows(), 400);
    EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode")));

    // Calls arriving while the user scrolls do not shift what is shown.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, Extension) "
                       "SELECT timestamp '2026-12-21 00:00' + g * interval '1 second', 'N' || g "
                       "FROM generate_series(1, 50) g"));

    // A jump to the middle and to the top, then the whole list walked back
    // down a page at a time (from a page below and from a page above).
    for (const int row : {1500, 0, 2150}) {
        ASSERT_TRUE(showRow(window, row)) << row;
        checkHeld(window, ids, row);
    }
    // Steps of 70 are shorter than a page of 100 rows, so no page is passed over on the way from
    // row 0 to row 2940.
    for (int row = 0; row < 3000; row += 70) {
        ASSERT_TRUE(showRow(window, row)) << row;
        checkHeld(window, ids, row);
    }
    // Steps of 130 are longer than a page, so each stop leaves the page of the one before, from
    // row 2999 up to row 9.
    for (int row = 2999; row >= 0; row -= 130) {
        ASSERT_TRUE(showRow(window, row)) << row;
        checkHeld(window, ids, row);
    }
    EXPECT_EQ(exceptionCount(), 0);

    // Each statement of the walk was prepared once and ran on one generic
    // plan: no page was planned again over the month tables.
    const db::Result statements = f.context.session().exec(
        QStringLiteral("SELECT name, generic_plans, custom_plans FROM pg_prepared_statements "
                       "ORDER BY name"));
    // PostgreSQL lists only the prepared statements of the asking session, which is why the query
    // goes through the context's session and not the admin connection.
    QStringList names;
    for (int i = 0; i < statements.rows(); ++i) {
        names << statements.text(i, 0);
        EXPECT_GE(statements.toInt(i, 1), 1) << statements.text(i, 0).toStdString();
        // By default PostgreSQL makes custom plans for the first runs of a statement with
        // parameters, so a zero here means that generic plans were used from the first run.
        EXPECT_EQ(statements.toInt(i, 2), 0) << statements.text(i, 0).toStdString();
    }
    for (const char* used :
         {"live_records_newest_page", "live_records_row_count", "live_records_older_page",
          "live_records_newer_page", "live_records_far_page"})
        EXPECT_TRUE(names.contains(QLatin1String(used)))
            << used << " in " << names.join(' ').toStdString();

    // A count beyond the calls in the table shows them all, the oldest on top.
    ASSERT_TRUE(typeAndGo(window, QStringLiteral("100000")));
    // The 5000 calls of the fixture and the 50 that arrived during the walk: a new Go takes in
    // what scrolling had left out.
    EXPECT_EQ(m.rowCount(), 5050);
    ASSERT_TRUE(showRow(window, 0));
    // Three calls share the earliest second, so the top row is the one among them with the lowest
    // record number.
    EXPECT_EQ(m.callId(0), expected(5050).first());
    EXPECT_EQ(text(window, 5049), QStringLiteral("N50"));
}

// At most 400 of the 1000 rows are held and the view stands at the newest, so going to the top
// needs a read, which then finds the table gone.
TEST_F(LiveRecordsPagingTest, AFailedPageEmptiesTheGridOnce) {
    TfrmView_LiveRecords window(f.context, nullptr, paging);
    window.resize(900, 500);
    window.show();
    ASSERT_TRUE(settle(window));
    ASSERT_EQ(window.model().rowCount(), 1000);
    f.database.renameTable(QStringLiteral("TelephoneCalls"), QStringLiteral("TelephoneCalls_gone"));
    window.grid()->scrollToTop();
    // Polls for the emptied grid instead of using settle, which asks for a known count and so
    // suits reads that succeed.
    for (int i = 0; i < 1000 && window.model().rowCount() > 0; ++i) QTest::qWait(10);
    EXPECT_EQ(window.model().rowCount(), 0);
    // Leaves time for a second failure to be logged; without this wait the single entry below
    // would not prove that it is reported once.
    QTest::qWait(50);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmLiveDisplay"));
    EXPECT_EQ(e.text(0, 1),
              QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query"));
}

// With the server stopped the exception log cannot be written: opening the
// window and every Go say so on screen, once each.
TEST_F(LiveRecordsTest, ServerGoneIsShownOnOpenAndAtEveryGo) {
    addMinuteCalls();
    f.database.setServerAway(true);
    TfrmView_LiveRecords window(f.context);
    window.show();
    for (int go = 0; go <= 2; ++go) {
        SCOPED_TRACE(go);
        if (go > 0) {
            // Drops the message of the round before, so that the size of 1 below counts this round
            // alone. Round 1 follows at once, while round 2 waits first, and both must end in the
            // same message.
            f.dialogs.clear();
            if (go == 2) QTest::qWait(5200);  // past the reconnect throttle: a refused attempt
            window.findChild<QLineEdit*>(QStringLiteral("ovcLastX"))->setText(QStringLiteral("10"));
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOK")),
                              Qt::LeftButton);
        }
        for (int i = 0; i < 1000 && f.dialogs.shown().isEmpty(); ++i) QTest::qWait(10);
        // Time for a second message to turn up, as the loop above stops at the first one.
        QTest::qWait(100);
        EXPECT_EQ(window.model().rowCount(), 0);
        // An ASSERT, because first() below must not be called on an empty list.
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Error);
        EXPECT_TRUE(f.dialogs.shown().first().text.startsWith(
            QStringLiteral("The calls could not be read: the database server cannot be reached.")))
            << f.dialogs.shown().first().text.toStdString();
    }
    // The server has to be back before the log can be read. The zero shows that the failures were
    // not written to it afterwards either.
    f.database.setServerAway(false);
    EXPECT_EQ(exceptionCount(), 0);
}

TEST_F(LiveRecordsTest, FailureEmptiesTheGridAndCloseKeepsThePlacement) {
    addMinuteCalls();
    // Removes a placement kept from earlier, so the size found at the end can only come from
    // closing the window in this test.
    QFile::remove(PlacementStore(QStringLiteral("Screen_LRSP.ini")).filePath());
    {
        TfrmView_LiveRecords window(f.context);
        window.show();
        ASSERT_TRUE(settle(window));
        ASSERT_EQ(window.model().rowCount(), 1000);
        f.database.renameTable(QStringLiteral("TelephoneCalls"),
                               QStringLiteral("TelephoneCalls_gone"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        // Waits on busy() alone, since a failed read need not leave a known count.
        for (int i = 0; i < 1000 && window.model().busy(); ++i) QTest::qWait(10);
        EXPECT_EQ(window.model().rowCount(), 0);
        const db::Result e =
            f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
        ASSERT_EQ(e.rows(), 1);
        EXPECT_EQ(e.text(0, 0), QStringLiteral("frmLiveDisplay"));
        EXPECT_EQ(e.text(0, 1),
                  QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query"));
        // The server still answers here, so the failure can be logged. This is the counterpart of
        // the stopped server, where the message goes to the screen.
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << "a refused statement goes to the log only";
        window.resize(777, 555);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
    // Built after the first window is gone and never shown: the kept size must be in force as soon
    // as the window is constructed.
    TfrmView_LiveRecords again(f.context);
    EXPECT_EQ(again.size(), QSize(777, 555)) << "placement kept in Screen_LRSP.ini";
}

}  // namespace
