#pragma once

#include "remote_client/budgets/Budget_Assign.h"

// An extension's budget amount and reset rule.
class TfrmAssignBudget : public TBudget_Assign {
    Q_OBJECT
public:
    TfrmAssignBudget(AppContext& context, const ExtBudget_Record& current, const QString& budgetId,
                     const QString& number, const QString& name, QWidget* parent = nullptr);
};
