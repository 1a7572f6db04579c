// The extension and PIN budget windows against the real server, as the
// workstation login: lists, assignment, clearing, reset rules and saving.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <functional>

#include "platform/widgets/placement_store.h"
#include "remote_client/budgets/AccountCode_Budgets_Form.h"
#include "remote_client/budgets/Budget_Rules.h"
#include "remote_client/budgets/Budget_Store.h"
#include "remote_client/budgets/Budget_Windows.h"
#include "remote_client/budgets/Extension_Budgets_Form.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Looks a control up by class and object name together, so a control of another class under that
// name counts as missing. The failure is recorded without ending the test, and callers use the
// pointer at once, so the message naming the control comes out before a null is dereferenced.
template <typename T>
T* child(QWidget& w, const char* name) {
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    if (!found) ADD_FAILURE() << "no control " << name << " in " << w.objectName().toStdString();
    return found;
}

// Fixture for tests that run the windows without a modal event loop. SetUp stores two extension
// and two PIN rows and replaces Show_Modal. modify() then opens a list and presses its button,
// which leads into Show_Modal, where onAssign plays the user. When onAssign presses "cmdAssign",
// Show_Modal is entered again and onAmount plays the user there. Set both callbacks before calling
// modify(), because everything has finished by the time it returns.
class BudgetWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // The extension tests run at this level. At level 1 the PIN list hides "Modify Budgets",
        // so tests that edit PIN budgets or expect real PIN numbers raise the level first.
        f.holdLevel(1);
        // Reads the member at each call, so a test can move the clock between saves by changing
        // now.
        f.context.now = [this] { return now; };
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName, Ext_Budgets) VALUES "
            "('E-7064', '7064', 'Jo', 'Soap', true), ('E-7100', '7100', 'Al', 'O''Neil', true)"));
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO PinNumbers (PinNumberID, Number, FirstName, LastName, Acc_Budgets) VALUES "
            "('P-4711', '4711', 'Mary', 'Major', true), ('P-1234', '1234', 'Ann', 'Other', true)"));
        // The first column is 0 for extension rows and 1 for PIN rows. Each row starts with
        // Balance equal to Budget minus Used, e.g. 100.00 - 30.25 = 69.75. In the weekly rule 3,
        // 1, 17 the last value counts half hours from midnight: 17 x 30 minutes is 08:30. The PIN
        // rows go in with 4711 before 1234, so the list test can tell sorted order from insertion
        // order.
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, Number, Budget, Used, "
            "Balance, LastDateTime, ResetID, ResetHow, ResetWhen, ResetTime, ResetType, COS_Open, "
            "COS_Close, Dummy_Number) VALUES "
            "(0, 'E-7064', 'Jo', 'Soap', '7064', 100.00, 30.25, 69.75, '2026-12-01 08:30:00', "
            " 1, 3, 1, 17, 'Automatic - Weekly Monday - 08:30 am', 1, 1, '*****'), "
            "(0, 'E-7100', 'Al', 'O''Neil', '7100', 0, 0, 0, '2026-11-01 00:00:00', "
            " 0, 0, 0, 0, 'Manual', 1, 1, '*****'), "
            "(1, 'P-4711', 'Mary', 'Major', '4711', 500.00, 120.10, 379.90, '2026-12-02 09:00:00', "
            " 1, 4, 0, 0, 'Automatic - Montlh 1st of Month', 3, 7, '*****'), "
            "(1, 'P-1234', 'Ann', 'Other', '1234', 1.00, 0, 1.00, '2026-12-03 10:00:00', "
            " 0, 0, 0, 0, 'Manual', 1, 1, '*****')"));
        // Every modal window is shown (so it runs its FormShow) and driven by the test.
        f.context.Show_Modal = [this](QDialog& d) {
            d.show();
            opened << d.objectName();
            // Taken by reference at the moment a window opens, so onAssign can set onAmount while
            // it is itself running. Any window other than the amount box, a list included, goes to
            // onAssign.
            auto& drive = d.objectName() == QStringLiteral("frmAssignAmount") ? onAmount : onAssign;
            // Calling an empty std::function throws, so a test without a callback just has its
            // window shown and hidden again.
            if (drive) drive(d);
            const int result = d.result();
            d.hide();
            return result;
        };
    }

    // One stored row as "Budget|Used|Balance|ResetID|ResetHow|ResetWhen|ResetTime|ResetType|
    // LastDateTime|COS_Open|COS_Close".
    QString row(const QString& id) {
        // Reads through the admin session, so the check does not depend on the rights of the
        // workstation login. to_char fixes the timestamp's form whatever date style the server
        // session uses. Tests cut the joined text by position: 0 to 2 are the amounts, 3 to 7 the
        // reset rule, 8 the last reset, 9 and 10 the COS values.
        const db::Result r = f.database.admin().exec(
            QStringLiteral("SELECT Budget, Used, Balance, ResetID, ResetHow, ResetWhen, ResetTime, "
                           "ResetType, to_char(LastDateTime, 'YYYY-MM-DD HH24:MI:SS'), COS_Open, "
                           "COS_Close FROM Budgets WHERE BudgetID = $1"),
            {id});
        // A missing row gives a fixed text, so a test can compare a deleted budget like a stored
        // one.
        if (r.empty()) return QStringLiteral("(none)");
        QStringList parts;
        for (int c = 0; c < r.columns(); ++c) parts << r.text(0, c);
        return parts.join(QLatin1Char('|'));
    }
    // The fixed order matters: E-7064 is the first line, and the test that deletes it compares
    // everything from the second line on.
    QString allRows() {
        QStringList out;
        for (const char* id : {"E-7064", "E-7100", "P-1234", "P-4711"})
            out << row(QString::fromLatin1(id));
        return out.join(QLatin1Char('\n'));
    }

    // Opens the list, selects the row with this number and presses "Modify Budgets".
    template <typename List>
    void modify(const QString& number) {
        // The list is shown directly and not through Show_Modal, so its name does not appear in
        // opened. It lives only until modify() returns, so callbacks must not keep pointers into
        // it.
        List list(f.context);
        list.show();
        QTableView* grid = list.grid();
        // Searches the model, not the visible cells, so the number is found even where its column
        // is hidden.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, TBudget_List::Number_Column).data().toString() == number)
                grid->selectRow(r);
        child<QPushButton>(list, "cmdModify")->click();
    }
    // In the amount window: types the amount and presses OK.
    static void typeAmount(QDialog& d, const QString& text) {
        auto* edit = child<QLineEdit>(d, "edtAmount");
        // The box already holds text such as "R 0.00", which would otherwise stay in front of the
        // typed amount.
        edit->clear();
        // Sends single key events, so the box reacts as it does to a user. OK is hidden until an
        // amount has been typed.
        QTest::keyClicks(edit, text);
        // A fatal assertion leaves only this function: the click is skipped, but the calling
        // callback and the test carry on.
        ASSERT_TRUE(child<QPushButton>(d, "cmdOK")->isVisible());
        child<QPushButton>(d, "cmdOK")->click();
    }
    static QString text(QDialog& d, const char* label) { return child<QLabel>(d, label)->text(); }
    static QColor colour(QDialog& d, const char* label) {
        return child<QLabel>(d, label)->palette().color(QPalette::WindowText);
    }

    ClientFixture f;
    RecordingServices services;
    // A fixed clock makes the stored LastDateTime exact: a save at this value must read 2026-12-21
    // 11:15:30.
    QDateTime now{QDate(2026, 12, 21), QTime(11, 15, 30)};
    // Object names in the order the windows opened, nested ones included. Nothing empties it
    // between windows, so a test that compares it inside a loop has to clear it itself.
    QStringList opened;
    // Stand in for the user in the assign and amount windows. Left empty, the window closes again
    // with nothing pressed.
    std::function<void(QDialog&)> onAssign, onAmount;
};

TEST_F(BudgetWindowsTest, ListsHoldTheirOwnKindWithMoneyAndTimes) {
    struct Case {
        const char* what;
        // A factory and not a finished window, because the two lists are different classes and
        // each must be built after the level is set. The caller owns the result.
        std::function<TBudget_List*()> make;
        QString caption;
        QStringList numbers;
        QStringList firstRow;  // the shown columns of the first row
    };
    // Needed for the PIN case: at a low level its number column is hidden and the masked one would
    // appear among the shown columns.
    f.holdLevel(9);
    const std::vector<Case> cases = {
        {"extensions",
         [this] { return new TfrmExtBudgets(f.context); },
         QStringLiteral("Kalvo Remote:  Extension Budgets"),
         {"7064", "7100"},
         {"7064", "Jo Soap", "R100.00", "R30.25", "R69.75", "Automatic - Weekly Monday - 08:30 am",
          "01/12/2026 08:30:00"}},
        {"PIN numbers",
         [this] { return new TfrmAccBudgets(f.context); },
         QStringLiteral("Kalvo Remote:  Pin Number Budgets"),
         {"1234", "4711"},
         {"1234", "Ann Other", "R1.00", "R0.00", "R1.00", "Manual", "03/12/2026 10:00:00"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TBudget_List> list(c.make());
        list->show();
        EXPECT_EQ(list->windowTitle(), c.caption) << c.what;
        // The heading is the caption without its first 15 characters: "Kalvo Remote:" has 13,
        // followed by two spaces.
        EXPECT_EQ(child<QLabel>(*list, "lblHeading")->text(), c.caption.mid(15)) << c.what;
        QAbstractItemModel* m = list->grid()->model();
        QStringList numbers, shown, captions;
        // The PIN rows were inserted as 4711, 1234 and are expected as 1234, 4711, so this also
        // checks the order of the list.
        for (int r = 0; r < m->rowCount(); ++r)
            numbers << m->index(r, TBudget_List::Number_Column).data().toString();
        for (int col = 0; col < m->columnCount(); ++col) {
            // Hidden columns are left out so that the comparison covers just what the user sees.
            if (list->grid()->isColumnHidden(col)) continue;
            shown << m->index(0, col).data().toString();
            captions << m->headerData(col, Qt::Horizontal).toString();
        }
        EXPECT_EQ(numbers, c.numbers) << c.what;
        EXPECT_EQ(shown, c.firstRow) << c.what;
        EXPECT_EQ(captions, (QStringList{"Number", "Name", "Budget", "Used", "Balance",
                                         "Account Reset", "Last Reset"}))
            << c.what;
        EXPECT_FALSE(child<QPushButton>(*list, "cmdPrint")->isVisible()) << c.what;
    }
}

TEST_F(BudgetWindowsTest, RibbonOpensBothListsByTheirClassNames) {
    Register_Budget_Windows(f.context);
    for (const char* windowClass : {"TfrmExtBudgets", "TfrmAccBudgets"})
        EXPECT_TRUE(
            f.context.Windows.Open_Modal(f.context, QString::fromLatin1(windowClass), nullptr))
            << windowClass;
    // The windows are registered under class names but recorded by object name, hence "Tfrm" above
    // and "frm" here. Finding both names also shows that Open_Modal goes through the replaced
    // Show_Modal.
    EXPECT_EQ(opened, (QStringList{"frmExtBudgets", "frmAccBudgets"}));
}

TEST_F(BudgetWindowsTest, UnreadableListsAreLoggedAndEmpty) {
    // A role name cannot be passed as a query parameter, so it is quoted as an identifier and
    // joined into the text.
    f.database.admin().exec(
        QStringLiteral("REVOKE SELECT ON Budgets FROM ") +
        f.context.session().quoteIdentifier(f.database.server().workstationUser));
    if (f.database.server().workstationUser == f.database.server().user)
        GTEST_SKIP() << "no workstation login to take the right from";
    f.holdLevel(9);
    TfrmExtBudgets extensions(f.context);
    extensions.show();
    TfrmAccBudgets pins(f.context);
    pins.show();
    EXPECT_EQ(extensions.grid()->model()->rowCount(), 0);
    EXPECT_EQ(pins.grid()->model()->rowCount(), 0);
    child<QPushButton>(pins, "cmdModify")->click();  // no row, nothing opens
    EXPECT_TRUE(opened.isEmpty());
    const db::Result logged = f.database.admin().exec(QStringLiteral(
        "SELECT Source || '|' || ExceptionType FROM Exceptions ORDER BY ExceptionID"));
    // Exactly two rows means that each list logs its failed query once, under its own window name,
    // and that the click on the empty list adds nothing.
    ASSERT_EQ(logged.rows(), 2);
    EXPECT_EQ(logged.text(0, 0), QStringLiteral("frmExtBudgets|SQL Query Failed"));
    EXPECT_EQ(logged.text(1, 0), QStringLiteral("frmAccBudgets|SQL Query Failed"));
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

TEST_F(BudgetWindowsTest, ColumnWidthsAreRememberedPerKind) {
    f.holdLevel(9);
    // Widths left by an earlier run would otherwise let the checks below pass without anything
    // having been saved.
    for (const char* file :
         {"Screen_ExtensionBudgets.ini", "Screen_Budgets.ini", "Screen_PinBudgets.ini"})
        QFile::remove(PlacementStore(QString::fromLatin1(file)).filePath());
    {
        // Both lists live in an inner block, so they are destroyed, and their widths must have
        // reached the files, before new lists read them.
        TfrmExtBudgets list(f.context);
        list.show();
        list.grid()->setColumnWidth(2, 211);
        TfrmAccBudgets pins(f.context);
        pins.show();
        pins.grid()->setColumnWidth(TBudget_List::Number_Column, 77);
    }
    TfrmExtBudgets list(f.context);
    // The list has not been shown yet, so the width has to be restored during construction.
    EXPECT_EQ(list.grid()->columnWidth(2), 211);
    EXPECT_TRUE(
        QFile::exists(PlacementStore(QStringLiteral("Screen_ExtensionBudgets.ini")).filePath()));
    // The masked and the real PIN number share the shown one's width.
    f.holdLevel(0);
    TfrmAccBudgets pins(f.context);
    pins.show();
    // The 77 was set on the real number column at level 9. At level 0 the masked column takes its
    // place and has to come up with the same width.
    EXPECT_EQ(pins.grid()->columnWidth(TBudget_List::Dummy_Column), 77);
    EXPECT_NE(pins.grid()->columnWidth(2), 211) << "each kind keeps its own file";
}

TEST_F(BudgetWindowsTest, PinListFollowsTheLevel) {
    struct Case {
        int level;
        bool clear;  // real numbers, "Modify Budgets" and double-click
    };
    // Takes two levels on each side of the change: 0 and 1 show masked numbers and allow no
    // editing, 5 and 9 show real numbers and allow it.
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{5, true}, Case{9, true}}) {
        f.holdLevel(c.level);
        opened.clear();
        TfrmAccBudgets list(f.context);
        list.show();
        QTableView* grid = list.grid();
        EXPECT_EQ(grid->isColumnHidden(TBudget_List::Number_Column), !c.clear) << c.level;
        EXPECT_EQ(grid->isColumnHidden(TBudget_List::Dummy_Column), c.clear) << c.level;
        EXPECT_EQ(grid->model()->index(0, TBudget_List::Dummy_Column).data().toString(),
                  QStringLiteral("*****"));
        EXPECT_EQ(child<QPushButton>(list, "cmdModify")->isVisible(), c.clear) << c.level;
        const QModelIndex first = grid->model()->index(0, 2);
        // Emitting the signal runs the connected handler directly. This shows that double-clicking
        // is refused at a low level by itself, and not merely because the button is hidden.
        emit grid->doubleClicked(first);
        EXPECT_EQ(opened,
                  c.clear ? QStringList{QStringLiteral("frmAssignBudgetPin")} : QStringList{})
            << c.level;
    }
}

TEST_F(BudgetWindowsTest, AssignBelowUsedShowsRedAndStoresNegativeWithTheWeeklyRule) {
    onAssign = [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Kalvo Remote:  Assign Extension Budgets"));
        EXPECT_EQ(text(d, "lblHeading"), QStringLiteral("Edit Extension Budgets"));
        EXPECT_EQ(text(d, "lblDetails"), QStringLiteral("Extension Details:"));
        EXPECT_EQ(text(d, "lblNumber"), QStringLiteral("7064"));
        EXPECT_EQ(text(d, "lblName"), QStringLiteral("Jo Soap"));
        EXPECT_EQ(text(d, "lblBudget"), QStringLiteral("R100.00"));
        EXPECT_EQ(text(d, "lblUsed"), QStringLiteral("R30.25"));
        EXPECT_EQ(text(d, "lblBalance"), QStringLiteral("R69.75"));
        EXPECT_EQ(text(d, "lblLastReset"), QStringLiteral("Last Reset: Tue, 01 Dec 2026 08:30:00"));
        // The stored rule: weekly, Monday 08:30; its lists wait for a click.
        EXPECT_TRUE(child<QRadioButton>(d, "rbAutomatic")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "rbWeekly")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "rbDaily")->isEnabled());
        EXPECT_FALSE(child<QRadioButton>(d, "rbYearly")->isVisible());
        auto* weekday = child<QComboBox>(d, "cmbWeekday");
        auto* time = child<QComboBox>(d, "cmbWeeklyTime");
        EXPECT_EQ(weekday->currentText(), QStringLiteral("Monday"));
        // Slot 17 is 08:30, counting half hours from midnight.
        EXPECT_EQ(time->currentIndex(), 17);
        // The stored period is checked, yet its lists stay disabled until the user clicks the
        // period button. OK is hidden too, since nothing has changed so far.
        EXPECT_FALSE(weekday->isEnabled());
        EXPECT_FALSE(child<QPushButton>(d, "cmdOK")->isVisible());

        // Set here, inside the running onAssign, and picked up when the click below opens the
        // amount window.
        onAmount = [](QDialog& a) {
            EXPECT_EQ(child<QLineEdit>(a, "edtAmount")->text(), QStringLiteral("R 0.00"));
            EXPECT_EQ(child<QLineEdit>(a, "edtAmount")->maxLength(), 15);
            EXPECT_FALSE(child<QPushButton>(a, "cmdOK")->isVisible());
            typeAmount(a, QStringLiteral("20.10"));
        };
        child<QPushButton>(d, "cmdAssign")->click();
        EXPECT_EQ(text(d, "lblBudget"), QStringLiteral("R20.10"));
        // 20.10 - 30.25 = -10.15. A budget below what is already used is accepted, and the minus
        // sign goes before the currency symbol.
        EXPECT_EQ(text(d, "lblBalance"), QStringLiteral("-R10.15"));
        EXPECT_EQ(colour(d, "lblBalance"), QColor(Qt::red));
        EXPECT_TRUE(child<QPushButton>(d, "cmdOK")->isVisible());

        // The button is already checked, so its state does not change. The click itself must
        // enable the two lists.
        child<QRadioButton>(d, "rbWeekly")->click();
        EXPECT_TRUE(weekday->isEnabled());
        EXPECT_TRUE(time->isEnabled());
        EXPECT_FALSE(child<QComboBox>(d, "cmbDailyTime")->isEnabled());
        // Index 3 is stored as ResetWhen 3, just as Monday is 1. Slot 27 below is 27 x 30 minutes,
        // or 13:30, and goes into ResetTime.
        weekday->setCurrentIndex(3);
        time->setCurrentIndex(27);
        child<QPushButton>(d, "cmdOK")->click();
    };
    const QString others = row(QStringLiteral("E-7100")) + row(QStringLiteral("P-4711"));
    modify<TfrmExtBudgets>(QStringLiteral("7064"));
    EXPECT_EQ(opened, (QStringList{"frmAssignBudget", "frmAssignAmount"}));
    // The rule text is compared character by character as it is stored, so a change of wording in
    // the window shows up here. The last reset moves to the fixture's clock, and the COS values
    // stay 1 and 1.
    EXPECT_EQ(row(QStringLiteral("E-7064")),
              QStringLiteral("20.10|30.25|-10.15|1|3|3|27|Automatic - Weekly Wednsday - 13:30 pm|"
                             "2026-12-21 11:15:30|1|1"));
    EXPECT_EQ(row(QStringLiteral("E-7100")) + row(QStringLiteral("P-4711")), others);
    // The record in the context must follow the save, not just the database row: R20.10 is 2010
    // cents.
    EXPECT_EQ(f.context.Records.ExtBudget.Budget.cents(), 2010);
    EXPECT_EQ(f.context.Records.ExtBudget.ResetTime, 27);
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
}

TEST_F(BudgetWindowsTest, ClearKeepsBalanceEqualToBudgetMinusUsed) {
    struct Case {
        const char* what;
        bool assignFirst;
        bool yes;
        QString stored;  // empty: nothing written
        QString balance;
    };
    // Clearing sets Used to zero and brings Balance up to Budget: 100.00 - 0.00 = 100.00, or 50.00
    // after assigning 50 first. Budget and rule stay as they were, while the last reset moves to
    // the clock.
    const std::vector<Case> cases = {
        {"clear before assign", false, true,
         "100.00|0.00|100.00|1|3|1|17|Automatic - Weekly Monday - 08:30 am|2026-12-21 11:15:30|1|1",
         "R100.00"},
        {"clear answered No", false, false, {}, "R69.75"},
        {"assign, then clear", true, true,
         "50.00|0.00|50.00|1|3|1|17|Automatic - Weekly Monday - 08:30 am|2026-12-21 11:15:30|1|1",
         "R50.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that save change this row, so each case starts again from the same figures.
        f.database.admin().exec(
            QStringLiteral("UPDATE Budgets SET Budget = 100, Used = 30.25, Balance = 69.75, "
                           "LastDateTime = '2026-12-01 08:30:00' WHERE BudgetID = 'E-7064'"));
        const QString before = row(QStringLiteral("E-7064"));
        f.dialogs.clear();
        onAmount = [](QDialog& a) { typeAmount(a, QStringLiteral("R 50")); };
        onAssign = [&](QDialog& d) {
            if (c.assignFirst) child<QPushButton>(d, "cmdAssign")->click();
            // The answer has to be in place before the click, because the question is asked and
            // answered while the click is being handled.
            f.dialogs.answer(c.yes);
            child<QPushButton>(d, "cmdClear")->click();
            EXPECT_EQ(text(d, "lblUsed"),
                      c.yes ? QStringLiteral("R0.00") : QStringLiteral("R30.25"));
            EXPECT_EQ(text(d, "lblBalance"), c.balance);
            if (c.yes) {
                EXPECT_EQ(colour(d, "lblBalance"), QColor(Qt::blue));
            }
            auto* ok = child<QPushButton>(d, "cmdOK");
            // OK appears once there is something to save. After a "No" without an assignment it
            // stays hidden, so the window is left through "cmdClose".
            EXPECT_EQ(ok->isVisible(), c.yes || c.assignFirst);
            (ok->isVisible() ? ok : child<QPushButton>(d, "cmdClose"))->click();
        };
        modify<TfrmExtBudgets>(QStringLiteral("7064"));
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown()[0].text, QStringLiteral("Are you sure you want to clear ?"));
        EXPECT_TRUE(f.dialogs.shown()[0].yesNo);
        EXPECT_EQ(row(QStringLiteral("E-7064")), c.stored.isEmpty() ? before : c.stored);
    }
}

// A second session (another workstation, or the server charging a call)
// changes Used and Balance while the window is open: a save applies what the
// user did to the row as it is then, and the charge stays.
TEST_F(BudgetWindowsTest, AChargeMadeWhileTheWindowIsOpenIsKept) {
    struct Case {
        const char* what;
        bool assign, clear;
        QString stored;  // Budget|Used|Balance
    };
    // The charge of 100 raises Used from 1674.61 to 1774.61. A new budget of 2500 must therefore
    // leave 2500.00 - 1774.61 = 725.39; working from the figures on screen would give 825.39 and
    // lose the charge. Clearing takes Used to zero with the charge included.
    const std::vector<Case> cases = {
        {"the rule only", false, false, "2000.00|1774.61|225.39"},
        {"a new budget", true, false, "2500.00|1774.61|725.39"},
        {"cleared", false, true, "2000.00|0.00|2000.00"},
        {"a new budget and cleared", true, true, "2500.00|0.00|2500.00"},
    };
    db::Session other;
    other.open(f.database.workstationOptions());
    f.database.holdLevel(other, 9);  // a second workstation, logged in to edit
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.database.admin().exec(
            QStringLiteral("UPDATE Budgets SET Budget = 2000, Used = 1674.61, Balance = 325.39 "
                           "WHERE BudgetID = 'E-7064'"));
        f.dialogs.clear();
        onAmount = [](QDialog& a) { typeAmount(a, QStringLiteral("2500")); };
        onAssign = [&](QDialog& d) {
            EXPECT_EQ(text(d, "lblUsed"), QStringLiteral("R1,674.61"));
            // Runs after the window has read the row and before anything is saved, so the figures
            // on screen are already out of date.
            other.exec(
                QStringLiteral("UPDATE Budgets SET Used = Used + 100, Balance = Balance - "
                               "100 WHERE BudgetID = 'E-7064'"));
            if (c.assign) child<QPushButton>(d, "cmdAssign")->click();
            if (c.clear) {
                f.dialogs.answer(true);
                child<QPushButton>(d, "cmdClear")->click();
            }
            // Choosing a rule gives OK something to save even when neither amount is touched.
            child<QRadioButton>(d, "rbManual")->click();
            child<QPushButton>(d, "cmdOK")->click();
            EXPECT_FALSE(d.isVisible());
        };
        modify<TfrmExtBudgets>(QStringLiteral("7064"));
        EXPECT_EQ(row(QStringLiteral("E-7064")).section(QLatin1Char('|'), 0, 2), c.stored);
        const ExtBudget_Record& saved = f.context.Records.ExtBudget;
        // The record must take the figures the save produced, not those the window showed when it
        // opened.
        EXPECT_EQ(saved.Budget.toText() + QLatin1Char('|') + saved.Used.toText() +
                      QLatin1Char('|') + saved.Balance.toText(),
                  c.stored)
            << "the record holds the figures stored";
    }
}

TEST_F(BudgetWindowsTest, EveryOkStoresTheRuleAndMovesLastReset) {
    struct Step {
        const char* what;
        std::function<void(QDialog&)> act;
        QString stored;  // ResetID|ResetHow|ResetWhen|ResetTime|ResetType|LastDateTime
    };
    // Makes a step that clicks one radio button. The name is captured as a pointer, which stays
    // valid because the steps pass string literals.
    const auto click = [](const char* name) {
        return [name](QDialog& d) { child<QRadioButton>(d, name)->click(); };
    };
    // The steps build on each other and must keep this order: each one saves the same row, and the
    // next window opens with that rule, as the monthly step checks. A daily rule keeps its slot,
    // 17, in ResetWhen and leaves ResetTime at 0, unlike a weekly one. A monthly rule stores the
    // day counted from zero, so 20 is the 21st.
    const std::vector<Step> steps = {
        {"manual", click("rbManual"), "1|0|0|0|0|Manual|2026-12-21 11:15:30"},
        {"automatic without a period", click("rbAutomatic"), "1|1|0|0|0||2026-12-21 11:20:30"},
        {"daily at the default slot",
         [](QDialog& d) {
             child<QRadioButton>(d, "rbAutomatic")->click();
             child<QRadioButton>(d, "rbDaily")->click();
             EXPECT_EQ(child<QComboBox>(d, "cmbDailyTime")->currentText(),
                       QStringLiteral("08:30 am"));
         },
         "1|1|2|17|0|Automatic - Daily 08:30 am|2026-12-21 11:25:30"},
        {"monthly 21st",
         [](QDialog& d) {
             EXPECT_TRUE(child<QRadioButton>(d, "rbDaily")->isChecked()) << "the stored rule";
             child<QRadioButton>(d, "rbMonthly")->click();
             child<QComboBox>(d, "cmbMonthDay")->setCurrentIndex(20);
         },
         "1|1|4|20|0|Automatic - Montlh 21st of Month|2026-12-21 11:30:30"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        onAssign = [&](QDialog& d) {
            s.act(d);
            child<QPushButton>(d, "cmdOK")->click();
        };
        modify<TfrmExtBudgets>(QStringLiteral("7100"));
        const QStringList parts = row(QStringLiteral("E-7100")).split(QLatin1Char('|'));
        // Both sides start with a literal 1 that is not read from the row. The six fields after it
        // are numbers 3 to 8 of row(), ResetID to LastDateTime.
        EXPECT_EQ(QStringLiteral("1|") + parts.mid(3, 6).join(QLatin1Char('|')), s.stored);
        EXPECT_EQ(parts.mid(0, 3).join(QLatin1Char('|')), QStringLiteral("0.00|0.00|0.00"));
        // Five minutes between steps give every save its own timestamp, so a save that left the
        // last reset alone would be noticed.
        now = now.addSecs(300);
    }
}

TEST_F(BudgetWindowsTest, PinBudgetKeepsItsCosValuesAndNeverReachesAnExtensionRow) {
    // Without this the PIN list offers no "Modify Budgets" button and onAssign would never run.
    f.holdLevel(9);
    onAmount = [](QDialog& a) { typeAmount(a, QStringLiteral("R 1234.56")); };
    onAssign = [this](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Kalvo Remote:  Assign PinNumber Budgets"));
        EXPECT_EQ(text(d, "lblHeading"), QStringLiteral("Assign Pin Number Budgets"));
        EXPECT_EQ(text(d, "lblDetails"), QStringLiteral("Pin Number Details:"));
        EXPECT_EQ(text(d, "lblNumber"), QStringLiteral("4711"));
        EXPECT_TRUE(child<QRadioButton>(d, "rbMonthly")->isChecked());
        EXPECT_FALSE(child<QSpinBox>(d, "edtCOS_Open")->isVisible());
        // The spin box is hidden but still carries the stored value, 3, and the saved row below
        // must show the COS pair unchanged.
        EXPECT_EQ(child<QSpinBox>(d, "edtCOS_Open")->value(), 3);
        child<QPushButton>(d, "cmdAssign")->click();
        // 1234.56 - 120.10 = 1114.46.
        EXPECT_EQ(text(d, "lblBalance"), QStringLiteral("R1,114.46"));
        child<QPushButton>(d, "cmdOK")->click();
    };
    const QString extensions = row(QStringLiteral("E-7064")) + row(QStringLiteral("E-7100"));
    modify<TfrmAccBudgets>(QStringLiteral("4711"));
    EXPECT_EQ(row(QStringLiteral("P-4711")),
              QStringLiteral("1234.56|120.10|1114.46|1|4|0|0|Automatic - Montlh 1st of Month|"
                             "2026-12-21 11:15:30|3|7"));
    EXPECT_EQ(f.context.Records.PinBudget.COS_Close, 7);
    EXPECT_EQ(row(QStringLiteral("E-7064")) + row(QStringLiteral("E-7100")), extensions);

    // The kind guards every statement: a PIN key read or saved as an
    // extension budget (and the reverse) finds no row and writes nothing.
    const QString before = allRows();
    // Calls the store directly with a key of one kind and the constant of the other, a mix the
    // windows do not produce. A false result alone could hide a write, so all four rows are
    // compared afterwards.
    PinBudget_Record r = Clear_PinBudget_Record();
    r.BudgetID = QStringLiteral("P-4711");
    r.Budget = db::Money::fromCents(1);
    EXPECT_FALSE(budgets::Save_Budget_Row(f.context.session(), budgets::Extension_Kind, r,
                                          {r.Budget, true}, false, now));
    EXPECT_FALSE(
        budgets::Read_Budget_Row(f.context.session(), budgets::Extension_Kind, r.BudgetID));
    r.BudgetID = QStringLiteral("E-7064");
    EXPECT_FALSE(budgets::Save_Budget_Row(f.context.session(), budgets::PinNumber_Kind, r,
                                          {r.Budget, true}, true, now));
    EXPECT_EQ(allRows(), before);
}

TEST_F(BudgetWindowsTest, FailedSaveShowsTheReasonAndKeepsTheWindow) {
    struct Case {
        const char* what;
        QString arrange, undo;
        QString reason;  // part of the message
    };
    const QString login = f.context.session().quoteIdentifier(f.database.server().workstationUser);
    // Each case breaks the save in its own way and brings the statement that repairs it. The
    // server checks existing rows when a constraint is added, so it must forbid an amount no row
    // holds: they have 100, 0, 500 and 1.
    const std::vector<Case> cases = {
        {"no right to change budgets", "REVOKE UPDATE ON Budgets FROM " + login,
         "GRANT UPDATE ON Budgets TO " + login, "permission denied"},
        {"a rule of the server",
         "ALTER TABLE Budgets ADD CONSTRAINT small_budgets CHECK (Budget <> 60)",
         "ALTER TABLE Budgets DROP CONSTRAINT small_budgets", "small_budgets"},
    };
    // Where both logins are the same user, there is no separate workstation login to lose the
    // right.
    if (f.database.server().workstationUser == f.database.server().user)
        GTEST_SKIP() << "no workstation login to take the right from";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.dialogs.clear();
        const QString before = allRows();
        f.database.admin().exec(c.arrange);
        // 60 is the one amount that the constraint of the second case refuses.
        onAmount = [](QDialog& a) { typeAmount(a, QStringLiteral("60")); };
        onAssign = [&](QDialog& d) {
            child<QPushButton>(d, "cmdAssign")->click();
            child<QRadioButton>(d, "rbManual")->click();
            child<QPushButton>(d, "cmdOK")->click();
            ASSERT_EQ(f.dialogs.shown().size(), 1);
            EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Error);
            const QString message = f.dialogs.shown()[0].text;
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("The budget of Extension 7064 (Jo Soap) could not be saved.\r\r")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            // Still open, as the user left it.
            EXPECT_TRUE(d.isVisible());
            // Still 0 because no button has finished the dialog. Together with the visible window,
            // this shows that a failed save does not close it.
            EXPECT_EQ(d.result(), 0);
            EXPECT_EQ(text(d, "lblBudget"), QStringLiteral("R60.00"));
            EXPECT_TRUE(child<QRadioButton>(d, "rbManual")->isChecked());
            child<QPushButton>(d, "cmdClose")->click();
        };
        modify<TfrmExtBudgets>(QStringLiteral("7064"));
        // Undone before the rows are compared, and before the next case, which needs the update
        // right back to reach its constraint.
        f.database.admin().exec(c.undo);
        EXPECT_EQ(allRows(), before);
        // Log entries pile up over the cases, so only the newest one belongs to this save.
        const db::Result logged = f.database.admin().exec(QStringLiteral(
            "SELECT Source, ExceptionType FROM Exceptions ORDER BY ExceptionID DESC LIMIT 1"));
        ASSERT_EQ(logged.rows(), 1);
        EXPECT_EQ(logged.text(0, 0) + QLatin1Char('|') + logged.text(0, 1),
                  QStringLiteral("frmAssignBudget|SQL Query Failed"));
    }
}

TEST_F(BudgetWindowsTest, VanishedRowsAndTooLargeAmountsAreRefused) {
    onAmount = [this](QDialog& a) {
        // Exactly 15 characters, the most the box accepts, so the amount arrives whole and is
        // refused for its size.
        typeAmount(a, QStringLiteral("999999999999.99"));
        ASSERT_EQ(f.dialogs.shown().size(), 1);
        EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Warning);
        EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("R9,999,999,999.99")))
            << f.dialogs.shown()[0].text.toStdString();
        EXPECT_TRUE(a.isVisible()) << "the amount box stays for a smaller amount";
        // The largest amount allowed, which the warning quoted, is itself accepted. The refused
        // text is cleared first by typeAmount().
        typeAmount(a, QStringLiteral("9999999999.99"));
    };
    onAssign = [this](QDialog& d) {
        child<QPushButton>(d, "cmdAssign")->click();
        EXPECT_EQ(text(d, "lblBudget"), QStringLiteral("R9,999,999,999.99"));
        // Another workstation removes the budget meanwhile.
        f.database.admin().exec(QStringLiteral("DELETE FROM Budgets WHERE BudgetID = 'E-7064'"));
        child<QPushButton>(d, "cmdOK")->click();
        // Unlike a save that the server refuses, a vanished row closes the window, since there is
        // nothing left to try again on.
        EXPECT_FALSE(d.isVisible());
    };
    const QString before = allRows();
    modify<TfrmExtBudgets>(QStringLiteral("7064"));
    // The first message is the amount warning, the second the one about the missing row.
    ASSERT_EQ(f.dialogs.shown().size(), 2);
    EXPECT_EQ(f.dialogs.shown()[1].text,
              QStringLiteral("The budget of Extension 7064 (Jo Soap) was not saved: it is no "
                             "longer in the budget list.\r\rIt may have been removed at another "
                             "workstation."));
    // The save must not bring the deleted budget back as a new row.
    EXPECT_EQ(row(QStringLiteral("E-7064")), QStringLiteral("(none)"));
    // Skips the first line, E-7064, which has changed to "(none)", and checks that the other three
    // rows are untouched.
    EXPECT_EQ(allRows().section(QLatin1Char('\n'), 1), before.section(QLatin1Char('\n'), 1));
}

}  // namespace
