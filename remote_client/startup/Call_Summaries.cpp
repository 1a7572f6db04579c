/*
 * Writes SELECT text that takes call totals from summary tables and adds the part days at the ends
 * of a time range from the calls themselves. For each summary, a table maps the key and value
 * columns to the expressions that give them from raw calls; Summary_Rows checks the requested
 * names against it and builds both halves of a UNION ALL. The same key can come back from both
 * halves, so the caller has to add the rows up again, which is what Summary_Count is for. No
 * statement is run here.
 */
#include "remote_client/startup/Call_Summaries.h"

#include <QHash>
#include <stdexcept>

namespace {

const QString Out = QStringLiteral("CallType IN ('O', 'OT')");

struct Summary_Table {
    QString name;
    // Key column -> the expression over a call that gives it.
    QHash<QString, QString> keys;
    // Value column -> its aggregate over calls.
    QHash<QString, QString> values;
};

// For keys named alike in the summary and in the calls: the expression is the name itself.
QHash<QString, QString> Plain_Keys(const QStringList& names) {
    QHash<QString, QString> keys;
    for (const QString& n : names) keys.insert(n, n);
    return keys;
}

const Summary_Table& Table(Call_Summary summary) {
    // SUM over no rows is NULL where COUNT gives 0, so the filtered sum needs COALESCE for a group
    // without a matching call.
    static const QHash<QString, QString> counts = {
        {QStringLiteral("Calls"), QStringLiteral("COUNT(*)")},
        {QStringLiteral("OutBound"), QStringLiteral("COUNT(*) FILTER (WHERE %1)").arg(Out)},
        {QStringLiteral("InBound"),
         QStringLiteral("COUNT(*) FILTER (WHERE CallType IN ('I', 'IT'))")},
        {QStringLiteral("Unanswered"), QStringLiteral("COUNT(*) FILTER (WHERE CallType = 'U')")},
        {QStringLiteral("Duration"), QStringLiteral("SUM(Duration)")},
        {QStringLiteral("Out_Duration"),
         QStringLiteral("COALESCE(SUM(Duration) FILTER (WHERE %1), 0)").arg(Out)},
        {QStringLiteral("CallCost"), QStringLiteral("SUM(CallCost)")},
        {QStringLiteral("CallCost_VAT"), QStringLiteral("SUM(CallCost_VAT)")},
    };
    static const Summary_Table tables[] = {
        {QStringLiteral("CallSummary_Extension"),
         Plain_Keys({QStringLiteral("Extension"), QStringLiteral("ExtensionName"),
                     QStringLiteral("DepartmentID"), QStringLiteral("Department_Name")}),
         counts},
        {QStringLiteral("CallSummary_Trunk"),
         Plain_Keys({QStringLiteral("TrunkNumber"), QStringLiteral("TrunkName")}),
         [] {
             // Works on a copy, as the other summaries share counts. A column removed here is
             // refused by Summary_Rows for this summary.
             QHash<QString, QString> v = counts;
             v.remove(QStringLiteral("Out_Duration"));
             for (const char* route :
                  {"Local", "National", "International", "Mobile", "Neotel", "VOIP"})
                 v.insert(QStringLiteral("Route_") + QLatin1String(route),
                          QStringLiteral("COUNT(*) FILTER (WHERE Carrier_Route = '%1')")
                              .arg(QLatin1String(route)));
             return v;
         }()},
        {QStringLiteral("CallSummary_Hour"),
         {{QStringLiteral("CallDate"), QStringLiteral("CallDate")},
          {QStringLiteral("Callhour"), QStringLiteral("EXTRACT(HOUR FROM CallDateTime)::integer")},
          {QStringLiteral("CallType"), QStringLiteral("CallType")},
          {QStringLiteral("TrunkNumber"), QStringLiteral("TrunkNumber")}},
         {{QStringLiteral("Calls"), QStringLiteral("COUNT(*)")},
          {QStringLiteral("Amount"), QStringLiteral("SUM(CallMarker)")}}},
        {QStringLiteral("CallSummary_Code"),
         Plain_Keys({QStringLiteral("PinCode"), QStringLiteral("PinName"),
                     QStringLiteral("AccountCode"), QStringLiteral("AccountName")}),
         [] {
             QHash<QString, QString> v = counts;
             v.remove(QStringLiteral("InBound"));
             v.remove(QStringLiteral("Unanswered"));
             return v;
         }()},
    };
    // The enum value is the index, unchecked: the entries above must stay in the order of
    // Call_Summary.
    return tables[static_cast<int>(summary)];
}

}  // namespace

// The limits are SQL expressions, since ::timestamp is appended to them. The condition is empty or
// starts with a blank and AND, and may name only columns that the summary and TelephoneCalls both
// have, because it goes into both halves.
QString Summary_Rows(Call_Summary summary, const QStringList& keys, const QStringList& values,
                     const QString& from, const QString& to, const QString& condition) {
    const Summary_Table& t = Table(summary);
    QStringList plain, grouped, groupBy;
    for (const QString& k : keys) {
        const auto it = t.keys.constFind(k);
        if (it == t.keys.constEnd())
            throw std::invalid_argument("not a key of " + t.name.toStdString() + ": " +
                                        k.toStdString());
        plain << k;
        // Callhour becomes "EXTRACT(HOUR FROM CallDateTime)::integer AS Callhour" here but stays a
        // bare name in plain. Both lists grow in step, as UNION ALL matches columns by position.
        grouped << (*it == k ? k : *it + QStringLiteral(" AS ") + k);
        // Groups by position, which works because the keys come before the values in the select
        // list.
        groupBy << QString::number(groupBy.size() + 1);
    }
    for (const QString& v : values) {
        const auto it = t.values.constFind(v);
        if (it == t.values.constEnd())
            throw std::invalid_argument("not a value of " + t.name.toStdString() + ": " +
                                        v.toStdString());
        plain << v;
        grouped << *it + QStringLiteral(" AS ") + v;
    }
    const QString summaryPart =
        QStringLiteral("SELECT %1 FROM %2").arg(plain.join(QStringLiteral(", ")), t.name);
    // With either limit missing, the summary alone is read in full. No WHERE precedes the
    // condition then, so its leading AND is exchanged for one.
    if (from.isEmpty() || to.isEmpty()) {
        QString where = condition.trimmed();
        if (where.startsWith(QLatin1String("AND ")))
            where = QStringLiteral(" WHERE ") + where.mid(4);
        return summaryPart + where;
    }
    // The whole days run from the first midnight at or after `from` to the
    // last day whose 23:59:59 is at or before `to`; the calls before and
    // after them are read by their time (the two limits keep CallDateTime
    // bare, so its index serves each). A range inside one day has no whole
    // day, and both limits then cover it once.
    const QString f = from + QStringLiteral("::timestamp");
    const QString l = to + QStringLiteral("::timestamp");
    // From 10:00 on the 3rd, adding 23:59:59 lands on the 4th; from midnight on the 3rd it stays
    // on the 3rd. At the other end, 23:59:59 on the 6th gives the 7th, so the 6th counts as whole,
    // while 15:00 gives the 6th and the 5th is the last whole day.
    const QString firstDay =
        QStringLiteral("(%1 + interval '1 day' - interval '1 second')::date").arg(f);
    const QString afterLastDay = QStringLiteral("(%1 + interval '1 second')::date").arg(l);
    // For 10:00 to 15:00 on the 3rd the summary range runs from the 4th to the 2nd and is empty,
    // and both time ranges become 10:00 to 15:00; joined by OR they count a call once. The single
    // arg() call does not rescan inserted text, so a % in the condition survives.
    return summaryPart +
           QStringLiteral(
               " WHERE CallDate BETWEEN %1 AND %2 - 1%3 UNION ALL SELECT %4 FROM "
               "TelephoneCalls WHERE (CallDateTime BETWEEN %5 AND LEAST(%6, %1 - "
               "interval '1 second') OR CallDateTime BETWEEN GREATEST(%5, "
               "%2::timestamp) AND %6)%3%7")
               .arg(firstDay, afterLastDay, condition, grouped.join(QStringLiteral(", ")), f, l,
                    groupBy.isEmpty()
                        ? QString()
                        : QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", ")));
}

// Adds up the partial rows: 40 from the summary and 3 from the calls give 43, and no rows give 0.
QString Summary_Count(const QString& value, const QString& alias) {
    return QStringLiteral("COALESCE(SUM(%1), 0)::bigint AS %2").arg(value, alias);
}
