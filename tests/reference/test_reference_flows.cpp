// The shared list window and add/edit dialog, run over every editable
// reference description: add, cancel, duplicates, blanks, edit, delete, the
// level table, failed saves and the two-workstation race.

#include <gtest/gtest.h>

#include <QThread>

#include <QComboBox>
#include <QLabel>
#include <future>
#include <thread>

#include "remote_client/reference/Account_Code_Form.h"
#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Destinations_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/PinNumbers_Form.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;
using Kind = testing_support::ScriptedDialogs::Kind;

namespace {

// What one reference description is expected to do, so that every test below runs unchanged over
// all of them. cases() fills the members by position, so their order must match the entries there.
// limitBox and limit come last with defaults, because some entries leave them out.
struct Kind_Case {
    const char* name;
    const Reference_Description& (*description)();
    // Rows "Alpha" (first key) and "Beta" (second key) in the tested column.
    QString seed;
    // testedColumn is the column whose values must be unique; testedBox is the dialog's box for
    // it.
    QString table, keyColumn, testedColumn;
    // Used by index: 0 is Alpha, 1 is Beta, 2 is the row added behind an open dialog, and 3 is
    // both the concurrent row and the key a row is moved to.
    QStringList keys;  // the two seeded keys and two more for rows the test makes
    QString testedBox;
    // Typed before the tested value. Some texts carry outer spaces to show trimming: " 12 " must
    // appear as 12 in the audit entry.
    QList<std::pair<QString, QString>> fill;  // the other boxes of a new row
    // May be the tested box itself, as for Extensions, or one of the boxes in fill, as for
    // Divisions.
    QString blankBox, blankWarning;
    QString duplicateWarning;   // %1: the typed value, trimmed
    // Must not be empty, because the edit step takes its first value. Most kinds ignore letter
    // case, so "beta" is refused; Destinations compares exactly and refuses just "Beta" with or
    // without outer spaces.
    QStringList refused;        // duplicates of "Beta"
    // Values such as "Bet_" and "B%" would match Beta if the check treated them as a LIKE pattern.
    // Each one is really added, so they must also differ from one another.
    QStringList accepted;       // no duplicates of it
    QString insertedAudit;      // for Typed_Name and the fill
    QString insertFailedAudit;  // for "Refused" and the fill
    QString insertFailure;      // exception type
    QString updatedAudit;       // "Alpha" renamed "ALPHA"
    QString deleteConfirm;      // the rows "Beta" names in the question
    QString deletedAudit;
    QString deleteFailedAudit;
    // User levels. addAt shows Add when the list opens, and allAt shows Add and Edit. rowClickAt
    // shows Add, Edit and Delete once a row is selected, and lets a double click open the dialog.
    QList<int> addAt, allAt, rowClickAt;
    // The box with a length limit and that limit in characters; an empty name skips the check.
    QString limitBox = {};
    int limit = 0;
};

// Holds outer spaces, a single quote, a backslash, double quotes, both LIKE wildcards and a
// non-ASCII letter, so faulty quoting, escaping or encoding would change the stored text.
const QString Typed_Name = QStringLiteral("  O'Brien \\ \"q\" 100%_ Zo\u00eb  ");
// Typed_Name without its outer spaces; everything inside is kept.
const QString Stored_Name = QStringLiteral("O'Brien \\ \"q\" 100%_ Zo\u00eb");
// For tables whose key is text. Destinations is seeded with numeric keys and lists its own four.
const QStringList Text_Keys = {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"),
                               QStringLiteral("K9")};
// %1 is the table, %2 its key column and %3 its number column. The names Ann One and Bob Two
// return in the expected audit entries and delete questions.
const QString Person_Seed = QStringLiteral(
    "INSERT INTO %1 (%2, %3, FirstName, LastName) VALUES ('K1', 'Alpha', 'Ann', 'One'), "
    "('K2', 'Beta', 'Bob', 'Two')");

std::vector<Kind_Case> cases() {
    // The source part shared by the delete audit entries, with %1 as the window name. Its leading
    // bar separates it from the entry's text.
    const QString deleteSource = QStringLiteral("|%1: cmdDeleteClick(Sender: TObject)");
    return {
        {"Divisions",
         &Division_Description,
         "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES "
         "('K1', '00001', 'Alpha'), ('K2', '00002', 'Beta')",
         "Divisions",
         "DivisionsID",
         "DivisionName",
         Text_Keys,
         "edtDivName",
         {{"edtDivNumber", " 12 "}},
         "edtDivNumber",
         "Division Number cant be blank, Please correct.",
         "Division Name: %1\r\rHas already been used \r\rPlease add unique division description.",
         {"beta", " BETA "},
         {"Bet_", "B%"},
         "117|INSERT INTO Divisions Info: " + Stored_Name +
             ", 12|frmAddEdit_Divisions: Add_Division_SQL_Insert(Division :Division_Record)",
         "118|INSERT INTO Divisions Info: Refused 12|frmAddEdit_Divisions: "
         "Add_Division_SQL_Insert(Division :Division_Record)",
         "SQL \"INSERT DIVISIONS\" Failed: Add_Division_SQL_Insert",
         "119|UPDATE Divisions SET ALPHA 00001|frmAddEdit_Divisions: "
         "Edit_Division_SQL_Update(Division :Division_Record)",
         "Name: Beta\rNumber: 00002",
         "115|Deleted Division Info: Beta, 00002" + deleteSource.arg("frmDivision"),
         "116|Division Information Delete Failed" + deleteSource.arg("frmDivision"),
         {1, 5, 9},
         {},
         {9},
         "edtDivNumber",
         5},
        {"Departments",
         &Departments_Description,
         "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name) VALUES "
         "('K1', '00001', 'Alpha'), ('K2', '00002', 'Beta')",
         "Departments",
         "DepartmentID",
         "Department_Name",
         Text_Keys,
         "edtDepName",
         {{"edtDepNumber", " 12 "}},
         "edtDepNumber",
         "Department Number cant be blank, Please correct.",
         "Department Name: %1\r\rHas already been used \r\rPlease add unique department "
         "description.",
         {"beta", " BETA "},
         {"Bet_"},
         "112|INSERT INTO Departments Info: " + Stored_Name +
             " 12|frmAddEdit_Departments: Add_Department_SQL_Insert(Dep :Department_Record)",
         "113|INSERT INTO Department Info: Refused 12|frmAddEdit_Departments: "
         "Add_Department_SQL_Insert(Dep :Department_Record)",
         "SQL \"INSERT DEPARTMENTS\" Failed: Add_Department_SQL_Insert",
         "114|UPDATE Department SET ALPHA 00001|frmAddEdit_Departments: "
         "Edit_Department_SQL_Update(Dep :Department_Record)",
         "Name: Beta\rNumber: 00002",
         "109|Deleted Department Info: Beta, 00002" + deleteSource.arg("frmDepartments"),
         "110|Department Information Delete Failed" + deleteSource.arg("frmDepartments"),
         {1, 5, 9},
         {},
         {9},
         "edtDepNumber",
         5},
        {"Extensions",
         &Extensions_Description,
         Person_Seed.arg("Extensions", "ExtensionID", "Number"),
         "Extensions",
         "ExtensionID",
         "Number",
         Text_Keys,
         "edtExtNumber",
         {{"edtExtFirstName", " Ann "}, {"edtExtLastName", "Lee"}},
         "edtExtNumber",
         "Extension Number cant be blank, Please correct.",
         "Extension Number: %1 has already been used \r\rPlease add unique extension number.",
         {"beta", " BETA "},
         {"Bet_", "%"},
         "106|INSERT INTO Extension Info: Ann Lee, " + Stored_Name +
             "|frmExtensions: Add_Extension_SQL_Insert(Ext :Extension_Record)",
         "107|INSERT INTO Extension Info: Ann Lee, Refused|frmExtensions: "
         "Add_Extension_SQL_Insert(Ext :Extension_Record)",
         "SQL \"INSERT EXTENSIONS\" Failed: Add_Extension_SQL_Insert",
         "108|UPDATE Extension SET Ann One, ALPHA|frmAddEdit_Extension: "
         "Edit_Extension_SQL_Update(Ext :Extension_Record)",
         "Name: Bob Two\rNumber: Beta",
         "104|Deleted Extension Info: Bob Two, Beta" + deleteSource.arg("frmExtensions"),
         "105|Extension Information Delete Failed" + deleteSource.arg("frmExtensions"),
         {1, 5, 9},
         {},
         {9}},
        {"PinNumbers",
         &PinNumbers_Description,
         Person_Seed.arg("PinNumbers", "PinNumberID", "Number"),
         "PinNumbers",
         "PinNumberID",
         "Number",
         Text_Keys,
         "edtPinNumber",
         {{"edtPinFirstName", "Ann"}, {"edtPinLastName", " Lee "}},
         "edtPinNumber",
         "Pin Number cant be blank, Please correct.",
         "Pin Number: %1 has already been used \r\rPlease add unique pin number.",
         {"BETA"},
         {"Bet_"},
         "150|INSERT INTO PinNumbers Info: Ann Lee, " + Stored_Name +
             "|frmAdd_Edit_PinNumbers.Add_AccountCode_SQL_Insert(PinNumber :PinNumber_Record)",
         "151|INSERT INTO PinNumbers Info: Ann Lee, Refused|frmAdd_Edit_PinNumbers."
         "Add_AccountCode_SQL_Insert(PinNumber :PinNumber_Record)",
         "SQL \"INSERT PINNUMBERS\" Failed: Add_AccountCode_SQL_Insert(...)",
         "154|UPDATE PinNumbers SET Ann One, ALPHA|frmAdd_Edit_PinNumbers."
         "Edit_PinNumber_SQL_Update(PinNumber :PinNumber_Record)",
         "Name: Bob Two\rNumber: Beta",
         "141|Deleted Pin Number Info: Bob Two, Beta" + deleteSource.arg("frmPinNumbers"),
         "140|Pin Number Information Delete Failed" + deleteSource.arg("frmPinNumbers"),
         {5, 9},
         {},
         {9}},
        {"AccountCodes",
         &Account_Code_Description,
         Person_Seed.arg("AccountCode", "AccountCodeID", "Code"),
         "AccountCode",
         "AccountCodeID",
         "Code",
         Text_Keys,
         "edtAccountCode",
         {{"edtAccFirstName", "Ann"}, {"edtAccLastName", "Lee"}, {"edtAccAddress", " 1 Main Rd "}},
         "edtAccountCode",
         "Account Code Number cant be blank, Please correct.",
         "Account Code Number: %1 has already been used \r\rPlease add unique account code "
         "number.",
         {"beta"},
         {"_eta"},
         "136|INSERT INTO AccountCode Info: Ann Lee, " + Stored_Name +
             "|frmAddEdit_AccountCodes: Add_AccountCode_SQL_Insert(AccCode :AccountCode_Record)",
         "137|INSERT INTO AccountCode Info: Ann Lee, Refused|frmAddEdit_AccountCodes: "
         "Add_AccountCode_SQL_Insert(AccCode :AccountCode_Record)",
         "SQL \"INSERT ACCOUNTCODE\" Failed: Add_AccountCode_SQL_Insert(...)",
         "138|UPDATE AccountCode SET Ann One, ALPHA|frmAddEdit_AccountCodes: "
         "Edit_AccountCode_SQL_Update(AccCode :AccountCode_Record)",
         "Name: Bob Two\rNumber: Beta",
         "131|Deleted Account Code Info: Bob Two, Beta" + deleteSource.arg("frmAccountCodes"),
         "130|Account Code Information Delete Failed" + deleteSource.arg("frmAccountCodes"),
         {5, 9},
         {},
         {5, 9}},
        {"Destinations",
         &Destinations_Description,
         "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber) VALUES "
         "(1, 'One', 'Alpha'), (2, 'Two', 'Beta')",
         "Destinations",
         "DestinationID",
         "PhoneNumber",
         {"1", "2", "3", "9"},
         "edtNumber",
         {{"edtName", " Ann Lee "}},
         "edtName",
         "Destination Name cant be blank, Please correct.",
         "Destination Number: %1 has already been added.\r\rPlease add unique number.",
         {"Beta", " Beta "},
         {"beta", "Bet_", "Be ta"},
         "120|INSERT INTO Destinations Info: Ann Lee " + Stored_Name +
             "|frmAdd_Edit_Destinations: Add_Destination_SQL_Insert(Dest :Destination_Record)",
         "121|INSERT INTO Destinations Info: Ann Lee, Refused|frmAdd_Edit_Destinations: "
         "Add_Destination_SQL_Insert(Dest :Destination_Record)",
         "SQL \"INSERT DESTINATIONS\" Failed: Add_Destination_SQL_Insert",
         "122|UPDATE Destinations SET One ALPHA|frmAdd_Edit_Destinations: "
         "Edit_Destination_SQL_Update(EditedDest :Destination_Record)",
         "Name: Two\rNumber: Beta",
         "124|Deleted Destination Info: Two, Beta" + deleteSource.arg("frmDestinations"),
         "125|Destination Information Delete Failed" + deleteSource.arg("frmDestinations"),
         {9},
         {1, 5},
         {9}},
    };
}

// Lets GoogleTest print the case as its name, for example Destinations, in failure messages.
void PrintTo(const Kind_Case& k, std::ostream* os) {
    *os << k.name;
}

class ReferenceFlow : public ::testing::TestWithParam<Kind_Case> {
protected:
    // Connects first, then seeds through the admin session, so the two rows exist before a test
    // opens its list.
    void SetUp() override {
        f.connect();
        f.database.admin().exec(GetParam().seed);
    }
    const Reference_Description& description() { return GetParam().description(); }
    // The OK button's object name differs between dialogs, so it comes from the description.
    QByteArray ok() { return description().dialog->okButton.toLatin1(); }
    // The condition is pasted into the statement as it is, so callers must quote their values. The
    // default counts the whole table.
    int count(const QString& where = QStringLiteral("true")) {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(GetParam().table, where))
            .toInt(0, 0);
    }
    // Takes an index into keys, not a key. The quoted literal also suits the numeric key of
    // Destinations, since PostgreSQL reads it as the column's type.
    int countKey(int key) {
        return count(GetParam().keyColumn + QStringLiteral(" = '") + GetParam().keys[key] +
                     QLatin1Char('\''));
    }
    // The session is a parameter so that a row can come from another workstation's open
    // transaction. Just the key and the tested column are written; the value is bound, so it may
    // hold any character.
    void insertRow(int key, const QString& tested, db::Session& session) {
        const Kind_Case& k = GetParam();
        session.exec(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('%4', $1)")
                         .arg(k.table, k.keyColumn, k.testedColumn, k.keys[key]),
                     {tested});
    }
    // With no audit rows the index is -1, for which value() returns an empty string.
    QString lastAudit() { return f.auditRows().value(f.auditRows().size() - 1); }
    // Finds the row by its text, because a reload may change its position. A failed ASSERT ends
    // this helper alone, and the caller continues with the former selection.
    void select(TReference_List& list, const QString& tested) {
        const int row = h.rowOf(list, GetParam().testedColumn, tested);
        ASSERT_GE(row, 0) << tested.toStdString();
        list.grid()->setCurrentIndex(list.model().index(row, 0));
    }
    // Opens Add, fills the boxes, types the tested value, presses OK.
    void add(TReference_List& list, const QString& tested, bool blank = false) {
        // The script outlives this call inside h, so tested and blank are captured by value.
        h.script = [&, tested, blank](TReference_AddEdit& d) {
            for (const auto& [box, text] : GetParam().fill) type(d, box, text);
            type(d, GetParam().testedBox, tested);
            // Typed last, because the box to blank may be one that was just filled.
            if (blank) type(d, GetParam().blankBox, QStringLiteral("  "));
            pressOk(d, ok());
        };
        h.click(list, "mnuAdd");
    }

    ClientFixture f;
    Harness h{f};
};

// One run through a row's life. The steps build on each other: two seeded rows, a third from the
// first Add, one more per accepted value, then Alpha renamed and Beta deleted. Moving a step
// changes the counts and the last audit entry the later ones expect.
TEST_P(ReferenceFlow, AddCancelDuplicateBlankEditDelete) {
    const Kind_Case& k = GetParam();
    // Level 9 offers Add, and Edit and Delete after selecting a row, for each of the kinds.
    auto list = h.open(description(), 9);
    EXPECT_EQ(list->windowTitle(), description().caption);
    ASSERT_EQ(list->model().rowCount(), 2);

    // Cancel writes nothing, and still reloads the list.
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_EQ(d.windowTitle(), description().dialog->addCaption);
        EXPECT_FALSE(okVisible(d, ok())) << "OK hidden until the first change";
        type(d, k.testedBox, QStringLiteral("x"));
        EXPECT_TRUE(okVisible(d, ok()));
        child<QPushButton>(d, QStringLiteral("cmdClose"))->click();
    };
    // Inserted behind the open list, which still shows two rows; three after the cancel can then
    // come only from a reload.
    insertRow(2, QStringLiteral("Meanwhile"), f.database.admin());
    h.click(*list, "mnuAdd");
    EXPECT_FALSE(h.stillOpen);
    EXPECT_EQ(list->model().rowCount(), 3) << "reloaded after cancel";
    EXPECT_TRUE(f.auditRows().isEmpty());
    // Takes the extra row out again, so that the counts below start from the two seeded rows.
    f.database.admin().exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = '%3'").arg(k.table, k.keyColumn, k.keys[2]));

    if (!k.limitBox.isEmpty()) {
        h.script = [&](TReference_AddEdit& d) {
            // Seven characters typed into a box limited to five must leave five. OK is not
            // pressed, so nothing is saved.
            type(d, k.limitBox, QStringLiteral("1234567"));
            EXPECT_EQ(child<QLineEdit>(d, k.limitBox)->text().size(), k.limit);
        };
        h.click(*list, "mnuAdd");
    }

    // Add: texts are trimmed and stored as typed, quotes, wildcards and all.
    add(*list, Typed_Name);
    EXPECT_FALSE(h.stillOpen);
    // Dollar quoting, because the value contains a single quote that would end an ordinary literal
    // after the O.
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = $$") + Stored_Name + QStringLiteral("$$")),
              1);
    EXPECT_EQ(lastAudit(), k.insertedAudit);
    EXPECT_EQ(list->model().rowCount(), 3);

    for (const QString& value : k.refused) {
        f.dialogs.clear();
        add(*list, value);
        EXPECT_TRUE(h.stillOpen) << value.toStdString();
        ASSERT_EQ(f.dialogs.shown().size(), 1) << value.toStdString();
        EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Warning);
        // The warning quotes the trimmed value: " BETA " is reported as BETA.
        EXPECT_EQ(f.dialogs.shown()[0].text, k.duplicateWarning.arg(value.trimmed()));
    }
    f.dialogs.clear();
    // An accepted value closes the dialog and leaves a row behind.
    for (const QString& value : k.accepted) {
        add(*list, value);
        EXPECT_FALSE(h.stillOpen) << value.toStdString() << " is no duplicate";
    }
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    // Two seeded rows, the Typed_Name row and one for each accepted value: 5 for Divisions, 6 for
    // Destinations. The refused values have added none.
    EXPECT_EQ(count(), 3 + k.accepted.size());

    // Gamma is not in the table, so the blank box is the one reason left to refuse this.
    add(*list, QStringLiteral("Gamma"), true);
    EXPECT_TRUE(h.stillOpen);
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.blankWarning});
    f.dialogs.clear();

    // Edit: its own value in other letter case is allowed, another row's is not.
    select(*list, QStringLiteral("Alpha"));
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_EQ(d.windowTitle(), description().dialog->editCaption);
        EXPECT_EQ(child<QLineEdit>(d, k.testedBox)->text(), QStringLiteral("Alpha"));
        EXPECT_FALSE(okVisible(d, ok())) << "filling the boxes is no change";
        // The flag is set while the edit dialog is open and must be cleared again once it closes.
        EXPECT_TRUE(f.context.Edit_Mode);
        // A duplicate of the Beta row is refused with the dialog left open, so the same dialog can
        // go on to save ALPHA.
        type(d, k.testedBox, k.refused.first());
        pressOk(d, ok());
        EXPECT_TRUE(d.isVisible());
        type(d, k.testedBox, QStringLiteral("ALPHA"));
        pressOk(d, ok());
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen);
    EXPECT_FALSE(f.context.Edit_Mode);
    // Exactly one warning: from the duplicate of Beta, and none from ALPHA, which matches just the
    // row being edited.
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.duplicateWarning.arg(k.refused.first().trimmed())});
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'ALPHA'")), 1);
    EXPECT_EQ(lastAudit(), k.updatedAudit);

    // Delete, after a Yes only.
    f.dialogs.clear();
    select(*list, QStringLiteral("Beta"));
    // No answer is scripted yet, so the question must not lead to a delete.
    h.click(*list, "cmdDelete");
    EXPECT_EQ(countKey(1), 1);
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    EXPECT_EQ(countKey(1), 0);
    EXPECT_EQ(lastAudit(), k.deletedAudit);
    EXPECT_EQ(h.rowOf(*list, k.testedColumn, QStringLiteral("Beta")), -1) << "list reloaded";
    EXPECT_EQ(f.dialogs.shown()[0].text, QStringLiteral("Delete ") + description().noun +
                                             QStringLiteral(" Information ? \r\r") +
                                             k.deleteConfirm +
                                             QStringLiteral("\r\rAre you sure ?"));

    // A row another workstation deleted first.
    f.dialogs.clear();
    select(*list, QStringLiteral("ALPHA"));
    // The list is not reloaded after this, so it still offers the row and the delete finds nothing
    // to remove.
    f.database.admin().exec(
        QStringLiteral("DELETE FROM %1 WHERE %2 = '%3'").arg(k.table, k.keyColumn, k.keys[0]));
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    // last(), because the confirmation question is shown before the warning.
    EXPECT_EQ(f.dialogs.shown().last().kind, Kind::Warning);
    EXPECT_EQ(f.dialogs.shown().last().text,
              QStringLiteral("Failed to delete the required ") + description().noun.toLower() +
                  QStringLiteral(" information.\r\rIf this problem continues, please contact "
                                 "your software provider"));
    EXPECT_EQ(lastAudit(), k.deleteFailedAudit);
}

// An update that matches no row is no error to the server, so the dialog has to notice the missing
// row itself.
TEST_P(ReferenceFlow, EditOfARowDeletedMeanwhileIsNoSuccess) {
    const Kind_Case& k = GetParam();
    auto list = h.open(description(), 9);
    select(*list, QStringLiteral("Alpha"));
    // Empties the table after the row was selected, so the count of 0 below also shows that the
    // edit did not insert the row anew.
    f.database.admin().exec(QStringLiteral("DELETE FROM %1").arg(k.table));
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.testedBox, QStringLiteral("Renamed"));
        pressOk(d, ok());
    };
    h.click(*list, "cmdEdit");
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    // An Error, unlike the Warning for a row that still exists but was changed.
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_EQ(count(), 0);
    const QString audit = lastAudit();
    EXPECT_TRUE(audit.contains(QStringLiteral("Failed: ")) &&
                audit.contains(QStringLiteral("Renamed")))
        << audit.toStdString();
}

// A second workstation, on its own session as the workstation login, changes
// the row while this one's dialog is open on it.
TEST_P(ReferenceFlow, AnotherWorkstationsChangeIsNeverOverwritten) {
    const Kind_Case& k = GetParam();
    const Reference_Dialog_Description& g = *description().dialog;
    // Picks out the first seeded row by its original key. Once that key is changed in the last
    // step, this condition matches nothing.
    const QString own = k.keyColumn + QStringLiteral(" = '") + k.keys[0] + QLatin1Char('\'');
    // NULL in every written column that takes one and may be blank: read as
    // NULL, it must still match.
    QStringList blankable;
    // Lower case, because PostgreSQL folds unquoted column names and information_schema lists them
    // that way.
    for (const QString& c : g.writtenColumns) blankable << c.toLower();
    // The tested column must keep Alpha, by which the row is selected.
    blankable.removeAll(k.testedColumn.toLower());
    for (const Reference_Field& field : g.fields)
        if (!field.blankWarning.isEmpty()) blankable.removeAll(field.key.toLower());
    // Of the remaining columns, keeps those the table itself allows to be NULL.
    const db::Result nullable = f.database.admin().exec(
        QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = "
                       "lower($1) AND table_schema = current_schema() AND is_nullable = 'YES' AND "
                       "column_name = ANY($2::text[])"),
        {k.table, blankable});
    // In SQL, NULL = NULL is not true, so a plain comparison with the values read would refuse
    // even an untouched row.
    for (int r = 0; r < nullable.rows(); ++r)
        f.database.admin().exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3")
                                    .arg(k.table, nullable.text(r, 0), own));
    db::Session other;
    other.open(f.database.workstationOptions());
    f.database.holdLevel(other, 9);  // a second workstation, logged in to edit
    // Runs on the second session without BEGIN, so each change is committed at once. Called from
    // inside a script, it falls between the dialog's reading of the row and its OK.
    const auto elsewhere = [&](const QString& value) {
        other.exec(
            QStringLiteral("UPDATE %1 SET %2 = $1 WHERE %3").arg(k.table, k.testedColumn, own),
            {value});
    };
    auto list = h.open(description(), 9);

    // Changed and changed back meanwhile: the row is as it was read.
    select(*list, QStringLiteral("Alpha"));
    // The two updates cancel out. Saving must still succeed, so what counts is the row's values
    // and not whether it was written to.
    h.script = [&](TReference_AddEdit& d) {
        elsewhere(QStringLiteral("Elsewhere"));
        elsewhere(QStringLiteral("Alpha"));
        type(d, k.testedBox, QStringLiteral("Mine"));
        pressOk(d, ok());
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen);
    EXPECT_TRUE(f.dialogs.shown().isEmpty())
        << f.dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Mine'")), 1);

    // Changed meanwhile: refused, the row's current values shown, and a second OK saves.
    select(*list, QStringLiteral("Mine"));
    // The change comes after typing and before OK, so the dialog holds both an unsaved text and
    // outdated original values.
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.testedBox, QStringLiteral("Lost"));
        elsewhere(QStringLiteral("Elsewhere"));
        pressOk(d, ok());
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(child<QLineEdit>(d, k.testedBox)->text(), QStringLiteral("Elsewhere"));
        EXPECT_FALSE(okVisible(d, ok())) << "the reloaded values are no change";
        // The refused OK must have left the other workstation's value in place.
        EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Elsewhere'")), 1);
        // A refused save is audited as a failed update. The bar ends the code, so that a longer
        // code with the same first digits does not match.
        EXPECT_TRUE(lastAudit().startsWith(QString::number(g.updateFailed.code) + QLatin1Char('|')))
            << lastAudit().toStdString();
        // The reloaded values are now what the row is compared with, so this OK finds it unchanged
        // and saves.
        type(d, k.testedBox, QStringLiteral("Mine again"));
        pressOk(d, ok());
    };
    h.click(*list, "cmdEdit");
    EXPECT_FALSE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Warning);
    EXPECT_TRUE(f.dialogs.shown()[0].text.startsWith(
        QStringLiteral("This ") + g.rowName +
        QStringLiteral(" was changed on another workstation while you were editing it.\r\r")))
        << f.dialogs.shown()[0].text.toStdString();
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Mine again'")), 1);
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Lost'")), 0);

    // Its key changed elsewhere: the row is gone for this dialog, and the
    // row under the new key is left as it is.
    f.dialogs.clear();
    select(*list, QStringLiteral("Mine again"));
    // Moves the row from the first key to the fourth, K1 to K9 or 1 to 9 for Destinations, while
    // the dialog still holds the old key.
    h.script = [&](TReference_AddEdit& d) {
        f.database.admin().exec(QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE %4")
                                    .arg(k.table, k.keyColumn, k.keys[3], own));
        type(d, k.testedBox, QStringLiteral("Orphan"));
        pressOk(d, ok());
    };
    h.click(*list, "cmdEdit");
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    // Handled like a deleted row, with an Error and the dialog left open, and not like a changed
    // one.
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Orphan'")), 0);
    // The moved row exists under its new key and, as the next check shows, still has its old text.
    EXPECT_EQ(countKey(3), 1);
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Mine again'")), 1);
}

TEST_P(ReferenceFlow, FailedInsertIsReportedAndKeepsTheDialog) {
    const Kind_Case& k = GetParam();
    // The seeded rows satisfy the constraint, so it can be added. "Refused" is neither blank nor a
    // duplicate, so it passes the dialog's checks and fails at the server.
    f.database.admin().exec(
        QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refused CHECK (%2 <> 'Refused')")
            .arg(k.table, k.testedColumn));
    auto list = h.open(description(), 9);
    QString kept;
    add(*list, QStringLiteral("Refused"));
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_TRUE(f.dialogs.shown()[0].text.startsWith(QStringLiteral("Failed to save the ") +
                                                     description().noun.toLower()));
    // PostgreSQL names the violated constraint in double quotes, so finding it shows that the
    // server's message is passed on.
    EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("\"refused\"")))
        << "the server's reason";
    EXPECT_EQ(lastAudit(), k.insertFailedAudit);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    // One failure leaves one exception entry, with the dialog's window name as its source.
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), description().dialog->windowName);
    EXPECT_EQ(e.text(0, 1), k.insertFailure);
    EXPECT_EQ(count(), 2);
}

// The duplicate check alone cannot see a row that is still uncommitted, so the value must also be
// caught when it is inserted.
TEST_P(ReferenceFlow, ConcurrentAddOfTheSameValueEndsInOneRow) {
    const Kind_Case& k = GetParam();
    auto list = h.open(description(), 9);
    // The other workstation, on its own thread and session: its row is not yet
    // committed when this one checks, and is committed while this one inserts.
    std::promise<void> inserted;
    // A QThread, since a session waits for its statements in an event loop.
    std::unique_ptr<QThread> other(QThread::create([&] {
        // The session is opened on the thread that uses it.
        auto session = f.database.connect();
        session->exec(QStringLiteral("BEGIN"));
        insertRow(3, QStringLiteral("Gamma"), *session);
        // Signalled after the insert, so this workstation starts its Add when the other row is
        // already pending.
        inserted.set_value();
        // Holds the row uncommitted while the Add below checks and starts its insert. If the
        // commit came before the check, this would be just the ordinary duplicate case.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        session->exec(QStringLiteral("COMMIT"));
    }));
    other->start();
    inserted.get_future().wait();
    add(*list, QStringLiteral("Gamma"));
    // The thread uses locals of this test, so it has to end before they go out of scope.
    other->wait();
    EXPECT_TRUE(h.stillOpen);
    // The user sees the usual duplicate warning and no server error, although the value was free
    // when it was checked.
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.duplicateWarning.arg(QStringLiteral("Gamma"))});
    EXPECT_EQ(count(k.testedColumn + QStringLiteral(" = 'Gamma'")), 1);
}

TEST_P(ReferenceFlow, LevelTable) {
    const Kind_Case& k = GetParam();
    // Level 0 never reaches these windows through the ribbon; opened anyway, it may change nothing.
    for (int level : {0, 1, 5, 9}) {
        // Adds the level to failure messages, which would otherwise not tell the four rounds
        // apart.
        SCOPED_TRACE(level);
        auto list = h.open(description(), level);
        auto* add = child<QPushButton>(*list, QStringLiteral("mnuAdd"));
        auto* edit = child<QPushButton>(*list, QStringLiteral("cmdEdit"));
        auto* del = child<QPushButton>(*list, QStringLiteral("cmdDelete"));
        const bool all = k.allAt.contains(level);
        // isHidden() reports whether the button itself was hidden; isVisible() would also depend
        // on the window being shown.
        EXPECT_EQ(!add->isHidden(), all || k.addAt.contains(level));
        EXPECT_EQ(!edit->isHidden(), all);
        // Selecting a row can reveal more buttons. Destinations at level 9 opens with Add alone
        // and then gains Edit and Delete; Divisions at level 5 keeps just Add.
        h.selectRow(*list, 0);
        const bool rows = k.rowClickAt.contains(level);
        EXPECT_EQ(!edit->isHidden(), all || rows);
        EXPECT_EQ(!del->isHidden(), all || rows);
        EXPECT_EQ(!add->isHidden(), all || rows || k.addAt.contains(level));
        // Counts dialogs from here on, so the check below sees what the double click did.
        h.opened = 0;
        h.script = nullptr;
        list->CellDblClick(list->model().index(0, 1));
        waitLoaded(*list);
        // A double click follows rowClickAt alone: Destinations at level 1 shows Edit, yet a
        // double click opens nothing there.
        EXPECT_EQ(h.opened, rows ? 1 : 0);
    }
}

// Names each test after its case, as in Reference/ReferenceFlow.LevelTable/AccountCodes, so one
// kind can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Reference, ReferenceFlow, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
