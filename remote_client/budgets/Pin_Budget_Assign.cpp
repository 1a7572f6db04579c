/*
 * Sets up the shared budget assignment window for PIN rows; the record already has the type
 * TBudget_Assign takes, so it is passed straight on.
 */
#include "remote_client/budgets/Pin_Budget_Assign.h"

#include "remote_client/budgets/Budget_Store.h"

namespace {

Budget_Assign_Info Info() {
    Budget_Assign_Info i;
    i.objectName = QStringLiteral("frmAssignBudgetPin");
    i.title = QStringLiteral("Assign PinNumber Budgets");
    i.heading = QStringLiteral("Assign Pin Number Budgets");
    i.detailLabel = QStringLiteral("Pin Number Details:");
    i.itemName = QStringLiteral("Pin Number");
    i.kind = budgets::PinNumber_Kind;
    // Marks that the row's COS values go through the save; the extension window leaves this unset.
    i.carriesCos = true;
    return i;
}

}  // namespace

TfrmAssignBudgetPin::TfrmAssignBudgetPin(AppContext& context, const PinBudget_Record& current,
                                         const QString& budgetId, const QString& number,
                                         const QString& name, QWidget* parent)
    : TBudget_Assign(context, Info(), current, budgetId, number, name, parent) {}
