/*
 * Registers a factory under each list's name, so a window is built only when its factory runs,
 * with the context and parent given to it at that moment.
 */
#include "remote_client/budgets/Budget_Windows.h"

#include "remote_client/budgets/AccountCode_Budgets_Form.h"
#include "remote_client/budgets/Extension_Budgets_Form.h"
#include "remote_client/startup/AppContext.h"

void Register_Budget_Windows(AppContext& context) {
    context.Windows.add(QStringLiteral("TfrmExtBudgets"),
                        [](AppContext& c, QWidget* p) { return new TfrmExtBudgets(c, p); });
    context.Windows.add(QStringLiteral("TfrmAccBudgets"),
                        [](AppContext& c, QWidget* p) { return new TfrmAccBudgets(c, p); });
}
