// The statements of the MyCalls blocks and the call-centre tabs, run on the
// server as the workstation's own login: the picker lists follow their
// parent, the kept rows stay each workstation's own, a remove takes one row.

#include <gtest/gtest.h>

#include "platform/db/result.h"
#include "remote_client/dashboards/CallCentre_Queries.h"
#include "remote_client/dashboards/MyCalls_Queries.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Runs the statements behind the block pickers, the saved blocks and the call-centre tabs, and
// checks the rows they return or leave behind. SetUp connects first and then fills divisions,
// departments, extensions and PINs as admin; the tests run the statements under test in the
// workstation's session through column() and run(). What was written is read back as admin with
// adminRows() or by the matching list statement. Two workstation names share the tables in the
// write tests, so a statement that misses its workstation condition changes the other's rows and
// fails the comparison.
class DashboardStatementsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        db::Session& admin = f.database.admin();
        // South goes in before North so that entry order and name order differ; the picker test
        // depends on it.
        admin.exec(QStringLiteral(
            "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES "
            "('DV2', '20', 'South'), ('DV1', '10', 'North')"));
        // DV1 has two departments and DV2 one, so narrowing by division changes the list.
        admin.exec(QStringLiteral(
            "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, "
            "DivisionID) VALUES ('DP1', '1', 'Sales', 'DV1'), ('DP2', '2', 'Stores', 'DV2'), "
            "('DP3', '3', 'Support', 'DV1')"));
        // Within Sales, number order and name order are opposite: Zoe Adams has 201 and Ann Berg
        // 202.
        admin.exec(QStringLiteral(
            "INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, DepartmentID, "
            "DepartmentName) VALUES ('E1', '202', 'Ann', 'Berg', 'DP1', 'Sales'), "
            "('E2', '201', 'Zoe', 'Adams', 'DP1', 'Sales'), "
            "('E3', '300', 'Bob', 'Cole', 'DP2', 'Stores')"));
        admin.exec(QStringLiteral(
            "INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName, LastName, "
            "DepartmentID) VALUES ('P1', '9911', '**11', 'Ann', 'Berg', 'DP3'), "
            "('P2', '9900', '**00', 'Bob', 'Cole', 'DP2')"));
    }

    // The rows of a statement run by the workstation, column `column` of each.
    QStringList column(const Dashboard_Statement& s, const char* name) {
        // The statement's parameters travel with its text, and the result is read by column name,
        // so a test doesn't depend on the column order.
        const db::Result r = f.context.session().exec(s.sql, s.params);
        QStringList out;
        for (int row = 0; row < r.rows(); ++row) out << r.text(row, name);
        return out;
    }
    void run(const Dashboard_Statement& s) { f.context.session().exec(s.sql, s.params); }
    // Result_Rows puts a header line before the rows and joins fields with "|". The headers are
    // lower case because PostgreSQL folds unquoted names.
    QStringList adminRows(const char* sql) {
        return Result_Rows(f.database.admin().exec(QString::fromLatin1(sql)));
    }

    ClientFixture f;
};

TEST_F(DashboardStatementsTest, PickerListsFollowTheirParent) {
    f.holdLevel(9);  // the PIN numbers in clear, as the server shows them at 9
    struct Case {
        int type;
        // The division for departments, the department for extensions and PINs; empty means no
        // narrowing, while an unknown one such as DV9 gives an empty list.
        const char* parent;
        const char* column;
        QStringList expected;
    };
    // Extensions and PINs come in number order: DP1 lists Zoe with 201 before Ann with 202,
    // although Ann was entered first.
    const Case cases[] = {
        {1, "", "DivisionName", {"South", "North"}},  // entry order, not name order
        {2, "", "Department_Name", {"Sales", "Stores", "Support"}},
        {2, "DV1", "Department_Name", {"Sales", "Support"}},
        {2, "DV9", "Department_Name", {}},
        {3, "", "Number", {"201", "202", "300"}},
        {3, "DP1", "ExtNameNumber", {"Zoe Adams - 201", "Ann Berg - 202"}},
        {4, "", "Number", {"9900", "9911"}},
        {4, "DP3", "DummyNumber", {"**11"}},
        {4, "DP3", "PinNameNumber", {"Ann Berg - 9911"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column(Picker_List_Statement(c.type, QString::fromLatin1(c.parent)), c.column),
                  c.expected)
            << c.type << " " << c.parent;
    // Types run from 1 to 4; anything to be run must first be checked for this empty text.
    EXPECT_TRUE(Picker_List_Statement(5).sql.isEmpty());
    for (int type = 1; type <= 4; ++type)
        EXPECT_TRUE(Picker_List_Failure(type).startsWith(QStringLiteral("SQL Query Failed: ")));
}

TEST_F(DashboardStatementsTest, BlockRowsStayTheWorkstationsOwn) {
    const QString me = QStringLiteral("WS-A"), other = QStringLiteral("WS-B");
    for (const QString& ws : {me, other}) {
        // The arguments don't follow the column order: page, block and workstation, then name,
        // number and ID. The stored row read back below confirms that each value reached its own
        // column.
        run(Save_Block_Display_Statement(1, 3, ws, QStringLiteral("Sales"), QStringLiteral("1"),
                                         QStringLiteral("DP1"), 2, 2));
        run(Save_Block_SQL_Statement(ws, 3, QStringLiteral("SELECT 1"), 2, QStringLiteral("w1")));
    }
    // A second save of the same block replaces its statement.
    run(Save_Block_SQL_Statement(me, 3, QStringLiteral("SELECT 2"), 5, QStringLiteral("w2")));
    EXPECT_EQ(adminRows("SELECT UserBcc, BlockID, SQLCommand, SQLRange, SQLWhere FROM MyCalls_SQL "
                        "ORDER BY UserBcc"),
              (QStringList{"userbcc|blockid|sqlcommand|sqlrange|sqlwhere", "WS-A|3|SELECT 2|5|w2",
                           "WS-B|3|SELECT 1|2|w1"}));
    // Shows the full row as the program would load it again, with the department's key DP1 apart
    // from its number 1.
    EXPECT_EQ(adminRows("SELECT UserBcc, PageID, BlockID, MyCallsType, MyCallsID, MyCallsNumber, "
                        "MyCallsName, RangeID FROM MyCallsDisplay WHERE UserBcc = 'WS-A'"),
              (QStringList{"userbcc|pageid|blockid|mycallstype|mycallsid|mycallsnumber|"
                           "mycallsname|rangeid",
                           "WS-A|1|3|2|DP1|1|Sales|2"}));

    // A block is kept in two tables, so removing it takes both deletes. The workstation comes
    // first here, but third in the save above.
    run(Delete_Block_Display_Statement(me, 1, 3));
    run(Delete_Block_SQL_Statement(me, 3));
    // UNION ALL keeps duplicates, so WS-B must appear twice, once for each table; a plain UNION
    // would merge the two and hide a lost row.
    EXPECT_EQ(adminRows("SELECT UserBcc FROM MyCallsDisplay UNION ALL SELECT UserBcc FROM "
                        "MyCalls_SQL"),
              (QStringList{"userbcc", "WS-B", "WS-B"}));
}

TEST_F(DashboardStatementsTest, CentreMembersAddListAndRemoveOneRow) {
    // The server lets a workstation edit the call-centre tabs from level 5.
    f.holdLevel(9);
    const QString me = QStringLiteral("WS-A");
    // This list goes by first name, unlike the extension picker, which goes by number.
    EXPECT_EQ(column(Centre_Extension_List_Statement(), "FIRSTLastNumber"),
              (QStringList{"Ann Berg - 202", "Bob Cole - 300", "Zoe Adams - 201"}));
    const db::Result one =
        f.context.session().exec(Centre_Extension_Statement(QStringLiteral("E2")).sql,
                                 Centre_Extension_Statement(QStringLiteral("E2")).params);
    ASSERT_EQ(one.rows(), 1);
    // The key is already known, so the statement returns just first name, last name and number, in
    // the order the record takes them.
    const MyCallCenterMember_Record zoe{QStringLiteral("E2"), one.text(0, 0), one.text(0, 1),
                                        one.text(0, 2)};
    EXPECT_EQ(zoe.Number, QStringLiteral("201"));
    const MyCallCenterMember_Record bob{QStringLiteral("E3"), QStringLiteral("Bob"),
                                        QStringLiteral("Cole"), QStringLiteral("300")};

    // Bob is added first but listed last, as members come in number order. Zoe is added twice to
    // tab 1: a repeat makes a second row, which the removal below needs.
    run(Add_Centre_Member_Statement(me, 1, bob));
    run(Add_Centre_Member_Statement(me, 1, zoe));
    run(Add_Centre_Member_Statement(me, 1, zoe));
    run(Add_Centre_Member_Statement(me, 2, zoe));
    run(Add_Centre_Member_Statement(QStringLiteral("WS-B"), 1, zoe));
    EXPECT_EQ(column(Centre_Members_Statement(1, me), "Number"),
              (QStringList{"201", "201", "300"}));

    // One of the two rows goes; the other tab's and workstation's stay.
    EXPECT_EQ(column(Remove_Centre_Member_Statement(1, me, QStringLiteral("201")), "Number"),
              QStringList{"201"});
    // The removal hands back the row it took; this fresh read confirms that one 201 is gone and
    // its twin remains.
    EXPECT_EQ(column(Centre_Members_Statement(1, me), "Number"), (QStringList{"201", "300"}));
    EXPECT_EQ(column(Centre_Members_Statement(2, me), "Number"), QStringList{"201"});
    EXPECT_EQ(column(Centre_Members_Statement(1, QStringLiteral("WS-B")), "Number"),
              QStringList{"201"});
    // Removing a number that is no member says so by returning no row.
    EXPECT_TRUE(
        column(Remove_Centre_Member_Statement(1, me, QStringLiteral("999")), "Number").isEmpty());
}

}  // namespace
