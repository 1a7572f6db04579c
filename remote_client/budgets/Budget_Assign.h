#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "platform/db/money.h"
#include "remote_client/budgets/Budget_Rules.h"
#include "remote_client/startup/Reference_Records.h"

class AppContext;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// What sets one kind of assignment window apart from the other.
struct Budget_Assign_Info {
    QString objectName;  // also the Source of its exception entries
    QString title;       // caption after "Kalvo Remote:  "
    QString heading;
    QString detailLabel;      // "Extension Details:", "Pin Number Details:"
    QString itemName;         // what its messages call the row's holder: "Extension", "Pin Number"
    int kind = 0;             // Budget_ID of its rows
    bool carriesCos = false;  // PIN rows keep COS_Open and COS_Close through the save
};

// The assignment window of one budget row: the amounts, "Assign" (a new
// budget amount), "Clear" (the used amount), the reset rule, and "OK", which
// writes the row in one statement and closes. The amounts are written as
// what the user did to them (a new budget, a cleared used amount), applied
// to the row as it is when saved, so a call the server charged while the
// window was open is never undone; the window's figures are those read when
// it opened, record() holds the ones stored. A save the server refuses
// shows the server's reason and leaves the window open as the user left it;
// a row that has gone meanwhile is reported and nothing is written.
// The window reads `current` (the opener's current budget record) and hands
// back what it saved through record().
class TBudget_Assign : public QDialog {
    Q_OBJECT
public:
    TBudget_Assign(AppContext& context, Budget_Assign_Info info, const PinBudget_Record& current,
                   const QString& budgetId, const QString& number, const QString& name,
                   QWidget* parent);

    // The row as saved; meaningful once the window was accepted.
    const PinBudget_Record& record() const { return saved_; }
    // The amounts as the window shows them now.
    db::Money usedAmount() const { return used_; }
    db::Money budgetAmount() const { return entered_.value_or(current_.Budget); }
    db::Money balanceAmount() const { return balance_; }
    budgets::Reset_Choice resetChoice() const;

public slots:
    void FormShow();
    void cmdAssignClick();
    void cmdClearClick();
    void cmdOKClick();
    void cmdCloseClick();
    void rbManualClick();
    void rbAutomaticClick();
    void rbDailyClick();
    void rbWeeklyClick();
    void rbMonthlyClick();
    void rbYearlyClick();
    void ListChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString money(db::Money amount) const;
    void Show_Balance();
    void Show_OK();
    void Enable_Lists(int period);
    QString Budget_Named() const;

    AppContext& context_;
    const Budget_Assign_Info info_;
    const PinBudget_Record current_;
    const QString budgetId_, number_, name_;
    db::Money used_, balance_;
    std::optional<db::Money> entered_;  // the amount given through "Assign"
    bool cleared_ = false;              // "Clear" answered Yes
    PinBudget_Record saved_;
    bool loading_ = false;

    QLabel* lblNumber = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblBudget = nullptr;
    QLabel* lblUsed = nullptr;
    QLabel* lblBalance = nullptr;
    QLabel* lblLastReset = nullptr;
    QRadioButton* rbManual = nullptr;
    QRadioButton* rbAutomatic = nullptr;
    QRadioButton* rbDaily = nullptr;
    QRadioButton* rbWeekly = nullptr;
    QRadioButton* rbMonthly = nullptr;
    QRadioButton* rbYearly = nullptr;
    QButtonGroup* periods_ = nullptr;
    QComboBox* cmbDailyTime = nullptr;
    QComboBox* cmbWeekday = nullptr;
    QLabel* lblWeeklyTime = nullptr;
    QComboBox* cmbWeeklyTime = nullptr;
    QComboBox* cmbMonthDay = nullptr;
    QComboBox* cmbMonth = nullptr;
    QSpinBox* edtCOS_Open = nullptr;
    QSpinBox* edtCOS_Close = nullptr;
    QPushButton* cmdAssign = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdClose = nullptr;
};
