#pragma once

#include <QString>
#include <optional>

// Which highlight test a column's cells go through.
enum class Live_Highlight { None, Cost, Duration, Ring };

// The live grids highlight from the call record's display texts, never from
// the numeric columns, so what is coloured is exactly what is shown.

// A currency amount as the platform's StrToCurr reads it: optional sign,
// digits, optional "." and decimals, kept to four decimals (ten-thousandths).
// Empty with `error` set to the conversion's message when it cannot be read.
std::optional<qint64> Str_To_Curr(const QString& text, QString* error = nullptr);

// One cost display text taken apart.
struct Cost_Reading {
    // False when the text is empty or does not begin with a character from
    // "A" to "[" (where the currency symbol stands): never highlighted.
    bool candidate = false;
    QString converted;             // what is left for the conversion
    std::optional<qint64> amount;  // ten-thousandths, when it could be read
    QString error;                 // the conversion's message otherwise
};

// Strips as many leading characters as `currencySymbol` has, turns the first
// "," into "." and trims spaces before converting.
Cost_Reading Read_Cost_Text(const QString& text, const QString& currencySymbol);

// True when the reading's amount is greater than `limit` (equal is not).
bool Cost_Above(const Cost_Reading& reading, double limit);

// Seconds of a duration text: 4 characters m:ss, 5 mm:ss, 7 h:mm:ss,
// 8 hh:mm:ss. Any other length, or parts that are not digits, count as 0.
int Duration_Seconds(const QString& text);

// Seconds of a ring-time text: only the 4-character m:ss and 5-character
// mm:ss layouts; anything else counts as 0.
int Ring_Seconds(const QString& text);
