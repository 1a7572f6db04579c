#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/db/result.h"
#include "remote_client/startup/Reference_Records.h"

namespace db {
class Session;
}

// The statements of the budget windows over Budgets. Every one names the
// kind of row (Budget_ID 0 extension, 1 PIN number) beside its key, so an
// extension budget and a PIN budget never reach each other's rows. Failures
// throw db::Error with the server's message; the windows catch them.
namespace budgets {

constexpr int Extension_Kind = 0;
constexpr int PinNumber_Kind = 1;

// The list of one kind, ordered by Number: BudgetID, FirstName, LastName,
// Name, Number, Budget, Used, Balance, LastDateTime, ResetID, ResetType, and
// for PIN rows COS_Open, COS_Close, Dummy_Number.
db::Result Select_Budget_List(db::Session& session, int kind);

// The row of this kind and key (name = first + " " + last); none when there
// is no such row. COS values come only from PIN rows.
std::optional<PinBudget_Record> Read_Budget_Row(db::Session& session, int kind,
                                                const QString& budgetId);

// What the assignment window did to the amounts: a new budget amount
// ("Assign"), the used amount cleared ("Clear"), or neither.
struct Amount_Change {
    std::optional<db::Money> budget{};
    bool cleared = false;
};

// Writes the reset rule of `record`, LastDateTime := `now`, and the COS
// values when `withCos`, into the row of this kind and key; and the amounts
// as a change of the row as it is at that moment, not as it was read: a new
// budget replaces Budget, a clear sets Used to 0, and Balance is worked out
// from the row's own columns (the budget after a clear, the new budget less
// Used after an assign, unchanged otherwise). One statement, so what the
// server charged meanwhile stays charged. Returns `record` with the amounts
// as stored; none when there is no such row (nothing was written).
std::optional<PinBudget_Record> Save_Budget_Row(db::Session& session, int kind,
                                                const PinBudget_Record& record,
                                                const Amount_Change& change, bool withCos,
                                                const QDateTime& now);

}  // namespace budgets
