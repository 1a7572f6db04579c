#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include "remote_client/startup/Reference_Records.h"

class AppContext;
class QModelIndex;
class QPushButton;
class QTableView;

namespace budgets {
class Budget_List_Model;
}

// What sets one kind of budget list apart from the other.
struct Budget_List_Info {
    QString objectName;  // also the Source of its exception entries
    QString title;       // caption after "Kalvo Remote:  ", and the heading
    int kind = 0;        // Budget_ID of its rows
    // Placement files; the last one also keeps the column widths.
    QStringList placementFiles;
    // PIN lists: the masked Dummy_Number column and no "Modify Budgets" at
    // levels 0 and 1, the real number and double-click at 5 and 9.
    bool levelRules = false;
};

// The list of one kind of budget rows, ordered by number: "Modify Budgets"
// (or a double-click) reads the selected row afresh and opens its
// assignment window, then reloads. A failing list is logged and left empty.
class TBudget_List : public QDialog {
    Q_OBJECT
public:
    TBudget_List(AppContext& context, Budget_List_Info info, QWidget* parent);
    ~TBudget_List() override;

    QTableView* grid() const { return cxGrid_Budgets; }
    // Grid columns, for the level rules and the tests.
    static constexpr int Number_Column = 0;
    static constexpr int Dummy_Column = 1;  // PIN lists only
    // The budget kind of the rows (Budget_ID), and whether the password level
    // now held lets "Modify Budgets" change them.
    int kind() const { return info_.kind; }
    bool Modify_Allowed() const;

public slots:
    void FormShow();
    void cmdModifyClick();
    void cmdCloseClick();
    void cxGrid_BudgetsDblClick(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;
    // Opens the kind's assignment window on `current` (the row as read now)
    // and keeps the current budget record of the main window.
    virtual void Run_Assignment(const PinBudget_Record& current, const QString& budgetId,
                                const QString& number, const QString& name) = 0;

    AppContext& context_;

private:
    void Populate_Budget_List_SQL();
    void Apply_Level();

    const Budget_List_Info info_;
    budgets::Budget_List_Model* model_ = nullptr;
    QTableView* cxGrid_Budgets = nullptr;
    QPushButton* cmdModify = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;
};
