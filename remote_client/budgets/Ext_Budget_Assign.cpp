/*
 * Sets up the shared budget assignment window for extension rows, passing its texts, its row kind
 * and the current record to TBudget_Assign.
 */
#include "remote_client/budgets/Ext_Budget_Assign.h"

#include "remote_client/budgets/Budget_Store.h"

namespace {

Budget_Assign_Info Info() {
    Budget_Assign_Info i;
    i.objectName = QStringLiteral("frmAssignBudget");
    i.title = QStringLiteral("Assign Extension Budgets");
    i.heading = QStringLiteral("Edit Extension Budgets");
    i.detailLabel = QStringLiteral("Extension Details:");
    i.itemName = QStringLiteral("Extension");
    i.kind = budgets::Extension_Kind;
    return i;
}

PinBudget_Record Widened(const ExtBudget_Record& r) {
    PinBudget_Record p = Clear_PinBudget_Record();
    // Copies the extension part and leaves the rest cleared. The cast must be to a reference: a
    // cast to a value would assign to a temporary copy and leave p cleared.
    static_cast<ExtBudget_Record&>(p) = r;
    return p;
}

}  // namespace

TfrmAssignBudget::TfrmAssignBudget(AppContext& context, const ExtBudget_Record& current,
                                   const QString& budgetId, const QString& number,
                                   const QString& name, QWidget* parent)
    : TBudget_Assign(context, Info(), Widened(current), budgetId, number, name, parent) {}
