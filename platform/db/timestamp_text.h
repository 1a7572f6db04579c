#pragma once

#include <QDate>
#include <QDateTime>

namespace db {

// Date and timestamp values in the server's ISO text form, read without the
// general date parser: a long report reads one or two of them per row.
//
// timestampFromText reads "YYYY-MM-DD HH:MM:SS[.fraction][+zone]" as local
// time (any zone after a '+' is dropped, as the program always has), and
// dateFromText reads "YYYY-MM-DD". Both give exactly what
// QDateTime::fromString / QDate::fromString give for the same text; texts of
// any other shape (infinity, BC years, years past 9999, other date styles)
// go to those parsers. `length` is the text's length in bytes.
QDateTime timestampFromText(const char* text, int length);
// The same text's date and time of day as written, in a Qt::UTC QDateTime:
// no look-up in the workstation's zone (each costs a system call), and a
// time in the zone's spring-forward gap stays as the server holds it.
QDateTime wallClockFromText(const char* text, int length);
QDate dateFromText(const char* text, int length);

}  // namespace db
