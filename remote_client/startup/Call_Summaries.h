#pragma once

#include <QString>
#include <QStringList>

// The per-day summaries of TelephoneCalls that the server keeps (the
// CallSummary_* tables of server/schema.sql) and the one way to read them:
// the summary rows of the whole days of a range, and the calls themselves
// grouped the same way for a partial first or last day. The rows of one
// key may come from both halves, so a reader adds them up again by its own
// keys; the sums then equal those of the same grouping over the calls.

enum class Call_Summary {
    Extension,  // CallDate, Extension, ExtensionName, DepartmentID, Department_Name
    Trunk,      // CallDate, TrunkNumber, TrunkName
    Hour,       // CallDate, Callhour, CallType, TrunkNumber
    Code,       // CallDate, PinCode, PinName, AccountCode, AccountName
};

// A SELECT of `keys` and `values` (column names of the summary; values are
// counts and sums: Calls, OutBound, InBound, Unanswered, Duration,
// Out_Duration, CallCost, CallCost_VAT, Route_Local ... Route_VOIP,
// Amount) over the range `from` to `to`, both included: two statement
// parameters ("$1") holding "yyyy-MM-dd HH:mm:ss" texts. Empty `from`
// and `to`: every day, from the summary alone. `condition` (" AND ...")
// goes into both halves and may name only key columns. An unknown name
// throws std::invalid_argument: it is a programming error.
QString Summary_Rows(Call_Summary summary, const QStringList& keys, const QStringList& values,
                     const QString& from, const QString& to, const QString& condition = {});

// "COALESCE(SUM(<value>), 0)::bigint AS <alias>" for a count or a
// whole-second sum added up again over Summary_Rows, so it keeps the type
// (and the 0 of no rows) the same COUNT has over the calls.
QString Summary_Count(const QString& value, const QString& alias);
