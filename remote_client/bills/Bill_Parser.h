#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "remote_client/bills/Bill_Format.h"

// A carrier's call detail file read in its format: CSV (RFC 4180: fields
// in double quotes may hold the delimiter, line breaks and doubled quotes)
// with a header line naming the columns, UTF-8 with or without a byte-order
// mark, lines ending in CRLF or LF. Blank lines are passed over.
//
// Lines are numbered as a text editor numbers them, the header being line 1;
// a record whose quoted field runs over several lines has the number of its
// first. A line that cannot be read is kept with its number and the reason,
// and the others are still read; a file that cannot be read as a whole
// (empty, not UTF-8, no header, a column of the format missing) has an error
// and no lines.

// What one file may hold: larger files and longer lines are refused before
// their content is looked at, so a stray binary file costs nothing.
namespace Bill_Limits {
inline constexpr qint64 File_Bytes = 128LL * 1024 * 1024;  // the whole file
inline constexpr int Line_Chars = 4096;                    // one record
inline constexpr int Fields = 64;                          // fields of a record
inline constexpr int Text_Chars = 64;                      // a number, trunk or rate
}  // namespace Bill_Limits

// One line of the bill. Kept small, for a bill may have a million: the
// time and the amount as numbers, a trunk or rate shared by the lines that
// have the same text.
struct Bill_Line {
    int lineNumber = 0;
    qint64 carrierDay = 0;  // the carrier's date, as a Julian day
    int carrierSecond = 0;  // and the second of that day, in the carrier's zone
    QString number;
    int duration = 0;   // seconds
    qint64 amount = 0;  // ten-thousandths
    QString trunk;      // empty: the bill's trunk
    QString rate;

    // "YYYY-MM-DD HH:MM:SS" and "-1234.5678", as the server takes them.
    QString carrierTime() const;
    QString amountText() const;
};

struct Bad_Line {
    int lineNumber = 0;
    QString reason;
};

struct Parsed_Bill {
    QString error;  // non-empty: the file as a whole is refused
    QList<Bill_Line> lines;
    QList<Bad_Line> bad;
};

Parsed_Bill Parse_Bill(const QByteArray& file, const Bill_Format& format);

// The single fields, for the format's styles; nullopt-like failures are a
// non-empty reason. Exposed for the tests of each field kind.
QString Parse_Bill_Time(const QString& date, const QString& time, const QString& dateStyle,
                        QString& out);
QString Parse_Bill_Duration(const QString& text, const QString& style, int& out);
QString Parse_Bill_Amount(const QString& text, QChar decimalMark, QString& out);
