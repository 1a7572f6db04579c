/*
 * Runs the list, read and save statements on the Budgets table, each limited to one kind of row. A
 * row is read by its key into a PinBudget_Record, and an edited record is written back under the
 * same key and kind. Both kinds share that record type, and the COS columns are handled apart from
 * the rest.
 */
#include "remote_client/budgets/Budget_Store.h"

#include "platform/db/session.h"

namespace budgets {

db::Result Select_Budget_List(db::Session& session, int kind) {
    const QString pinColumns =
        kind == PinNumber_Kind ? QStringLiteral(", COS_Open, COS_Close, Dummy_Number") : QString();
    // coalesce keeps Name from becoming null when one of its parts is, as || with a null gives
    // null in SQL.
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
    // Fields not filled below, such as the COS values of an extension row, keep what the cleared
    // record gives them.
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
    // The positions are taken as stored; Choice_From_Columns is what checks them against the
    // lists.
    b.ResetHow = r.toInt(0, QStringLiteral("ResetHow"));
    b.ResetWhen = r.toInt(0, QStringLiteral("ResetWhen"));
    b.ResetTime = r.toInt(0, QStringLiteral("ResetTime"));
    if (kind == PinNumber_Kind) {
        b.COS_Open = r.toInt(0, QStringLiteral("COS_Open"), 1);
        b.COS_Close = r.toInt(0, QStringLiteral("COS_Close"), 1);
    }
    return b;
}

bool Save_Budget_Row(db::Session& session, int kind, const PinBudget_Record& b, bool withCos,
                     const QDateTime& now) {
    // The order here is the numbering in the statement: BudgetID is $1, kind is $2, and so on up
    // to the time as $11. The COS values are appended as $12 and $13, so a new parameter must not
    // shift them.
    db::Params params{b.BudgetID,
                      kind,
                      b.Used.toText(),
                      b.Balance.toText(),
                      b.Budget.toText(),
                      b.ResetID,
                      b.ResetType,
                      b.ResetHow,
                      b.ResetWhen,
                      b.ResetTime,
                      now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    QString cos;
    if (withCos) {
        cos = QStringLiteral(", COS_Open = $12::integer, COS_Close = $13::integer");
        params << b.COS_Open << b.COS_Close;
    }
    const db::Result r = session.exec(
        QStringLiteral("UPDATE Budgets SET Used = $3::numeric, Balance = $4::numeric, "
                       "Budget = $5::numeric, ResetID = $6::integer, ResetType = $7, "
                       "ResetHow = $8::integer, ResetWhen = $9::integer, ResetTime = $10::integer, "
                       "LastDateTime = $11::timestamp") +
            cos + QStringLiteral(" WHERE BudgetID = $1 AND Budget_ID = $2::integer"),
        params);
    // An update that matches no row is not an SQL error, so the count is what tells the caller
    // that nothing was saved.
    return r.affectedRows() == 1;
}

}  // namespace budgets
