// The budget step of extensions and PIN numbers: the Budgets row follows the
// budgeting box, in the same transaction as the row itself.

#include <gtest/gtest.h>

#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/PinNumbers_Form.h"
#include "tests/reference/reference_harness.h"

using namespace reference_testing;
using testing_support::ClientFixture;
using Kind = testing_support::ScriptedDialogs::Kind;

namespace {

// Everything that differs between extensions and PIN numbers, so both tests run unchanged over the
// two. cases() fills the members by position, so a member added in the middle shifts all values
// after it. The audit texts are compared whole, except updated, which is a prefix.
struct Budget_Case {
    const char* name;
    const Reference_Description& (*description)();
    QString table, keyColumn, flagColumn;
    QString numberBox, firstBox, box;
    // Expected Budgets.Budget_ID, 0 for extensions and 1 for PIN numbers; BudgetID beside it holds
    // the key of the row the budget belongs to.
    int budgetKind;
    // The column that makes unticking ask first when it holds a positive amount.
    QString amountColumn;
    QString question;
    QString added, renamed, removedPositive, removed;  // "code|text|source" for number 4201
    QString updated;                                   // how the row's own update entry starts
};

std::vector<Budget_Case> cases() {
    return {
        {"Extensions", &Extensions_Description, "Extensions", "ExtensionID", "Ext_Budgets",
         "edtExtNumber", "edtExtFirstName", "chkExt_budgets", 0, "Budget",
         "Extension has budget amount assigned... \r\rAre you sure you no longer require budgets "
         "on this extension ?",
         "200|Extension Budgets: Ext 4201|Check_or_Add_Ext_to_Budgets_table(...)",
         "203|Ext: 4201|Check_or_Add_Ext_to_Budgets_table(...)",
         "201|Extension Budgets removed with possitive balance: Ext "
         "4201|AddCheck_or_Remove_Ext_from_Budgets_table(...)",
         "202|Extension Budgets removed: Ext 4201|AddCheck_or_Remove_Ext_from_Budgets_table(...)",
         "108|UPDATE Extension SET "},
        {"PinNumbers", &PinNumbers_Description, "PinNumbers", "PinNumberID", "Acc_Budgets",
         "edtPinNumber", "edtPinFirstName", "chkPin_budgets", 1, "Balance",
         "Pin Number has possitive balance... \r\rAre you sure you no longer require budgets on "
         "this Pin ?",
         "200|Pin Number Budgets: Pin 4201|Check_or_Add_PinNumber_to_Budgets_table(...)",
         "203|Pin: 4201|Check_or_Add_PinNumber_to_Budgets_table(...)",
         "208|Pin Number Budgets removed with possitive balance: Pin "
         "4201|AddCheck_or_Remove_Pin_from_Budgets_table(...)",
         "209|Pin Number Budgets removed: Pin 4201|AddCheck_or_Remove_Pin_from_Budgets_table(...)",
         "154|UPDATE PinNumbers SET "},
    };
}

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const Budget_Case& c, std::ostream* os) {
    *os << c.name;
}

class BudgetStep : public ::testing::TestWithParam<Budget_Case> {
protected:
    void SetUp() override { f.connect(); }
    const Reference_Description& description() { return GetParam().description(); }
    db::Session& admin() { return f.database.admin(); }
    // The test doesn't choose the key, so it is looked up by the number typed into the dialog.
    QString key() {
        return admin()
            .exec(QStringLiteral("SELECT %1 FROM %2 WHERE Number = '4201'")
                      .arg(GetParam().keyColumn, GetParam().table))
            .text(0, 0);
    }
    // The flag as stored, in contrast to boxAfter, which is what the dialog showed.
    bool flag() {
        return admin()
            .exec(QStringLiteral("SELECT %1 FROM %2 WHERE Number = '4201'")
                      .arg(GetParam().flagColumn, GetParam().table))
            .toBool(0, 0);
    }
    // Has no WHERE, so a row count of 0 or 1 also rules out stray budget rows. The tests address
    // the columns by position: 0 kind, 1 key, 2 first name, 3 last name, 4 number.
    db::Result budget() {
        return admin().exec(
            QStringLiteral("SELECT Budget_ID, BudgetID, FirstName, LastName, Number FROM Budgets"));
    }
    QStringList audits() { return f.auditRows(); }
    // On Edit the budget step runs first, and its entry comes first.
    void expectBudgetThenUpdate(const QString& budgetEntry) {
        const QStringList a = audits();
        // Guards the size() - 2 index below. A failed ASSERT leaves just this helper; the calling
        // test goes on.
        ASSERT_GE(a.size(), 2);
        EXPECT_EQ(a[a.size() - 2], budgetEntry);
        EXPECT_TRUE(a.last().startsWith(GetParam().updated)) << a.last().toStdString();
    }
    // Edits the one row: sets the box, optionally the first name, OK.
    void edit(TReference_List& list, bool budgeted, const QString& first = {}) {
        list.grid()->setCurrentIndex(list.model().index(0, 0));
        // The script stays in h after this function returns, so the arguments are captured by
        // value.
        h.script = [&, budgeted, first](TReference_AddEdit& d) {
            auto* box = child<QCheckBox>(d, GetParam().box);
            // click() toggles, so it is used just when the state differs. It also emits clicked as
            // a user's click does, which setChecked() would not.
            if (box->isChecked() != budgeted) box->click();
            if (!first.isEmpty()) type(d, GetParam().firstBox, first);
            pressOk(d);
            // Read after OK, because answering No to the question ticks the box again.
            boxAfter = box->isChecked();
        };
        h.click(list, "cmdEdit");
    }

    ClientFixture f;
    Harness h{f};
    bool boxAfter = false;
};

TEST_P(BudgetStep, FollowsTheBox) {
    const Budget_Case& k = GetParam();
    auto list = h.open(description(), 9);
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.numberBox, QStringLiteral("4201"));
        type(d, k.firstBox, QStringLiteral("Ann"));
        child<QCheckBox>(d, k.box)->click();
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    ASSERT_FALSE(h.stillOpen);
    EXPECT_TRUE(flag());
    db::Result b = budget();
    // An ASSERT, since the checks below read row 0.
    ASSERT_EQ(b.rows(), 1);
    EXPECT_EQ(b.toInt(0, 0), k.budgetKind);
    EXPECT_EQ(b.text(0, 1), key());
    EXPECT_EQ(b.text(0, 2), QStringLiteral("Ann"));
    EXPECT_EQ(b.text(0, 4), QStringLiteral("4201"));
    EXPECT_EQ(audits().last(), k.added);

    // Unticked with money on it: No keeps the row and the box, and the row is saved budgeted.
    admin().exec(QStringLiteral("UPDATE Budgets SET %1 = 5").arg(k.amountColumn));
    // No answer is scripted here, and the checks below rely on that counting as No.
    edit(*list, false);
    // value(0) yields a default entry if nothing was shown, so a missing question fails the
    // comparison instead of indexing an empty list.
    EXPECT_EQ(f.dialogs.shown().value(0).text, k.question);
    EXPECT_TRUE(boxAfter);
    EXPECT_FALSE(h.stillOpen);
    EXPECT_TRUE(flag());
    EXPECT_EQ(budget().rows(), 1);

    // Yes removes it.
    f.dialogs.clear();
    f.dialogs.answer(true);
    edit(*list, false);
    // The amount is still 5, so the same question comes again, and exactly once.
    EXPECT_EQ(f.dialogs.texts(), QStringList{k.question});
    EXPECT_FALSE(flag());
    EXPECT_EQ(budget().rows(), 0);
    expectBudgetThenUpdate(k.removedPositive);

    // Ticked while a row exists: only its names are rewritten.
    admin().exec(QStringLiteral("INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, "
                                "Number) VALUES ($1, $2, 'Old', 'Name', '9999')"),
                 {k.budgetKind, key()});
    // The previous step cleared the flag and the row was inserted by hand, so ticking meets an
    // existing budget row.
    edit(*list, true, QStringLiteral("Anna"));
    b = budget();
    ASSERT_EQ(b.rows(), 1);
    EXPECT_EQ(b.text(0, 2), QStringLiteral("Anna"));
    // No last name was ever typed, so the stored 'Name' is overwritten with a blank, while the
    // number 9999 below stays.
    EXPECT_EQ(b.text(0, 3), QString());
    EXPECT_EQ(b.text(0, 4), QStringLiteral("9999"));
    expectBudgetThenUpdate(k.renamed);
    EXPECT_TRUE(flag());

    // Unticked at nothing: removed without a question.
    f.dialogs.clear();
    // The row inserted by hand was given no amount, so there is nothing to ask about.
    edit(*list, false);
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    EXPECT_EQ(budget().rows(), 0);
    expectBudgetThenUpdate(k.removed);
}

TEST_P(BudgetStep, AFailedBudgetStepLeavesNothingHalfWritten) {
    const Budget_Case& k = GetParam();
    // The constraint refuses just the budget row; the extension or PIN row itself would be
    // accepted, so its absence below shows that it was rolled back.
    admin().exec(
        QStringLiteral("ALTER TABLE Budgets ADD CONSTRAINT refused CHECK (Number <> '4201')"));
    auto list = h.open(description(), 9);
    h.script = [&](TReference_AddEdit& d) {
        type(d, k.numberBox, QStringLiteral("4201"));
        child<QCheckBox>(d, k.box)->click();
        pressOk(d);
    };
    h.click(*list, "mnuAdd");
    EXPECT_TRUE(h.stillOpen);
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, Kind::Error);
    EXPECT_EQ(admin().exec(QStringLiteral("SELECT count(*) FROM %1").arg(k.table)).toInt(0, 0), 0);
    EXPECT_EQ(budget().rows(), 0);
    // The exception entry has to outlive the rollback that removes the row.
    EXPECT_EQ(admin().exec(QStringLiteral("SELECT count(*) FROM Exceptions")).toInt(0, 0), 1);
    // Both kinds use code 200 for an added budget, so one prefix serves both.
    EXPECT_FALSE(audits().last().startsWith(QStringLiteral("200|")));

    // And the other way round: a failing row leaves no budget row.
    admin().exec(QStringLiteral("ALTER TABLE Budgets DROP CONSTRAINT refused"));
    // Both tables are empty here, so the constraint can be added without existing rows violating
    // it.
    admin().exec(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT refused CHECK (Number <> '4201')")
                     .arg(k.table));
    f.dialogs.clear();
    // The script set above is still in place, so this Add types 4201 and ticks the box again.
    h.click(*list, "mnuAdd");
    EXPECT_TRUE(h.stillOpen);
    EXPECT_EQ(budget().rows(), 0);
}

// The case name becomes the end of the test name, as in
// Reference/BudgetStep.FollowsTheBox/Extensions, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Reference, BudgetStep, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
