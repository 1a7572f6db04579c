// The reports' check-list filter: filled only while ticked, keys by the
// before-the-dash rule, keys as one array parameter.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QTest>

#include "remote_client/report_windows/Report_Check_List.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// The list source shared by two tests. Its first column is the line's text, such as "7064 - Jo
// Soap", and keyBeforeDash has the key cut from that text. logSource and routine are the two
// values a failed fill writes to Exceptions.
Report_Check_List::Source extensions() {
    Report_Check_List::Source s;
    s.sql = QStringLiteral(
        "SELECT Number || ' - ' || FirstName || ' ' || LastName, Number FROM "
        "Extensions ORDER BY Number");
    s.keyBeforeDash = true;
    s.logSource = QStringLiteral("frmReport_ExtDetail");
    s.routine = QStringLiteral("Populate_ExtensionList()");
    return s;
}

TEST(ReportCheckList, FillTickAndKeys) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number) VALUES "
                       "('a', 'Jo', 'Soap', '7064'), ('b', 'Al', 'O''Neil', '7100'), "
                       "('c', 'Mary-Ann', 'Lee', '7200')"));
    // A new box starts unticked, so building it loads no lines.
    Report_Check_List box(f.context, QStringLiteral("Filter Extension"),
                          QStringLiteral("cxListBox_Extensions"), extensions());
    EXPECT_EQ(box.list()->count(), 0) << "not filled while unticked";
    box.filterBox()->setChecked(true);
    box.chkBoxFilterClick();
    ASSERT_EQ(box.list()->count(), 3);
    EXPECT_EQ(box.list()->item(1)->text(), QStringLiteral("7100 - Al O'Neil"));
    // Starts with one parameter in place, so the condition has to number its own as $2 rather than
    // assume $1.
    db::Params params{QStringLiteral("x")};
    EXPECT_TRUE(box.Key_Condition(QStringLiteral("Extension"), params).isEmpty())
        << "ticked box, no line: all rows";
    EXPECT_EQ(params.size(), 1);

    box.list()->item(0)->setCheckState(Qt::Checked);
    box.list()->item(2)->setCheckState(Qt::Checked);
    EXPECT_EQ(box.Checked_Keys(), (QStringList{QStringLiteral("7064"), QStringLiteral("7200")}));
    // The two keys travel as one array, so a single $2 is enough however many lines are ticked.
    const QString condition = box.Key_Condition(QStringLiteral("Extension"), params);
    EXPECT_EQ(condition, QStringLiteral(" AND (Extension = ANY($2::text[]))"));
    // Runs the condition for real. The lateral subquery gives Number the name Extension that the
    // condition uses, and no number equals 'x', so $1 excludes nothing: 7064 and 7200 remain, 2 of
    // 3 rows.
    const db::Result r =
        f.context.session().exec(QStringLiteral("SELECT count(*) FROM Extensions Extension_Table "
                                                "CROSS JOIN LATERAL (SELECT Number AS Extension) k "
                                                "WHERE Number <> $1") +
                                     condition,
                                 params);
    EXPECT_EQ(r.toInt(0, 0), 2);

    // Unticking empties the list, and the ticked keys go with its lines.
    box.filterBox()->setChecked(false);
    box.chkBoxFilterClick();
    EXPECT_EQ(box.list()->count(), 0);
    EXPECT_TRUE(box.Checked_Keys().isEmpty());
}

// The key is the trimmed text before the first dash: " 7064 - Jo Soap" gives "7064", "12-34 - x"
// gives "12", and text without a dash gives an empty key.
TEST(ReportCheckList, KeyBeforeDashAndUnreadableList) {
    EXPECT_EQ(Report_Check_List::Key_Before_Dash(QStringLiteral(" 7064 - Jo Soap")),
              QStringLiteral("7064"));
    EXPECT_EQ(Report_Check_List::Key_Before_Dash(QStringLiteral("7064")), QString());
    EXPECT_EQ(Report_Check_List::Key_Before_Dash(QStringLiteral("12-34 - x")),
              QStringLiteral("12"));

    ClientFixture f;
    f.connect();
    // With the table renamed the list's SELECT fails; the list must stay empty and exactly one row
    // must be logged.
    f.database.admin().exec(QStringLiteral("ALTER TABLE Extensions RENAME TO Extensions_gone"));
    Report_Check_List box(f.context, QStringLiteral("Filter Extension"),
                          QStringLiteral("cxListBox_Extensions"), extensions());
    box.filterBox()->setChecked(true);
    box.chkBoxFilterClick();
    EXPECT_EQ(box.list()->count(), 0);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmReport_ExtDetail"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("Populate_ExtensionList()"));
}

// A list whose rows come from a statement with parameters, filled when the
// window asks (at once, or after a delay so the window shows first), with
// line texts by level and the key from a kept column the line may not show.
TEST(ReportCheckList, ParameterisedLevelDependentListFilledLater) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(
        QStringLiteral("INSERT INTO PinNumbers (PinNumberID, Number, FirstName, LastName, "
                       "DepartmentID) VALUES ('p1', '4321', 'Jo', 'Soap', 'd1'), "
                       "('p2', '1234', '', '', 'd1'), ('p3', '9999', 'Al', 'Lee', 'd2')"));
    Report_Check_List::Source source;
    source.sql = QStringLiteral(
        "SELECT Number, FirstName, LastName FROM PinNumbers WHERE DepartmentID = $1 "
        "ORDER BY Number");
    source.params = {QStringLiteral("d1")};
    // Builds each line at fill time from the row and the level then held, so a change of level
    // shows only after a refill.
    source.line = [](const db::Result& r, int row, int level) {
        return Report_Check_List::Confidential_Line(r.text(row, 0), r.text(row, 1), r.text(row, 2),
                                                    level);
    };
    // The key comes from the Number column, not from the line, which may hide the number.
    source.keyColumn = 0;
    f.holdLevel(1);
    Report_Check_List box(f.context, QStringLiteral("Filter Pin Numbers"),
                          QStringLiteral("cxListBox_PinNumber"), source);
    box.Refill_After(50);
    // No event loop has run since the call, so this holds however slow the machine is.
    EXPECT_EQ(box.list()->count(), 0) << "not before the delay";
    // Processes events until the delayed fill is done, for up to ten seconds. Two lines, as 9999
    // belongs to d2 and $1 asks for d1.
    QTRY_COMPARE_WITH_TIMEOUT(box.list()->count(), 2, 10000);
    // Sorted by Number, 1234 comes first; its empty names show as question marks, and level 1
    // masks both numbers.
    EXPECT_EQ(box.list()->item(0)->text(), QStringLiteral("**** - ???? ????"));
    EXPECT_EQ(box.list()->item(1)->text(), QStringLiteral("**** - Jo Soap"));
    box.filterBox()->setChecked(true);
    box.list()->item(1)->setCheckState(Qt::Checked);
    // The key as the server shows the PIN at level 1: its mask.
    EXPECT_EQ(box.Checked_Keys(), f.database.codesAsShown("pin", {QStringLiteral("4321")}, 1));

    f.holdLevel(9);
    box.Refill();
    EXPECT_EQ(box.list()->item(1)->text(), QStringLiteral("4321 - Jo Soap"));
    f.holdLevel(3);
    box.Refill();
    EXPECT_EQ(box.list()->count(), 0) << "no lines at a level without a rule";
}

}  // namespace
