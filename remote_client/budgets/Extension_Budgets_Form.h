#pragma once

#include "remote_client/budgets/Budget_List.h"

// The extension budgets (Budget_ID 0), from the ribbon's "Extension Budgets".
class TfrmExtBudgets : public TBudget_List {
    Q_OBJECT
public:
    explicit TfrmExtBudgets(AppContext& context, QWidget* parent = nullptr);

protected:
    void Run_Assignment(const PinBudget_Record& current, const QString& budgetId,
                        const QString& number, const QString& name) override;
};
