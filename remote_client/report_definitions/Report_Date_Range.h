#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The two texts that bound a report: "yyyy-MM-dd HH:mm", the first and the
// last minute of the range, both included.
struct Report_Date_Range {
    QString From;
    QString To;

    // The bounds as the report statements take them: From + ":00", To + ":59".
    QString From_Seconds() const { return From + QStringLiteral(":00"); }
    QString To_Seconds() const { return To + QStringLiteral(":59"); }
    // "Date Range Between <From> and <To>", the reports' DateTimeRange variable.
    QString Heading() const;

    bool operator==(const Report_Date_Range&) const = default;
};

// What choosing line `index` of the range list gives on `today`.
struct Range_Choice {
    QString Label;
    std::optional<Report_Date_Range> Range;  // none for "Custom"
    bool Calendars_Enabled = false;
};
Range_Choice Range_For_Choice(int index, const QDate& today);

// The lines of the range list.
const QStringList& Range_Names();
