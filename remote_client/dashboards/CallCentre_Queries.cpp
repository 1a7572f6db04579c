/*
 * Builds the SQL statements and date ranges behind the call-centre page and turns results into
 * figures and cell texts. A range supplies a condition and its parameters, the count statements
 * number their own parameter after those, and the readers turn the result rows into figures for
 * formatting or summing. Most functions work from their arguments alone; Count_Member is the one
 * that runs its statement itself. The column names in the SQL and those the readers ask for must
 * stay the same, because a column that is not found counts as zero.
 */
#include "remote_client/dashboards/CallCentre_Queries.h"

#include <cmath>

#include "platform/db/result.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

// Shared by the single and the grouped count, so both return the columns Read_Member_Figures looks
// for. The duration is summed over every matching row, whatever its CallType.
const QString Counts = QStringLiteral(
    "SUM(CASE WHEN CallType IN ('O', 'OT') THEN 1 ELSE 0 END) AS OutBound, "
    "SUM(CASE WHEN CallType IN ('I', 'IT') THEN 1 ELSE 0 END) AS InBound, "
    "SUM(CASE WHEN CallType = 'U' THEN 1 ELSE 0 END) AS UnAnswered, "
    "SUM(Duration) AS ExtDuration");

// Anything that cannot be read as a whole number gives 0: a missing column or row, a null, or text
// such as "12.5". The null case matters because SUM over no rows is null, not 0.
qint64 number(const db::Result& r, int row, const char* column) {
    const int c = r.column(QString::fromLatin1(column));
    if (c < 0 || row >= r.rows() || r.isNull(row, c)) return 0;
    bool ok = false;
    const qint64 v = r.text(row, c).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

}  // namespace

// The order is a contract with Centre_Range_Where, which receives the selector's index: Last-Month
// must stand at 8, Last-Year at 9 and Custom at Centre_Custom_Range.
const QStringList& Centre_Range_Names() {
    static const QStringList names =
        Dashboard_Range_Names() + QStringList{QStringLiteral("Last-Month"),
                                              QStringLiteral("Last-Year"),
                                              QStringLiteral("Custom")};
    return names;
}

// Indexes 0 to 7 are left to Build_Range_Where and the rest are worked out here. An unknown index,
// such as the -1 of a selector without a choice, or a refused custom range returns before a
// condition is set.
Range_Where Centre_Range_Where(int index, const QDate& today, const QDateTime& from,
                               const QDateTime& to, int firstParam) {
    if (index >= 0 && index <= 7) return Build_Range_Where(index, today, firstParam);
    Range_Where r;
    QString first, last;
    switch (index) {
        case 8: {
            // Going through the first of this month avoids month lengths and the turn of the year.
            // On 15 March of a leap year it gives 1 to 29 February; in January it gives the whole
            // of December of the year before.
            const QDate thisMonth(today.year(), today.month(), 1);
            r.firstDay = thisMonth.addMonths(-1);
            r.lastDay = thisMonth.addDays(-1);
            break;
        }
        case 9:
            r.firstDay = QDate(today.year() - 1, 1, 1);
            r.lastDay = QDate(today.year() - 1, 12, 31);
            break;
        case Centre_Custom_Range:
            if (!Custom_Range_Refusal(from, to).isEmpty()) return r;
            r.firstDay = from.date();
            r.lastDay = to.date();
            first = from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            last = to.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        default:
            return r;
    }
    // Ranges of whole days have no limits yet and are widened to run from midnight to the last
    // second; a custom range has set its own above and keeps its times of day.
    if (first.isEmpty()) {
        first = r.firstDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        last = r.lastDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
    }
    r.firstParam = firstParam;
    // BETWEEN includes both limits. With firstParam 1 they become $1 and $2, in the order of
    // params.
    r.condition = QStringLiteral("CallDateTime BETWEEN $%1::timestamp AND $%2::timestamp")
                      .arg(firstParam)
                      .arg(firstParam + 1);
    r.params = {first, last};
    return r;
}

// An empty answer means the range is accepted. Equal From and To values pass, as BETWEEN then
// still matches that moment.
QString Custom_Range_Refusal(const QDateTime& from, const QDateTime& to) {
    if (!from.isValid() || !to.isValid())
        return QStringLiteral("Please choose the From and To dates of the custom range.");
    if (from > to)
        return QStringLiteral(
            "The From date is after the To date: please choose a From date on or before the To "
            "date.");
    return {};
}

// Together with the To default this spans the month so far, so From is before To even on the first
// of the month and the defaults are not refused.
QDateTime Custom_Range_Default_From(const QDate& today) {
    return QDateTime(QDate(today.year(), today.month(), 1), QTime(0, 0, 0));
}

QDateTime Custom_Range_Default_To(const QDate& today) {
    return QDateTime(today, QTime(23, 59, 59));
}

// The range's limits come first ($1, $2, as the range names them), the
// member's number or the members' numbers after them.
Dashboard_Statement Count_Member_Statement(const QString& number, const Range_Where& range) {
    Dashboard_Statement s;
    s.sql = QStringLiteral("SELECT ") + Counts + QStringLiteral(" FROM TelephoneCalls WHERE ") +
            (range.empty() ? QString() : range.condition + QStringLiteral(" AND ")) +
            QStringLiteral("Extension = $%1").arg(range.params.size() + 1);
    s.params = range.params + db::Params{number};
    return s;
}

Member_Figures Read_Member_Figures(const db::Result& result, int row) {
    Member_Figures f;
    f.Outbound = number(result, row, "OutBound");
    f.Inbound = number(result, row, "InBound");
    f.UnAnswered = number(result, row, "UnAnswered");
    f.TalkSeconds = number(result, row, "ExtDuration");
    return f;
}

Member_Figures Count_Member(db::Session& session, const QString& number, const Range_Where& range) {
    const Dashboard_Statement s = Count_Member_Statement(number, range);
    return Read_Member_Figures(session.exec(s.sql, s.params));
}

// The whole list travels as one array parameter, so the SQL is the same for any number of members.
// An empty range would count calls of all dates; Recount_Tab stops before that. Extensions without
// calls produce no group and are absent from the result.
Dashboard_Statement Centre_Count_Statement(const QStringList& numbers, const Range_Where& range) {
    Dashboard_Statement s;
    s.sql = QStringLiteral("SELECT Extension, ") + Counts +
            QStringLiteral(" FROM TelephoneCalls WHERE ") +
            (range.empty() ? QString() : range.condition + QStringLiteral(" AND ")) +
            QStringLiteral("Extension = ANY($%1::text[]) GROUP BY Extension")
                .arg(range.params.size() + 1);
    s.params = range.params + db::Params{QVariant(numbers)};
    return s;
}

// Keyed by extension, so the order of the rows does not matter. Without an Extension column the
// result is an empty hash.
QHash<QString, Member_Figures> Read_Centre_Figures(const db::Result& result) {
    QHash<QString, Member_Figures> figures;
    const int ext = result.column(QStringLiteral("Extension"));
    if (ext < 0) return figures;
    for (int row = 0; row < result.rows(); ++row)
        figures.insert(result.text(row, ext), Read_Member_Figures(result, row));
    return figures;
}

// Rounds to two decimals and trims: 87.5 goes from "87.50" to "87.5", 100 from "100.00" to "100",
// and 0.5 to ".5". The decimal point stops the loop before it can eat the zeros of 100. Zero
// becomes an empty text.
QString Format_Service_Level(double level) {
    QString text = QString::number(std::round(level * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    if (text.startsWith(QStringLiteral("0."))) text.remove(0, 1);
    if (text == QStringLiteral("0")) text.clear();
    return text;
}

// Gives the six texts in the order of columns 3 to 8. With a total of 8 and 1 unanswered the level
// is 7 / 8 * 100, shown as "87.5". A total of 0 skips both divisions, and a level that formats to
// nothing is shown as "0".
QStringList Member_Figure_Texts(const Member_Figures& f) {
    const qint64 total = f.total();
    QString level = QStringLiteral("0");
    if (total > 0) {
        const QString shown =
            Format_Service_Level(double(total - f.UnAnswered) / double(total) * 100.0);
        if (!shown.isEmpty()) level = shown;
    }
    return {QString::number(f.Inbound),
            QString::number(f.UnAnswered),
            QString::number(f.Outbound),
            Format_Duration(f.TalkSeconds, 0),
            total > 0 ? Format_Duration(f.TalkSeconds / total, 0) : QStringLiteral("00:00:00"),
            level};
}

// One en dash for each text Member_Figure_Texts would give; the two counts must stay equal for the
// table row to be complete.
QStringList Failed_Figure_Texts() {
    return QStringList(6, QString(QChar(0x2013)));
}

// Missed calls are part of the total: 3 incoming, 2 outgoing and 1 missed make 6.
Centre_Totals Sum_Centre_Page(const QList<MyCallCenterMember_Record>& members) {
    Centre_Totals t;
    for (const MyCallCenterMember_Record& m : members) {
        t.incoming += m.Inbound;
        t.outgoing += m.Outbound;
        t.missed += m.UnAnswered;
    }
    t.total = t.incoming + t.outgoing + t.missed;
    return t;
}

// Returns the first match, or -1 if there is none; a number listed twice is found at its earlier
// place.
int Find_Centre_Member(const QList<MyCallCenterMember_Record>& members, const QString& number) {
    for (int i = 0; i < members.size(); ++i)
        if (members[i].Number == number) return i;
    return -1;
}

// Takes out one entry at most, in step with the server statement that deletes one row, so a second
// entry with the same number stays.
bool Remove_Centre_Member(QList<MyCallCenterMember_Record>& members, const QString& number) {
    const int i = Find_Centre_Member(members, number);
    if (i < 0) return false;
    members.removeAt(i);
    return true;
}

// Load_Tab reads these columns by position, so their order must not change. The ID as second sort
// key gives rows with equal numbers a fixed order.
Dashboard_Statement Centre_Members_Statement(int tab, const QString& workstation) {
    return {QStringLiteral(
                "SELECT ExtensionID, FirstName, LastName, Number FROM MyCalls_CallCenter "
                "WHERE PageNumber = $1 AND UserBcc = $2 ORDER BY Number, MyCalls_CallCenterID"),
            {tab, workstation}};
}

// A plain DELETE would take every row with that number, so the inner SELECT picks one ID, using
// the order in which the members are loaded. RETURNING gives a row when something was deleted and
// none otherwise, which cmdRemoveClick tests.
Dashboard_Statement Remove_Centre_Member_Statement(int tab, const QString& workstation,
                                                   const QString& number) {
    return {QStringLiteral("DELETE FROM MyCalls_CallCenter WHERE MyCalls_CallCenterID = "
                           "(SELECT MyCalls_CallCenterID FROM MyCalls_CallCenter "
                           "WHERE PageNumber = $1 AND UserBcc = $2 AND Number = $3 "
                           "ORDER BY Number, MyCalls_CallCenterID LIMIT 1) "
                           "RETURNING Number"),
            {tab, workstation, number}};
}

// In SQL, joining with || gives null as soon as one part is null, so an extension lacking a first
// or last name has null in both joined columns.
Dashboard_Statement Centre_Extension_List_Statement() {
    return {QStringLiteral(
                "SELECT ExtensionID, FirstName || ' ' || LastName AS FIRSTLast_Name, Number, "
                "DepartmentName, FirstName || ' ' || LastName || ' - ' || Number AS "
                "FIRSTLastNumber FROM Extensions ORDER BY FIRSTLast_Name"),
            {}};
}

Dashboard_Statement Centre_Extension_Statement(const QString& extensionID) {
    return {
        QStringLiteral("SELECT FirstName, LastName, Number FROM Extensions WHERE ExtensionID = $1"),
        {extensionID}};
}

// The three stored counts start at 0 and Centre_Members_Statement does not read them; the figures
// on the page are counted from TelephoneCalls.
Dashboard_Statement Add_Centre_Member_Statement(const QString& workstation, int page,
                                                const MyCallCenterMember_Record& member) {
    return {
        QStringLiteral("INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, ExtensionID, "
                       "FirstName, LastName, Number, Inbound, OutBound, UnAnswered) "
                       "VALUES ($1, $2, $3, $4, $5, $6, 0, 0, 0)"),
        {workstation, page, member.ExtensionID, member.FirstName, member.LastName, member.Number}};
}
