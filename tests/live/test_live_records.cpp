// The live records window: the newest calls on show, the Go entry, its
// columns and its failures.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "platform/widgets/placement_store.h"
#include "remote_client/live/View_LiveRecords.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

class LiveRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        // 1200 calls a minute apart, Extension numbering them; one second
        // shared by two calls near the end.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "PinCode, Show_PinDummy) "
                           "SELECT timestamp '2026-12-01 00:00' + g * interval '1 minute', 'O', "
                           "'E' || g, 'P' || g, '*****' "
                           "FROM generate_series(0, 1199) g"));
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
            "VALUES (timestamp '2026-12-01 00:00' + 1199 * interval '1 minute', 'I', 'E1199b')"));
    }

    QStringList extensions(const TfrmView_LiveRecords& w) {
        const int c = w.column(QStringLiteral("cxGrid_LiveRecords_Ext"));
        QStringList out;
        for (int r = 0; r < w.model().rowCount(); ++r) out << w.model().text(r, c);
        return out;
    }
    int exceptionCount() {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Exceptions"))
            .toInt(0, 0);
    }

    ClientFixture f;
};

TEST_F(LiveRecordsTest, ShowsTheThousandNewestAndGoTakesACount) {
    TfrmView_LiveRecords window(f.context);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  View Live Records"));
    auto* entry = window.findChild<QLineEdit*>(QStringLiteral("ovcLastX"));
    auto* go = window.findChild<QPushButton*>(QStringLiteral("btnOK"));
    ASSERT_TRUE(entry && go);
    EXPECT_EQ(go->text(), QStringLiteral("Go"));
    EXPECT_EQ(entry->text(), QStringLiteral("1000"));
    QStringList shown = extensions(window);
    ASSERT_EQ(shown.size(), 1000);
    EXPECT_EQ(shown.first(), QStringLiteral("E201"));
    EXPECT_EQ(shown[998], QStringLiteral("E1199"));
    EXPECT_EQ(shown.last(), QStringLiteral("E1199b"))
        << "the later record of the same second is the newest";
    EXPECT_EQ(window.grid()->currentIndex().row(), 999);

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
        entry->setText(c.typed);
        QTest::mouseClick(go, Qt::LeftButton);
        shown = extensions(window);
        EXPECT_EQ(shown.size(), c.rows) << c.typed.toStdString();
        EXPECT_EQ(shown.value(0), c.first) << c.typed.toStdString();
        if (c.rows > 0) {
            EXPECT_EQ(window.grid()->currentIndex().row(), c.rows - 1) << c.typed.toStdString();
        }
    }
    EXPECT_EQ(exceptionCount(), 0);

    // Digits only, at most ten; Enter runs it.
    entry->clear();
    QTest::keyClicks(entry, QStringLiteral("1a2-b3.456789012"));
    EXPECT_EQ(entry->text(), QStringLiteral("1234567890"));
    entry->setText(QStringLiteral("3"));
    QTest::keyClick(entry, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(extensions(window), QStringList({QStringLiteral("E1198"), QStringLiteral("E1199"),
                                               QStringLiteral("E1199b")}));
}

TEST_F(LiveRecordsTest, ColumnsFollowTheSwitchesAndTheLevel) {
    LiveDisplay_Record& s = f.context.LiveDisplay_Settings;
    s.Display_PinNum = true;
    s.Display_PinName = true;
    s.Display_Cost_VAT = false;
    f.context.values.Password_Level = 1;
    {
        TfrmView_LiveRecords window(f.context);
        window.show();
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode")));
        EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy")));
        EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_CostExc")));
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_AccountCode")));
        EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_Duration")));
        const int masked = window.column(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy"));
        EXPECT_EQ(window.model().text(0, masked), QStringLiteral("*****"));
        EXPECT_EQ(window.model().headerData(masked, Qt::Horizontal).toString(),
                  QStringLiteral("Pin Code"));
    }
    f.context.values.Password_Level = 5;
    TfrmView_LiveRecords window(f.context);
    window.show();
    EXPECT_TRUE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCode")));
    EXPECT_FALSE(window.columnVisible(QStringLiteral("cxGrid_LiveRecords_PinCodeDummy")));
    EXPECT_EQ(window.model().text(999, window.column(QStringLiteral("cxGrid_LiveRecords_PinCode"))),
              QString())
        << "the newest call has no PIN";
    EXPECT_EQ(window.model().text(998, window.column(QStringLiteral("cxGrid_LiveRecords_PinCode"))),
              QStringLiteral("P1199"));
}

TEST_F(LiveRecordsTest, FailureEmptiesTheGridAndCloseKeepsThePlacement) {
    QFile::remove(PlacementStore(QStringLiteral("Screen_LRSP.ini")).filePath());
    {
        TfrmView_LiveRecords window(f.context);
        window.show();
        ASSERT_EQ(window.model().rowCount(), 1000);
        f.database.admin().exec(
            QStringLiteral("ALTER TABLE TelephoneCalls RENAME TO TelephoneCalls_gone"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        EXPECT_EQ(window.model().rowCount(), 0);
        const db::Result e =
            f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
        ASSERT_EQ(e.rows(), 1);
        EXPECT_EQ(e.text(0, 0), QStringLiteral("frmLiveDisplay"));
        EXPECT_EQ(e.text(0, 1),
                  QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query"));
        window.resize(777, 555);
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("cmdClose")),
                          Qt::LeftButton);
        EXPECT_FALSE(window.isVisible());
    }
    TfrmView_LiveRecords again(f.context);
    EXPECT_EQ(again.size(), QSize(777, 555)) << "placement kept in Screen_LRSP.ini";
}

}  // namespace
