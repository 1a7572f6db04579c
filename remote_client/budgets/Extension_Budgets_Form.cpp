/*
 * Sets up the budget list for extension rows and opens the assignment window for one of them,
 * passing the record through the shared context.
 */
#include "remote_client/budgets/Extension_Budgets_Form.h"

#include "remote_client/budgets/Budget_Store.h"
#include "remote_client/budgets/Ext_Budget_Assign.h"
#include "remote_client/startup/AppContext.h"

namespace {

Budget_List_Info Info() {
    Budget_List_Info i;
    i.objectName = QStringLiteral("frmExtBudgets");
    i.title = QStringLiteral("Extension Budgets");
    i.kind = budgets::Extension_Kind;
    i.placementFiles = {QStringLiteral("Screen_ExtensionBudgets.ini"),
                        QStringLiteral("Screen_Budgets.ini")};
    return i;
}

}  // namespace

TfrmExtBudgets::TfrmExtBudgets(AppContext& context, QWidget* parent)
    : TBudget_List(context, Info(), parent) {}

void TfrmExtBudgets::Run_Assignment(const PinBudget_Record& current, const QString& budgetId,
                                    const QString& number, const QString& name) {
    // The shared record is loaded before the window opens, since the window is built from it. A
    // cancelled window leaves it as loaded; an accepted one replaces it with the edited record.
    context_.Records.ExtBudget = current;
    TfrmAssignBudget window(context_, context_.Records.ExtBudget, budgetId, number, name, this);
    if (context_.Show_Modal(window) == QDialog::Accepted)
        context_.Records.ExtBudget = window.record();
}
