#pragma once

class AppContext;

// Adds the extension and PIN budget lists ("TfrmExtBudgets",
// "TfrmAccBudgets") to the registry the ribbon opens them from.
void Register_Budget_Windows(AppContext& context);
