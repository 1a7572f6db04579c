#pragma once

#include "remote_client/budgets/Budget_Assign.h"

// A PIN number's budget amount and reset rule: the extension window over PIN
// rows, keeping the row's COS values through the save.
class TfrmAssignBudgetPin : public TBudget_Assign {
    Q_OBJECT
public:
    TfrmAssignBudgetPin(AppContext& context, const PinBudget_Record& current,
                        const QString& budgetId, const QString& number, const QString& name,
                        QWidget* parent = nullptr);
};
