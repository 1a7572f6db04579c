/*
 * Turns a line of the range list into the first and last minute of a report. Range_For_Choice
 * works out the bounds from the day it is given and never reads the clock, so one call can't
 * straddle midnight. The positions in Range_Names are the indexes of its switch, so both must
 * change together.
 */
#include "remote_client/report_definitions/Report_Date_Range.h"

namespace {

QString at(const QDate& day, const char* time) {
    // The day format ends in a blank, which separates it from the time.
    return day.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
}

// 1 = Sunday ... 7 = Saturday.
int weekday(const QDate& day) {
    // Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7.
    return day.dayOfWeek() % 7 + 1;
}

}  // namespace

QString Report_Date_Range::Heading() const {
    return QStringLiteral("Date Range Between ") + From + QStringLiteral(" and ") + To;
}

const QStringList& Range_Names() {
    static const QStringList names = {
        QStringLiteral("Custom"),     QStringLiteral("All"),
        QStringLiteral("Today"),      QStringLiteral("Yesterday"),
        QStringLiteral("This-Week"),  QStringLiteral("This-Week-to-date"),
        QStringLiteral("This-Month"), QStringLiteral("This-month-to-date"),
        QStringLiteral("This-Year"),  QStringLiteral("This-Year-to-date"),
    };
    return names;
}

Range_Choice Range_For_Choice(int index, const QDate& today) {
    // On a Wednesday, weekday 4, this goes back 3 days and the next line goes 3 forward. On a
    // Sunday it stays put and Saturday is 6 days ahead.
    const QDate sunday = today.addDays(-(weekday(today) - 1));
    const QDate saturday = today.addDays(7 - weekday(today));
    const QDate firstOfMonth = today.addDays(-(today.day() - 1));
    // On the 10th of a month with 31 days this adds 21.
    const QDate lastOfMonth = today.addDays(today.daysInMonth() - today.day());
    const QDate firstOfYear = today.addDays(-(today.dayOfYear() - 1));
    const QDate lastOfYear = today.addDays(today.daysInYear() - today.dayOfYear());
    auto range = [](QString from, QString to) {
        return std::optional<Report_Date_Range>({from, to});
    };
    switch (index) {
        case 0:
            // The one choice that enables the calendars; it has no range because the user supplies
            // it.
            return {QStringLiteral("The date range you specify in the From and To fields"),
                    std::nullopt, true};
        case 1:
            // The start is a fixed day, not looked up from the oldest call.
            return {QStringLiteral("All Call Records"),
                    range(QStringLiteral("2009-01-01 00:00"), at(today, "23:59"))};
        case 2:
            return {QStringLiteral("Todays Call Records Only"),
                    range(at(today, "00:00"), at(today, "23:59"))};
        case 3: {
            const QDate y = today.addDays(-1);
            return {QStringLiteral("Yesterdays Call Records"),
                    range(at(y, "00:00"), at(y, "23:59"))};
        }
        case 4:
            return {QStringLiteral("Sunday through Saterday of the current week"),
                    range(at(sunday, "00:00"), at(saturday, "23:59"))};
        case 5:
            return {QStringLiteral("From Sunday of the current week through today"),
                    range(at(sunday, "00:00"), at(today, "23:59"))};
        case 6:
            return {QStringLiteral("From the first day through the last day of current month"),
                    range(at(firstOfMonth, "00:00"), at(lastOfMonth, "23:59"))};
        case 7:
            return {QStringLiteral("From the first day of the current month through today"),
                    range(at(firstOfMonth, "00:00"), at(today, "23:59"))};
        case 8:
            return {QStringLiteral("From the first day through the last day of current year"),
                    range(at(firstOfYear, "00:00"), at(lastOfYear, "23:59"))};
        case 9:
            return {QStringLiteral("From the first day of the current year through today"),
                    range(at(firstOfYear, "00:00"), at(today, "23:59"))};
        default:
            // An index outside the list gives an empty label, no range and disabled calendars.
            return {};
    }
}
