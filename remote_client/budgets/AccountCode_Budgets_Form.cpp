/*
 * Configures the shared budget list for PIN numbers and supplies its assignment step. Info() is
 * evaluated before the base class is built, so it is a free function that needs no object.
 */
#include "remote_client/budgets/AccountCode_Budgets_Form.h"

#include "remote_client/budgets/Budget_Store.h"
#include "remote_client/budgets/Pin_Budget_Assign.h"
#include "remote_client/startup/AppContext.h"

namespace {

Budget_List_Info Info() {
    Budget_List_Info i;
    i.objectName = QStringLiteral("frmAccBudgets");
    i.title = QStringLiteral("Pin Number Budgets");
    i.kind = budgets::PinNumber_Kind;
    i.placementFiles = {QStringLiteral("Screen_PinBudgets.ini")};
    i.levelRules = true;
    return i;
}

}  // namespace

TfrmAccBudgets::TfrmAccBudgets(AppContext& context, QWidget* parent)
    : TBudget_List(context, Info(), parent) {}

void TfrmAccBudgets::Run_Assignment(const PinBudget_Record& current, const QString& budgetId,
                                    const QString& number, const QString& name) {
    // The shared record is set first because the window is opened on it. After a cancel it still
    // holds the row as it was passed in.
    context_.Records.PinBudget = current;
    TfrmAssignBudgetPin window(context_, context_.Records.PinBudget, budgetId, number, name, this);
    if (context_.Show_Modal(window) == QDialog::Accepted)
        context_.Records.PinBudget = window.record();
}
