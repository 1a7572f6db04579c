// What single reference windows add to the shared pattern: lookups and
// their hidden IDs, the call directory's mask, search and random key, the
// PIN column masking, trunk lines, company details, and the registration.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeView>

#include "platform/widgets/placement_store.h"
#include "platform/widgets/screen_fit.h"
#include "remote_client/reference/Account_Code_Form.h"
#include "remote_client/reference/Company_Details.h"
#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Destinations_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/PinNumbers_Form.h"
#include "remote_client/reference/Reference_Windows.h"
#include "remote_client/reference/TrunkLines_Form.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;

namespace {

// GoogleTest builds a new fixture object for each test, so tests share no dialogs, script or
// counters through it. SetUp connects the client before a test body runs. A test then seeds rows
// through the admin session, sets h.script, clicks a button on a list window, and checks what
// reached the database.
class ReferenceWindows : public ::testing::Test {
protected:
    void SetUp() override { f.connect(); }
    // Seeding and checking go through this session rather than through the windows, so an expected
    // value is read from the table itself and not from what a window believes it stored.
    db::Session& admin() { return f.database.admin(); }
    db::Result row(const QString& sql) { return admin().exec(sql); }
    ClientFixture f;
    // Built from f, so it has to stay declared after it: members are constructed in declaration
    // order and destroyed in reverse, which keeps f alive for as long as h exists.
    Harness h{f};
};

void pick(QComboBox* box, const QString& text) {
    box->showPopup();
    box->setCurrentIndex(box->findText(text));
    box->hidePopup();
}

TEST_F(ReferenceWindows, DepartmentLookupsChangeTheirIdsOnlyByAPick) {
    // The rows with ID 0 act as the placeholders that an untouched drop-down must store.
    // MarkUpRates is filled without a column list, so this statement depends on the order of that
    // table's columns.
    admin().execScript(QStringLiteral(
        "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName, Order_index) VALUES "
        "('0', '', 'None...', 0), ('V1', '1', 'North', 1), ('V2', '2', 'South', 2);"
        "INSERT INTO MarkUpRates VALUES (0, 'Standard Rate', 0), (1, 'Markup 10%', 10)"));
    auto list = h.open(Departments_Description(), 9);
    // Untouched drop-downs: the placeholders.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtDepName"), QStringLiteral("Plain"));
        pressOk(d);
    };
    // The script runs while the edit dialog opened by this click is up, so it has to be assigned
    // before the click. The row can be queried as soon as the click returns.
    h.click(*list, "mnuAdd");
    db::Result r =
        row(QStringLiteral("SELECT DivisionID, Division_Name, MarkUpID, Markup_Name, "
                           "Export_PMS FROM Departments WHERE Department_Name = 'Plain'"));
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("None..."));
    EXPECT_EQ(r.toInt(0, 2), 0);
    EXPECT_EQ(r.text(0, 3), QStringLiteral("Standard Rate"));
    EXPECT_FALSE(r.toBool(0, 4));

    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtDepName"), QStringLiteral("Picked"));
        // Typing the name already counts as a change and brings OK up. Hiding the button by hand
        // resets that, so whether it is visible afterwards depends on the drop-down alone.
        d.findChild<QPushButton*>(QStringLiteral("btnOK"))->hide();
        auto* division = child<QComboBox>(d, QStringLiteral("RxDBLookup_Division"));
        division->setCurrentIndex(division->findText(QStringLiteral("North")));  // keyboard
        EXPECT_FALSE(okVisible(d)) << "a keyboard change is no pick";
        // Moves from North to South, so the pick is also a real change of index. The row must then
        // hold V2; V1 would mean the earlier keyboard change had been taken.
        pick(division, QStringLiteral("South"));
        EXPECT_TRUE(okVisible(d));
        pick(child<QComboBox>(d, QStringLiteral("cxLookup_Markup")), QStringLiteral("Markup 10%"));
        child<QCheckBox>(d, QStringLiteral("chkBoxExportPMS"))->click();
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    r =
        row(QStringLiteral("SELECT DivisionID, Division_Name, MarkUpID, Markup_Name, Export_PMS "
                           "FROM Departments WHERE Department_Name = 'Picked'"));
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(r.text(0, 0), QStringLiteral("V2"));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("South"));
    EXPECT_EQ(r.toInt(0, 2), 1);
    EXPECT_EQ(r.text(0, 3), QStringLiteral("Markup 10%"));
    EXPECT_TRUE(r.toBool(0, 4));

    // The list shows "None..." as an empty cell and the flag as a box.
    const int plain = h.rowOf(*list, QStringLiteral("Department_Name"), QStringLiteral("Plain"));
    // The stored Division_Name was found to be "None..." above, so the blank comes from how this
    // list displays it. The PIN list treats the same text differently and shows it as stored.
    EXPECT_EQ(list->model().index(plain, 2).data().toString(), QString());
    EXPECT_EQ(list->model().index(plain, 4).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Edit keeps the row's own IDs until another pick.
    list->grid()->setCurrentIndex(list->model().index(
        h.rowOf(*list, QStringLiteral("Department_Name"), QStringLiteral("Picked")), 0));
    h.script = [&](TReference_AddEdit& d) {
        // The box must open on the row's own department data: South belongs to V2, the ID that the
        // save below has to keep.
        EXPECT_EQ(child<QComboBox>(d, QStringLiteral("RxDBLookup_Division"))->currentText(),
                  QStringLiteral("South"));
        // Only the number is touched, so the V2 and 1 read back afterwards can only come from the
        // row being edited, not from a drop-down.
        type(d, QStringLiteral("edtDepNumber"), QStringLiteral("77"));
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    r =
        row(QStringLiteral("SELECT DivisionID, MarkUpID, Department_Number FROM Departments WHERE "
                           "Department_Name = 'Picked'"));
    EXPECT_EQ(r.text(0, 0), QStringLiteral("V2"));
    EXPECT_EQ(r.toInt(0, 1), 1);
    EXPECT_EQ(r.text(0, 2), QStringLiteral("77"));
}

TEST_F(ReferenceWindows, ExtensionWithoutAPickTakesThePlaceholderDepartment) {
    // P0 is the placeholder department. E9 is inserted without a department and with Unknown_Ext
    // set to 1, the state that gives it the marker in the list and that the later edit has to
    // clear.
    admin().execScript(QStringLiteral(
        "INSERT INTO Departments (DepartmentID, Department_Name, Order_index) VALUES "
        "('P0', 'None...', 0), ('D1', 'Sales', 1);"
        "INSERT INTO Extensions (ExtensionID, Number, Unknown_Ext) VALUES ('E9', '2901', 1)"));
    auto list = h.open(Extensions_Description(), 9);
    EXPECT_FALSE(list->model().index(0, 4).data(Qt::DecorationRole).isNull())
        << "unassigned marker";
    // The department box is left alone on purpose: the saved row must still end up with P0 and not
    // with an empty ID.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtExtNumber"), QStringLiteral("4201"));
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    EXPECT_EQ(row(QStringLiteral("SELECT DepartmentID, DepartmentName FROM Extensions WHERE Number "
                                 "= '4201'"))
                  .text(0, 0),
              QStringLiteral("P0"));
    // Any saved edit assigns the extension.
    list->grid()->setCurrentIndex(
        list->model().index(h.rowOf(*list, QStringLiteral("Number"), QStringLiteral("2901")), 0));
    h.script = [&](TReference_AddEdit& d) {
        pick(child<QComboBox>(d, QStringLiteral("RxDBLookup_Department")), QStringLiteral("Sales"));
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    // All three columns have to change in one save: the ID and the name follow the picked
    // department, and Unknown_Ext drops from 1 to 0.
    db::Result r = row(QStringLiteral(
        "SELECT DepartmentID, DepartmentName, Unknown_Ext FROM Extensions WHERE Number = '2901'"));
    EXPECT_EQ(r.text(0, 0), QStringLiteral("D1"));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("Sales"));
    EXPECT_EQ(r.toInt(0, 2), 0);
}

// Escape on the opened list, then Down on the closed box: the shown
// department is the one stored, ID and name alike.
TEST_F(ReferenceWindows, AKeyboardChosenDepartmentIsStoredWithItsOwnId) {
    // With three departments in order, one Down from Sales lands on Stores, in the middle, so a
    // step too many or too few would be noticed. The extension and the PIN share the number 4201
    // and department D1, which lets one loop body serve both tables.
    admin().execScript(QStringLiteral(
        "INSERT INTO Departments (DepartmentID, Department_Name, Order_index) VALUES "
        "('D1', 'Sales', 1), ('D2', 'Stores', 2), ('D3', 'Support', 3);"
        "INSERT INTO Extensions (ExtensionID, Number, DepartmentID, DepartmentName) VALUES "
        "('E1', '4201', 'D1', 'Sales');"
        "INSERT INTO PinNumbers (PinNumberID, Number, DepartmentID, DepartmentName) VALUES "
        "('P1', '4201', 'D1', 'Sales')"));
    // Holds the description as a function pointer, so each one is fetched when its turn comes in
    // the loop, next to the table name used for the check.
    const struct {
        const Reference_Description& (*description)();
        const char* table;
    } kinds[] = {{&Extensions_Description, "Extensions"}, {&PinNumbers_Description, "PinNumbers"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.table);
        auto list = h.open(kind.description(), 9);
        // Edit has to come first. The table then holds only the 4201 row, so row 0 is certain to
        // be the one edited; after the add there is a second row, 4202.
        for (const char* keys : {"edit", "add"}) {
            SCOPED_TRACE(keys);
            // Compares the characters through std::string; comparing the two char pointers
            // directly would depend on whether equal literals share an address.
            const bool adding = keys == std::string("add");
            if (!adding) list->grid()->setCurrentIndex(list->model().index(0, 0));
            h.script = [&](TReference_AddEdit& d) {
                auto* box = child<QComboBox>(d, QStringLiteral("RxDBLookup_Department"));
                if (adding) {
                    // An edit dialog has one of these two number boxes, and findChild returns null
                    // for the other, so the same script works for extensions and PINs.
                    if (auto* number = d.findChild<QLineEdit*>(QStringLiteral("edtExtNumber")))
                        number->setText(QStringLiteral("4202"));
                    if (auto* number = d.findChild<QLineEdit*>(QStringLiteral("edtPinNumber")))
                        number->setText(QStringLiteral("4202"));
                    // A new row has no department yet, so the box is put on Sales first. Add then
                    // starts from the same place as edit, and Down leads to Stores in both.
                    box->setCurrentIndex(box->findText(QStringLiteral("Sales")));
                }
                // Opening the list and leaving it with Escape chooses nothing. The Down that
                // follows goes to the closed box and moves it one entry, from Sales to Stores. The
                // popup has been open by then without a pick, and the ID must still follow the
                // text shown.
                box->showPopup();
                QTest::keyClick(box->view(), Qt::Key_Escape);
                QTest::keyClick(box, Qt::Key_Down);
                EXPECT_EQ(box->currentText(), QStringLiteral("Stores"));
                pressOk(d);
            };
            h.click(*list, adding ? "mnuAdd" : "cmdEdit");
            const db::Result r =
                row(QStringLiteral("SELECT DepartmentID, DepartmentName FROM %1 "
                                   "WHERE Number = '%2'")
                        .arg(QLatin1String(kind.table), QLatin1String(adding ? "4202" : "4201")));
            ASSERT_EQ(r.rows(), 1);
            // D2 together with Stores shows that the pair was stored as one. D1 beside Stores
            // would be the old ID left under a new name.
            EXPECT_EQ(r.text(0, 0), QStringLiteral("D2"));
            EXPECT_EQ(r.text(0, 1), QStringLiteral("Stores"));
        }
    }
}

// Each drop-down's list carries its column title above it.
TEST_F(ReferenceWindows, DropDownListsShowTheirColumnTitles) {
    for (const Reference_Description* d :
         {&Departments_Description(), &Extensions_Description(), &PinNumbers_Description(),
          &Destinations_Description()}) {
        SCOPED_TRACE(d->windowName.toStdString());
        // The dialog is built here straight from its description, without a list window and so
        // without a current row to edit, hence the cleared Edit_Mode.
        f.context.Edit_Mode = false;
        TReference_AddEdit dialog(f.context, *d);
        dialog.show();  // the lists are read as it is shown
        int lookups = 0;
        for (const Reference_Field& field : d->dialog->fields) {
            if (field.kind != Field_Kind::Lookup) continue;
            ++lookups;
            auto* box = child<QComboBox>(dialog, field.objectName);
            // A standard combo box uses a list view, which has no header. The title needs a tree
            // view, so the cast doubles as a check of the view's type, and the assertion stops the
            // test before a null pointer is used.
            auto* view = qobject_cast<QTreeView*>(box->view());
            ASSERT_NE(view, nullptr);
            EXPECT_FALSE(view->isHeaderHidden());
            EXPECT_EQ(box->model()->headerData(0, Qt::Horizontal).toString(), field.lookupTitle);
        }
        // Without this count a description with no lookup field would pass, since the loop would
        // then have compared nothing.
        EXPECT_GT(lookups, 0);
    }
    // The loop above compares each header with the description's own title, so a wrong title would
    // agree with itself. Here the wording is pinned to literal text. The fields of the last two
    // are taken by position, so inserting a field before them in the description shifts the index
    // needed here.
    QStringList titles;
    for (const Reference_Field& field : Departments_Description().dialog->fields)
        if (field.kind == Field_Kind::Lookup) titles << field.lookupTitle;
    titles << Extensions_Description().dialog->fields[3].lookupTitle
           << Destinations_Description().dialog->fields[2].lookupTitle;
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Division Name"), QStringLiteral("MarkUp Description"),
                           QStringLiteral("Department Name"), QStringLiteral("Category List")}));
}

TEST_F(ReferenceWindows, PinNumbersAreMaskedBelowLevelFiveAndSavedWithTheFixedMask) {
    // The stored mask is a lone x and not the fixed one, so the five asterisks found after the
    // edit must have been written by that save.
    admin().exec(
        QStringLiteral("INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, "
                       "Unknown_PinNumber) VALUES ('P1', '31337', 'x', 1)"));
    // Exactly one of the first two columns is visible at each level. At level 1 column 0 is hidden
    // and column 1 shown; at 5 and 9 it is the other way round, which puts the boundary above 1
    // and no higher than 5.
    for (int level : {1, 5, 9}) {
        auto list = h.open(PinNumbers_Description(), level);
        EXPECT_EQ(list->grid()->isColumnHidden(0), level == 1) << level;  // the number
        EXPECT_EQ(list->grid()->isColumnHidden(1), level != 1) << level;  // its mask
        EXPECT_EQ(list->model().index(0, 3).data().toString(), QStringLiteral("None..."))
            << "department as stored";
    }
    auto list = h.open(PinNumbers_Description(), 9);
    h.selectRow(*list, 0);
    // Only the first name changes, yet the save must also rewrite the mask and clear
    // Unknown_PinNumber.
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtPinFirstName"), QStringLiteral("Ann"));
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    db::Result r = row(QStringLiteral("SELECT DummyNumber, Unknown_PinNumber FROM PinNumbers"));
    EXPECT_EQ(r.text(0, 0), QStringLiteral("*****"));
    EXPECT_EQ(r.toInt(0, 1), 0);
}

TEST_F(ReferenceWindows, PrivateNumbersHideTheirLastDigits) {
    struct Mask {
        const char* number;
        bool isPrivate;
        int digits;
        const char* shown;
    };
    // The last digits are replaced one for one: ten digits with a count of 4 keep 021555 and gain
    // xxxx. A number shorter than the count still gives the full count, so 12 becomes xxxx. The
    // emoji takes two UTF-16 units in a QString but counts as one character: 9, emoji, 1, 2, 3
    // keeps the 9 and masks four. Counting units would cut the emoji in half.
    for (const Mask& m : std::vector<Mask>{{"0215551234", true, 4, "021555xxxx"},
                                           {"0215551234", true, 1, "021555123x"},
                                           {"0215551234", true, 2, "02155512xx"},
                                           {"0215551234", true, 3, "0215551xxx"},
                                           {"1234", true, 4, "xxxx"},
                                           {"12", true, 4, "xxxx"},
                                           {"9\U0001F600123", true, 4, "9xxxx"},
                                           {"0215551234", false, 4, "0215551234"}})
        EXPECT_EQ(Show_PhoneNumber(QString::fromUtf8(m.number), m.isPrivate, m.digits),
                  QString::fromUtf8(m.shown))
            << m.number << " " << m.digits;

    // The existing row has a digit count of 2, unlike the 4 expected for the new entry, so the
    // edit at the end can tell a kept count from a default one.
    admin().execScript(QStringLiteral(
        "INSERT INTO GeneralLists (ListID, ListItemDesc, ListItemBcc) VALUES (1, 'Banks', 'B1');"
        "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, PrivateNumber, "
        "PrivateDigits) VALUES (7, 'Kept', '0115550000', true, 2)"));
    auto list = h.open(Destinations_Description(), 9);
    h.script = [&](TReference_AddEdit& d) {
        child<QCheckBox>(d, QStringLiteral("chkboxPrivateXXXX"))->click();
        EXPECT_FALSE(okVisible(d, "cmdOK")) << "the private box alone is no change";
        // The script sets no digit count, and this button cannot be used here, so the 4 checked in
        // the saved row is supplied by the dialog itself.
        EXPECT_FALSE(child<QRadioButton>(d, QStringLiteral("rdoDigits1"))->isEnabled());
        type(d, QStringLiteral("edtName"), QStringLiteral("Bank"));
        type(d, QStringLiteral("edtNumber"), QStringLiteral("0215551234"));
        pick(child<QComboBox>(d, QStringLiteral("RxDBLookup_CatList")), QStringLiteral("Banks"));
        // Return is sent to the number box in place of pressing the button, so this add is saved
        // by the keyboard alone.
        QTest::keyClick(child<QLineEdit>(d, QStringLiteral("edtNumber")), Qt::Key_Return);
    };
    h.click(*list, "mnuAdd");
    EXPECT_FALSE(h.stillOpen) << "Enter acts as OK";
    db::Result r =
        row(QStringLiteral("SELECT DestinationID, Show_PhoneNumber, PrivateDigits, "
                           "CategoryDesc, CategoryID FROM Destinations WHERE "
                           "DestinationName = 'Bank'"));
    ASSERT_EQ(r.rows(), 1);
    // The key is drawn at random, so only its range can be checked: 0 to 99999998, both ends
    // included.
    EXPECT_GE(r.toInt64(0, 0), 0);
    EXPECT_LE(r.toInt64(0, 0), 99999998);
    // The masked text is stored in the row next to the number, and it must match the first entry
    // of the table above: the same number with 4 digits hidden.
    EXPECT_EQ(r.text(0, 1), QStringLiteral("021555xxxx"));
    EXPECT_EQ(r.toInt(0, 2), 4);
    EXPECT_EQ(r.text(0, 3), QStringLiteral("Banks"));
    EXPECT_EQ(r.text(0, 4), QStringLiteral("B1"));

    // An edit keeps the row's digit count.
    list->grid()->setCurrentIndex(list->model().index(
        h.rowOf(*list, QStringLiteral("DestinationName"), QStringLiteral("Kept")), 0));
    h.script = [&](TReference_AddEdit& d) {
        EXPECT_TRUE(child<QRadioButton>(d, QStringLiteral("rdoDigits2"))->isChecked());
        type(d, QStringLiteral("edtNumber"), QStringLiteral("0115559999"));
        pressOk(d, "cmdOK");
    };
    h.click(*list, "cmdEdit");
    r =
        row(QStringLiteral("SELECT Show_PhoneNumber, PrivateNumber FROM Destinations WHERE "
                           "DestinationID = 7"));
    // The new number is masked with the row's own count: 0115559999 with 2 digits hidden gives
    // 01155599xx. A count reset to 4 would have given 011555xxxx.
    EXPECT_EQ(r.text(0, 0), QStringLiteral("01155599xx"));
    EXPECT_TRUE(r.toBool(0, 1));
}

// The trigger raises the key violation itself, because a random key cannot be predicted and so
// cannot be occupied beforehand. A sequence does the counting since nextval is not undone when an
// insert fails; a counter in a table would roll back with it. SECURITY DEFINER lets the client's
// insert use the admin's sequence. The low MINVALUE leaves room for the setval further down.
TEST_F(ReferenceWindows, ACollidingDirectoryKeyIsDrawnAgain) {
    // The first two inserts meet a key another row already holds.
    admin().execScript(QStringLiteral(
        "CREATE SEQUENCE tries MINVALUE -1000 START 1;"
        "CREATE FUNCTION collide() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER AS $$ BEGIN "
        "IF nextval('tries') <= 2 THEN RAISE unique_violation USING MESSAGE = 'duplicate key value "
        "violates unique constraint \"destinations_pkey\"', DETAIL = 'Key (destinationid)=(' || "
        "NEW.DestinationID || ') already exists.'; END IF; RETURN NEW; END $$;"
        "CREATE TRIGGER collide BEFORE INSERT ON Destinations FOR EACH ROW EXECUTE FUNCTION "
        "collide()"));
    auto list = h.open(Destinations_Description(), 9);
    // The script captures this variable by reference, so giving it a new value later is enough to
    // make the same script enter another number.
    QString number = QStringLiteral("555");
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtName"), QStringLiteral("Lucky"));
        type(d, QStringLiteral("edtNumber"), number);
        pressOk(d, "cmdOK");
    };
    h.click(*list, "mnuAdd");
    EXPECT_FALSE(h.stillOpen);
    // The two failed attempts must stay invisible: no message appears, and the dialog closes as
    // after an ordinary save.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    EXPECT_EQ(row(QStringLiteral("SELECT count(*) FROM Destinations")).toInt(0, 0), 1);
    // Three draws in all: values 1 and 2 were refused and 3 went through.
    EXPECT_EQ(row(QStringLiteral("SELECT last_value FROM tries")).toInt(0, 0), 3);

    // A key that keeps colliding is an error, not a duplicate number.
    admin().exec(QStringLiteral("SELECT setval('tries', -100)"));
    // The counter now continues from -99, and values up to 2 are refused, so 102 inserts in a row
    // would fail and the retries must give up before that. The number differs from the stored 555,
    // which keeps a real duplicate number out of the result.
    number = QStringLiteral("556");
    h.click(*list, "mnuAdd");
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    // An Error box, not the Warning that a duplicate value brings, tells the user that the number
    // entered was not the problem.
    EXPECT_EQ(f.dialogs.shown()[0].kind, testing_support::ScriptedDialogs::Kind::Error);
}

TEST_F(ReferenceWindows, DirectorySearchFindsTheFirstRowByPrefix) {
    // Two names start with beta in different case, and the name and number prefixes lead to
    // different rows, so each search mode can be recognised by the row it lands on.
    admin().exec(QStringLiteral(
        "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber) VALUES "
        "(1, 'Alpha Co', '0115550001'), (2, 'Beta Ltd', '0215550002'), (3, 'beta two', "
        "'0215550003'), (4, 'Gamma', '0315550004')"));
    auto list = h.open(Destinations_Description(), 1);
    auto* name = child<QLineEdit>(*list, QStringLiteral("edtName"));
    auto* number = child<QLineEdit>(*list, QStringLiteral("edtNumber"));
    auto current = [&] {
        return list->model().text(list->grid()->currentIndex().row(),
                                  QStringLiteral("DestinationName"));
    };
    auto search = [&] { child<QPushButton>(*list, QStringLiteral("mnuSearch"))->click(); };
    // The blanks around the text and its capitals must not matter: this has to find both Beta Ltd
    // and beta two.
    name->setText(QStringLiteral("  BETA "));
    search();
    // Which of the two comes first depends on how the list sorts upper and lower case, so the
    // smaller row index is worked out here instead of being assumed.
    const int firstBeta = std::min(h.rowOf(*list, QStringLiteral("DestinationName"), "Beta Ltd"),
                                   h.rowOf(*list, QStringLiteral("DestinationName"), "beta two"));
    EXPECT_EQ(list->grid()->currentIndex().row(), firstBeta);
    name->setText(QStringLiteral("Zulu"));
    search();
    EXPECT_EQ(list->grid()->currentIndex().row(), firstBeta) << "no match keeps the row";
    // Switching to the number search has to empty the name box, so the old text Zulu cannot take
    // part in the next search.
    child<QRadioButton>(*list, QStringLiteral("rdoSearch_Number"))->click();
    EXPECT_TRUE(name->text().isEmpty());
    // Only 0315550004 begins with 031, so the current row moves to Gamma.
    number->setText(QStringLiteral("031"));
    search();
    EXPECT_EQ(current(), QStringLiteral("Gamma"));
    // The search for Zulu found nothing and must have done so without a message.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    // At level 1 Edit works without a row click; a double click does nothing.
    h.script = [&](TReference_AddEdit& d) {
        // Edit opens the row that the number search left current, although no row was clicked.
        EXPECT_EQ(child<QLineEdit>(d, "edtName")->text(), "Gamma");
    };
    h.click(*list, "cmdEdit");
    EXPECT_EQ(h.opened, 1);
}

TEST_F(ReferenceWindows, TrunkLinesAreReadOnlyAndSortAsText) {
    // As text the numbers sort 10, 2, 9, while as values they would sort 2, 9, 10. The unassigned
    // line is number 10, so its marker is expected in row 0.
    admin().exec(QStringLiteral(
        "INSERT INTO TrunkLines (TrunkLineID, TrunkNumber, TrunkName, Unknown_Trunk) VALUES "
        "('T9', '9', 'Nine', 0), ('T10', '10', 'Ten', 1), ('T2', '2', 'Two', 0)"));
    auto list = h.open(TrunkLines_Description(), 9);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Kalvo Remote:  Trunk Lines"));
    ASSERT_EQ(list->model().rowCount(), 3);
    EXPECT_EQ(list->model().text(0, QStringLiteral("TrunkNumber")), QStringLiteral("10"));
    EXPECT_EQ(list->model().text(2, QStringLiteral("TrunkNumber")), QStringLiteral("9"));
    EXPECT_FALSE(list->model().index(0, 4).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(list->findChildren<QPushButton*>().size(), 1) << "Close only";
    // The double-click handler is called directly, and the count of opened dialogs must stay at
    // zero.
    list->CellDblClick(list->model().index(0, 0));
    EXPECT_EQ(h.opened, 0);
}

TEST_F(ReferenceWindows, FailedListLoadIsLoggedAndTheWindowStaysUsable) {
    // Renaming the table makes the list's query fail while the connection and the Exceptions table
    // keep working, so the failure can still be logged.
    admin().exec(QStringLiteral("ALTER TABLE Divisions RENAME TO Divisions_gone"));
    auto list = h.open(Division_Description(), 9);
    EXPECT_EQ(list->model().rowCount(), 0);
    db::Result e = row(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    // Exactly one entry: the failed load is logged once, under the window's name and with the name
    // of the query.
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmDivision"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("SQL Query Failed: Populate_Divisions_SQLData"));
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

// A list opened while the server cannot be reached says so; a refused
// statement (above) only goes to the exception log.
TEST_F(ReferenceWindows, ListOpenedWithTheServerGoneSaysSo) {
    // Has to come before the window is opened, because the list is read during opening.
    f.database.setServerAway(true);
    auto list = h.open(Division_Description(), 9);
    EXPECT_EQ(list->model().rowCount(), 0);
    ASSERT_EQ(f.dialogs.shown().size(), 1) << f.dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(f.dialogs.shown().first().kind, DialogService::Kind::Error);
    // Only the beginning of the message is compared; what may follow it is left open.
    EXPECT_TRUE(f.dialogs.shown().first().text.startsWith(
        QStringLiteral("The list could not be read: the database server cannot be reached.")));
    // Makes the server reachable again before the fixture is torn down.
    f.database.setServerAway(false);
}

TEST_F(ReferenceWindows, LongValuesAreStoredWholeOrRefusedNeverCut) {
    auto list = h.open(Account_Code_Description(), 9);
    // 10 000 characters that do not compress: kept whole, or refused with the error box.
    QString code;
    // Multiplying by 7919 modulo the prime 100003 gives values that do not repeat over this range,
    // written in base 36: 0, then 7919 as 63z, then 15838 as c7y. PostgreSQL can compress long
    // values, so a repetitive text might slip under a size limit that this one meets. The loop
    // ends at or just past 10000 characters, hence the truncate.
    for (int i = 0; code.size() < 10000; ++i) code += QString::number(i * 7919 % 100003, 36);
    code.truncate(10000);
    // The second field is just as long but highly repetitive, so one save covers both kinds of
    // long value.
    QString address(10000, QLatin1Char('a'));
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtAccountCode"), code);
        type(d, QStringLiteral("edtAccAddress"), address);
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    const db::Result r =
        row(QStringLiteral("SELECT length(Code), length(Address) FROM AccountCode"));
    // Both outcomes are accepted, but each must be complete: either the row holds both full
    // lengths and the dialog has closed, or there is no row, the dialog stays open and one error
    // box explains it.
    if (r.rows() == 1) {
        EXPECT_FALSE(h.stillOpen);
        EXPECT_EQ(r.toInt(0, 0), 10000);
        EXPECT_EQ(r.toInt(0, 1), 10000);
    } else {
        EXPECT_TRUE(h.stillOpen);
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown()[0].kind, testing_support::ScriptedDialogs::Kind::Error);
    }
}

TEST_F(ReferenceWindows, AFailedDuplicateTestCountsAsADuplicate) {
    // One duplicate test per entry: the table it reads, the box that holds the checked value, and
    // the source and type under which its failure is logged. The two sources differ: the division
    // check logs under its edit dialog, the extension check under frmMain.
    struct Case {
        const Reference_Description& description;
        const char* table;
        const char* box;
        const char* source;
        const char* type;
    };
    for (const Case& c :
         {Case{Division_Description(), "Divisions", "edtDivName", "frmAddEdit_Divisions",
               "SQL Query Failed: Check_Division_Name_Valid"},
          Case{Extensions_Description(), "Extensions", "edtExtNumber", "frmMain",
               "SQL Query Failed: Check_Extension_Number_Valid"}}) {
        auto list = h.open(c.description, 9);
        // The table is renamed only after the list has opened, so the list loads normally and the
        // first query to fail is the one started from the dialog.
        admin().exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(c.table));
        // The fixture is shared by both cases, so messages of the previous one are removed before
        // exactly one is expected.
        f.dialogs.clear();
        h.script = [&](TReference_AddEdit& d) {
            type(d, QString::fromLatin1(c.box), QStringLiteral("Fresh"));
            pressOk(d);
        };
        h.click(*list, "mnuAdd");
        EXPECT_TRUE(h.stillOpen) << c.table;
        ASSERT_EQ(f.dialogs.shown().size(), 1) << c.table;
        // When the check cannot be made, the user sees what a duplicate would bring: a warning
        // that names the value, with the dialog still open. The real cause is found in the
        // exception log only.
        EXPECT_EQ(f.dialogs.shown()[0].kind, testing_support::ScriptedDialogs::Kind::Warning);
        EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("Fresh")));
        EXPECT_EQ(admin()
                      .exec(QStringLiteral("SELECT count(*) FROM Exceptions WHERE Source = $1 "
                                           "AND ExceptionType = $2"),
                            {QString::fromLatin1(c.source), QString::fromLatin1(c.type)})
                      .toInt(0, 0),
                  1)
            << c.table;
        // Frees the name gone for the next case, whose rename would otherwise fail.
        admin().exec(QStringLiteral("ALTER TABLE gone RENAME TO %1").arg(c.table));
    }
}

TEST_F(ReferenceWindows, AFailedDeleteIsReportedNotIgnored) {
    // The trigger raises an exception on any delete, so the server refuses the statement although
    // the row exists and the connection works.
    admin().execScript(QStringLiteral(
        "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ('V1', '1', "
        "'North');"
        "CREATE FUNCTION keep() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
        "'rows are kept'; END $$;"
        "CREATE TRIGGER keep BEFORE DELETE ON Divisions FOR EACH ROW EXECUTE FUNCTION keep()"));
    auto list = h.open(Division_Description(), 9);
    h.selectRow(*list, 0);
    // The answer is set before the click, since the confirmation appears while the click is being
    // handled.
    f.dialogs.answer(true);
    h.click(*list, "cmdDelete");
    // First the confirmation, then the error, which has to pass on the server's own text.
    ASSERT_EQ(f.dialogs.shown().size(), 2);
    EXPECT_EQ(f.dialogs.shown()[1].kind, testing_support::ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(f.dialogs.shown()[1].text.contains(QStringLiteral("rows are kept")));
    const db::Result e = row(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 1), QStringLiteral("Delete DivisionID information SQL Query Failed."));
    EXPECT_EQ(f.auditRows().value(0),
              QStringLiteral("116|Division Information Delete Failed|frmDivision: "
                             "cmdDeleteClick(Sender: TObject)"));
    // The row must still be listed, as it still exists in the table.
    EXPECT_EQ(list->model().rowCount(), 1);
}

TEST_F(ReferenceWindows, CompanyDetailsShowTheRecordLoadedAtStart) {
    // The record is filled in before the window is built, and no company row is written to the
    // database: the window takes its values from the context. The address has a line break, which
    // the memo has to keep.
    f.context.Company_Record.CompanyName = QStringLiteral("Tavik & Sons");
    f.context.Company_Record.Address = QStringLiteral("1 Main Road\nSandton");
    f.context.Company_Record.Fax = QStringLiteral("011 555 0000");
    f.context.Company_Record.email = QStringLiteral("info@example.com");
    TfrmCompany window(f.context);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  Company Details"));
    EXPECT_EQ(child<QLineEdit>(window, "edtCompanyName")->text(), QStringLiteral("Tavik & Sons"));
    EXPECT_EQ(child<QPlainTextEdit>(window, "cxMemo_Address")->toPlainText(),
              QStringLiteral("1 Main Road\nSandton"));
    EXPECT_TRUE(child<QLineEdit>(window, "edtEmail")->isReadOnly());
}

TEST_F(ReferenceWindows, EachListKeepsItsPlacementInItsOwnFile) {
    for (const Reference_Description* d :
         {&Division_Description(), &Departments_Description(), &Extensions_Description(),
          &PinNumbers_Description(), &Account_Code_Description(), &Destinations_Description(),
          &TrunkLines_Description()}) {
        // A file left by an earlier run would satisfy the existence check below, so it is removed
        // first.
        QFile::remove(PlacementStore(d->placementFile).filePath());
        {
            // The inner block destroys the window before the file is read, so the check sees what
            // the window leaves behind once it is gone.
            auto list = h.open(*d, 9);
            list->move(40, 50);
            list->resize(700, 480);
        }
        PlacementStore store(d->placementFile);
        EXPECT_TRUE(QFile::exists(store.filePath())) << d->placementFile.toStdString();
        // Height, Left, Position, Top, Width (and whether it was maximised).
        for (const char* key : {"Height", "Left", "Position", "Top", "Width"})
            EXPECT_TRUE(store.value(QStringLiteral("Placement/") + QLatin1String(key)).isValid())
                << d->placementFile.toStdString() << " " << key;
        EXPECT_EQ(store.value(QStringLiteral("Placement/Position")).toString(),
                  QStringLiteral("Designed"));
        // The second window must come back at 700 by 480 from the file alone, as nothing resizes
        // it here.
        auto list = h.open(*d, 9);
        EXPECT_EQ(list->size(), QSize(700, 480)) << d->placementFile.toStdString();
    }
    EXPECT_EQ(Extensions_Description().placementFile, QStringLiteral("Screen_Extension.ini"));

    // A file that says the window opens centred: centred at its stored size,
    // and the rule is kept.
    {
        // Builds on the file the loop left for this window, with size 700 by 480 and position 40,
        // 50. Only the Position entry is changed.
        PlacementStore store(Division_Description().placementFile);
        store.setValue(QStringLiteral("Placement/Position"), QStringLiteral("ScreenCenter"));
        // The value has to reach the disk before the window opens, because the window reads the
        // file through a store of its own.
        ASSERT_TRUE(store.sync());
        auto list = h.open(Division_Description(), 9);
        EXPECT_EQ(list->geometry(), centredOnScreen(list.get(), QSize(700, 480)));
        // The stored left and top are still in the file but must not be used when the position
        // rule asks for centring.
        EXPECT_NE(list->pos(), QPoint(40, 50));
    }
    // Read after the block has closed the window, so a placement written on closing would show
    // here if it had replaced the rule with Designed.
    EXPECT_EQ(PlacementStore(Division_Description().placementFile)
                  .value(QStringLiteral("Placement/Position"))
                  .toString(),
              QStringLiteral("ScreenCenter"));
}

TEST_F(ReferenceWindows, EveryEditPageWindowIsRegistered) {
    Register_Reference_Windows(f.context);
    for (const char* name :
         {"TfrmCompany", "TfrmExtensions", "TfrmDepartments", "TfrmDivision", "TfrmTrunkLines",
          "TfrmAccountCodes", "TfrmPinNumbers", "TfrmDestinations"})
        EXPECT_TRUE(f.context.Windows.has(QString::fromLatin1(name))) << name;
    QStringList shown;
    // Takes the place of a modal run: it notes the dialog's object name and returns at once, so
    // the test does not wait for input.
    f.context.Show_Modal = [&](QDialog& d) {
        shown << d.objectName();
        return 0;
    };
    // Goes through the registry by name, which shows that an entry builds the right window and is
    // not merely present. The key starts with a T that the window's object name lacks.
    f.context.Windows.Open_Modal(f.context, QStringLiteral("TfrmAccountCodes"), nullptr);
    EXPECT_EQ(shown, QStringList{QStringLiteral("frmAccountCodes")});
}

}  // namespace

// With the codes masked by the server the PIN and account-code lists show at
// each level what they show without it, in the same order (the account codes
// in clear at level 1 too), and an edit at level 9 through the server's views
// stores the codes typed.
TEST(ReferenceWindowsMaskedByTheServer, ListsShowWhatTheyShowedAndEditsStoreTheCodes) {
    ClientFixture f;
    f.connect();
    Harness h{f};
    // The codes are inserted out of order, 7001, 1002, 4003 and 900, 100, 500, so a list that lost
    // its sorting under the masked views would differ from the earlier one.
    f.database.admin().execScript(QStringLiteral(
        "INSERT INTO PinNumbers (PinNumberID, Number, DummyNumber, FirstName, LastName) VALUES "
        "('P1', '7001', '*****', 'Zed', 'A'), ('P2', '1002', '*****', 'Amy', 'B'), "
        "('P3', '4003', '*****', 'Kim', 'C');"
        "INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName) VALUES "
        "('A1', '900', 'Sales', ''), ('A2', '100', 'Legal', ''), ('A3', '500', 'Ops', '');"));
    // Opens a list at the given level and returns one line per row, made of the visible cells
    // only. Hidden columns are left out, since they are not part of what the user sees. Each
    // window is gone before the next one opens.
    const auto shown = [&](const Reference_Description& d, int level) {
        auto list = h.open(d, level);
        QStringList rows;
        for (int r = 0; r < list->model().rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->model().columnCount(); ++c)
                if (!list->grid()->isColumnHidden(c))
                    cells << list->model().index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    };
    const QList<std::pair<const char*, const Reference_Description*>> lists = {
        {"PIN numbers", &PinNumbers_Description()}, {"account codes", &Account_Code_Description()}};
    // The views are dropped first, so the lists read next form the baseline without masking by the
    // server.
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Drop($1)"),
                            {f.database.server().workstationUser});
    // Filled in a fixed order: PIN numbers at levels 1, 5, 9 in entries 0 to 2, account codes at
    // the same levels in 3 to 5. The second pass runs the same loops, so a simple counter finds
    // the matching entry.
    QList<QStringList> before;
    for (const auto& [name, d] : lists)
        for (int level : {1, 5, 9}) before << shown(*d, level);
    f.database.admin().exec(QStringLiteral("SELECT Masked_Views_Make($1)"),
                            {f.database.server().workstationUser});
    int i = 0;
    for (const auto& [name, d] : lists)
        for (int level : {1, 5, 9}) {
            SCOPED_TRACE(std::string(name) + " at level " + std::to_string(level));
            const QStringList now = shown(*d, level);
            // Two empty lists would also be equal, so the row count is checked before the
            // comparison.
            ASSERT_EQ(now.size(), 3);
            EXPECT_EQ(now, before[i]);
            ++i;
        }
    // The level-1 PIN list shows no number, the level-9 one all three.
    EXPECT_FALSE(before[0].join(u' ').contains(QStringLiteral("1002")));
    EXPECT_TRUE(before[2].join(u' ').contains(QStringLiteral("1002")));

    auto list = h.open(PinNumbers_Description(), 9);
    // The row is looked up by its number because its place depends on the sorting. The masked
    // views are still in place, so this edit has to pass through them.
    h.selectRow(*list, h.rowOf(*list, QStringLiteral("Number"), QStringLiteral("4003")));
    h.script = [&](TReference_AddEdit& d) {
        type(d, QStringLiteral("edtPinNumber"), QStringLiteral("4004"));
        pressOk(d);
    };
    h.click(*list, "cmdEdit");
    // Read from the table by the admin, this shows the code typed and not a mask that the view
    // might have handed back on saving.
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT Number, DummyNumber FROM PinNumbers "
                                       "WHERE PinNumberID = 'P3'"))
                  .text(0, 0),
              QStringLiteral("4004"));
}
