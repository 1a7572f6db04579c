#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/db/result.h"
#include "remote_client/startup/ReferenceRecords.h"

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

// Writes the amounts, the reset rule and LastDateTime := `now` into the row
// of this kind and key, and the COS values when `withCos`, in one statement.
// False when there is no such row (nothing was written).
bool Save_Budget_Row(db::Session& session, int kind, const PinBudget_Record& record, bool withCos,
                     const QDateTime& now);

}  // namespace budgets
