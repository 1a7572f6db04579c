#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/db/session.h"

// The date-range choices of every dashboard selector, by index: "Today" to
// "This-Year-to-date". The call-centre selector lists these first and adds
// its own after them.
const QStringList& Dashboard_Range_Names();

// The name of a range choice; empty for an index outside the list.
QString Dashboard_Range_Name(int index);

// A date-range condition: `condition` keeps CallDateTime bare, so the
// CallDateTime index serves it, and names its two limits as parameters
// $first and $first+1 ("yyyy-mm-dd 00:00:00" and "yyyy-mm-dd 23:59:59",
// both ends included). An index outside the choices gives an empty
// condition and no parameters.
struct Range_Where {
    QDate firstDay;
    QDate lastDay;
    QString condition;   // "CallDateTime BETWEEN $1::timestamp AND $2::timestamp"
    db::Params params;   // the two limits as text
    int firstParam = 1;  // the number of the first limit's parameter

    bool empty() const { return condition.isEmpty(); }
    // " WHERE <condition>" or nothing.
    QString whereClause() const {
        return empty() ? QString() : QStringLiteral(" WHERE ") + condition;
    }
    // " AND <condition>" or nothing, for a statement with a condition of its own.
    QString andClause() const { return empty() ? QString() : QStringLiteral(" AND ") + condition; }
    // The two limits' parameters ("$1", "$2"), or empty texts for no range.
    QString fromParam() const {
        return empty() ? QString() : QStringLiteral("$%1").arg(firstParam);
    }
    QString toParam() const {
        return empty() ? QString() : QStringLiteral("$%1").arg(firstParam + 1);
    }
};

// The one date-range rule of the dashboards. Weeks run Sunday to Saturday.
Range_Where Build_Range_Where(int index, const QDate& today, int firstParam = 1);
