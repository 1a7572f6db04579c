#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace db {
class Session;
}

// How one carrier writes its call detail file: a row of Bill_Formats.
// Column names are the header names of the file; an empty optional column
// (Date_Column, Trunk_Column, Rate_Column) is not in the file.
struct Bill_Format {
    QString name;
    QChar delimiter = QLatin1Char(',');
    QString timeColumn;  // the date and time, or the time alone with dateColumn
    QString dateColumn;
    QString numberColumn;
    QString durationColumn;
    QString amountColumn;
    QString trunkColumn;
    QString rateColumn;
    QString dateStyle = QStringLiteral("YMD");          // YMD, DMY, MDY
    QString durationStyle = QStringLiteral("seconds");  // seconds, hms
    QChar decimalMark = QLatin1Char('.');
    QString timeZone = QStringLiteral("UTC");  // IANA name
};

// The format of that name, or nullopt when there is none. Throws db::Error.
std::optional<Bill_Format> Read_Bill_Format(db::Session& session, const QString& name);
