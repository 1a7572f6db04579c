#pragma once

#include "remote_client/budgets/Budget_List.h"

// The PIN-number budgets (Budget_ID 1), from the ribbon's "Pin Numbers
// Budgets": the extension list with the numbers masked below level 5.
class TfrmAccBudgets : public TBudget_List {
    Q_OBJECT
public:
    explicit TfrmAccBudgets(AppContext& context, QWidget* parent = nullptr);

protected:
    void Run_Assignment(const PinBudget_Record& current, const QString& budgetId,
                        const QString& number, const QString& name) override;
};
