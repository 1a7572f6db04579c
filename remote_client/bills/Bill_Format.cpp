/*
 * Loads one row of Bill_Formats by name and turns it into the settings the bill parser works from,
 * supplying a comma or a point where the row leaves a mark empty.
 */
#include "remote_client/bills/Bill_Format.h"

#include "platform/db/session.h"

namespace {
QChar First_Char(const QString& text, QChar otherwise) {
    return text.isEmpty() ? otherwise : text.front();
}
}  // namespace

std::optional<Bill_Format> Read_Bill_Format(db::Session& session, const QString& name) {
    // Fields are read below by position, so the SELECT list and the indexes 0 to 12 must change
    // together.
    const db::Result r = session.exec(
        QStringLiteral("SELECT Format_Name, Delimiter, Time_Column, Date_Column, Number_Column, "
                       "Duration_Column, Amount_Column, Trunk_Column, Rate_Column, Date_Style, "
                       "Duration_Style, Decimal_Mark, Time_Zone FROM Bill_Formats "
                       "WHERE Format_Name = $1"),
        {name});
    // An unknown name is an ordinary answer here; Read_Bill_File turns it into a refusal.
    if (r.rows() == 0) return std::nullopt;
    Bill_Format f;
    f.name = r.text(0, 0);
    f.delimiter = First_Char(r.text(0, 1), QLatin1Char(','));
    f.timeColumn = r.text(0, 2);
    f.dateColumn = r.text(0, 3);
    f.numberColumn = r.text(0, 4);
    f.durationColumn = r.text(0, 5);
    f.amountColumn = r.text(0, 6);
    f.trunkColumn = r.text(0, 7);
    f.rateColumn = r.text(0, 8);
    f.dateStyle = r.text(0, 9);
    f.durationStyle = r.text(0, 10);
    f.decimalMark = First_Char(r.text(0, 11), QLatin1Char('.'));
    f.timeZone = r.text(0, 12);
    return f;
}
