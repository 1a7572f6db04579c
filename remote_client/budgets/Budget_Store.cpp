/*
 * Lists the budget rows of one kind, reads a single row into a record, and writes an edited row
 * back, all as SQL over the caller's session. Values travel as numbered parameters, and only fixed
 * column fragments are joined into the statement text. A single row is matched by key and kind
 * together, and a missing one comes back as an empty optional, not as an error. Nothing is kept
 * between calls.
 */
#include "remote_client/budgets/Budget_Store.h"

#include "platform/db/session.h"

namespace budgets {

db::Result Select_Budget_List(db::Session& session, int kind) {
    // Extra columns go at the end, so the positions of the shared ones are the same for both
    // kinds. In the statement below, coalesce keeps a missing first or last name from turning the
    // joined Name into NULL.
    const QString pinColumns =
        kind == PinNumber_Kind ? QStringLiteral(", COS_Open, COS_Close, Dummy_Number") : QString();
    return session.exec(
        QStringLiteral("SELECT BudgetID, FirstName, LastName, "
                       "coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS Name, "
                       "Number, Budget, Used, Balance, LastDateTime, ResetID, ResetType") +
            pinColumns +
            QStringLiteral(" FROM Budgets WHERE Budget_ID = $1::integer ORDER BY Number ASC"),
        {kind});
}

std::optional<PinBudget_Record> Read_Budget_Row(db::Session& session, int kind,
                                                const QString& budgetId) {
    const db::Result r = session.exec(
        QStringLiteral("SELECT BudgetID, FirstName, LastName, Number, Budget, Used, Balance, "
                       "LastDateTime, ResetID, ResetType, ResetHow, ResetWhen, ResetTime, "
                       "COS_Open, COS_Close FROM Budgets "
                       "WHERE BudgetID = $1 AND Budget_ID = $2::integer"),
        {budgetId, kind});
    if (r.empty()) return std::nullopt;
    // Starts from a cleared record, so the COS fields of an extension row keep their cleared
    // values although the statement selects those columns for both kinds.
    PinBudget_Record b = Clear_PinBudget_Record();
    b.BudgetID = r.text(0, QStringLiteral("BudgetID"));
    b.Name = r.text(0, QStringLiteral("FirstName")) + QLatin1Char(' ') +
             r.text(0, QStringLiteral("LastName"));
    b.Number = r.text(0, QStringLiteral("Number"));
    b.Budget = db::Money::fromText(r.text(0, QStringLiteral("Budget")));
    b.Used = db::Money::fromText(r.text(0, QStringLiteral("Used")));
    b.Balance = db::Money::fromText(r.text(0, QStringLiteral("Balance")));
    b.LastDateTime = r.toDateTime(0, QStringLiteral("LastDateTime"));
    b.ResetID = r.toInt(0, QStringLiteral("ResetID"));
    b.ResetType = r.text(0, QStringLiteral("ResetType"));
    b.ResetHow = r.toInt(0, QStringLiteral("ResetHow"));
    b.ResetWhen = r.toInt(0, QStringLiteral("ResetWhen"));
    b.ResetTime = r.toInt(0, QStringLiteral("ResetTime"));
    if (kind == PinNumber_Kind) {
        b.COS_Open = r.toInt(0, QStringLiteral("COS_Open"), 1);
        b.COS_Close = r.toInt(0, QStringLiteral("COS_Close"), 1);
    }
    return b;
}

std::optional<PinBudget_Record> Save_Budget_Row(db::Session& session, int kind,
                                                const PinBudget_Record& b,
                                                const Amount_Change& change, bool withCos,
                                                const QDateTime& now) {
    // The order here is the numbering in the statement: BudgetID is $1, LastDateTime is $10.
    // Without a new budget $4 is sent as null, which coalesce turns into "keep Budget".
    db::Params params{
        b.BudgetID,     kind,
        change.cleared, change.budget ? QVariant(change.budget->toText()) : QVariant(),
        b.ResetID,      b.ResetType,
        b.ResetHow,     b.ResetWhen,
        b.ResetTime,    now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    QString cos;
    // The fragment and its two values must be added together, because $11 and $12 exist only then.
    // With Budget 100, Used 30 and Balance 70, assigning 150 stores 150, 30, 120; clearing alone
    // stores 100, 0, 100; both together store 150, 0, 150.
    if (withCos) {
        cos = QStringLiteral(", COS_Open = $11::integer, COS_Close = $12::integer");
        params << b.COS_Open << b.COS_Close;
    }
    // The right-hand sides read the row as the update finds it, locked.
    const db::Result r = session.exec(
        QStringLiteral(
            "UPDATE Budgets SET Budget = coalesce($4::numeric, Budget), "
            "Used = CASE WHEN $3::boolean THEN 0 ELSE Used END, "
            "Balance = CASE WHEN $3::boolean THEN coalesce($4::numeric, Budget) "
            "WHEN $4::numeric IS NOT NULL THEN $4::numeric - Used ELSE Balance END, "
            "ResetID = $5::integer, ResetType = $6, ResetHow = $7::integer, "
            "ResetWhen = $8::integer, ResetTime = $9::integer, LastDateTime = $10::timestamp") +
            cos +
            QStringLiteral(" WHERE BudgetID = $1 AND Budget_ID = $2::integer "
                           "RETURNING Budget, Used, Balance"),
        params);
    if (r.empty()) return std::nullopt;
    // Only the three amounts come from RETURNING, read by position. Everything else, LastDateTime
    // included, is what the caller passed in.
    PinBudget_Record stored = b;
    stored.Budget = db::Money::fromText(r.text(0, 0));
    stored.Used = db::Money::fromText(r.text(0, 1));
    stored.Balance = db::Money::fromText(r.text(0, 2));
    return stored;
}

}  // namespace budgets
