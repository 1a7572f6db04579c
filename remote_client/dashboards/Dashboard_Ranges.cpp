/*
 * Turns a dashboard selector's index into a pair of dates and the SQL condition that limits
 * CallDateTime to them. The list of names and the switch in Build_Range_Where share one numbering,
 * 0 to 7, so a change of order in one must be made in the other. The caller passes in today's
 * date, so the result depends on the arguments alone.
 */
#include "remote_client/dashboards/Dashboard_Ranges.h"

const QStringList& Dashboard_Range_Names() {
    static const QStringList names = {
        QStringLiteral("Today"),      QStringLiteral("Yesterday"),
        QStringLiteral("This-Week"),  QStringLiteral("This-Week-to-date"),
        QStringLiteral("This-Month"), QStringLiteral("This-Month-to-date"),
        QStringLiteral("This-Year"),  QStringLiteral("This-Year-to-date")};
    return names;
}

QString Dashboard_Range_Name(int index) {
    const QStringList& names = Dashboard_Range_Names();
    return index >= 0 && index < names.size() ? names[index] : QString();
}

Range_Where Build_Range_Where(int index, const QDate& today, int firstParam) {
    Range_Where r;
    // Qt counts Monday 1 to Sunday 7; the week here starts on Sunday.
    const int weekday = today.dayOfWeek() % 7 + 1;  // 1 = Sunday ... 7 = Saturday
    const int day = today.day();
    const int yday = today.dayOfYear();
    switch (index) {
        case 0:
            r.firstDay = r.lastDay = today;
            break;
        case 1:
            r.firstDay = r.lastDay = today.addDays(-1);
            break;
        case 2:
            r.firstDay = today.addDays(-(weekday - 1));
            r.lastDay = today.addDays(7 - weekday);
            break;
        case 3:
            r.firstDay = today.addDays(-(weekday - 1));
            r.lastDay = today;
            break;
        case 4:
            r.firstDay = today.addDays(-(day - 1));
            r.lastDay = today.addDays(today.daysInMonth() - day);
            break;
        case 5:
            r.firstDay = today.addDays(-(day - 1));
            r.lastDay = today;
            break;
        case 6:
            r.firstDay = today.addDays(-(yday - 1));
            r.lastDay = today.addDays(today.daysInYear() - yday);
            break;
        case 7:
            r.firstDay = today.addDays(-(yday - 1));
            r.lastDay = today;
            break;
        default:
            // Leaves before the condition is set, so empty() holds and the clause helpers add
            // nothing.
            return r;
    }
    r.firstParam = firstParam;
    // With firstParam 3 the text names $3 and $4; params must keep the same order, first day
    // before last.
    r.condition = QStringLiteral("CallDateTime BETWEEN $%1::timestamp AND $%2::timestamp")
                      .arg(firstParam)
                      .arg(firstParam + 1);
    r.params = {r.firstDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
                r.lastDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")};
    return r;
}
