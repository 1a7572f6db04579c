#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include "platform/report/value.h"

namespace report {

// How values print when a template gives no formatter: the workstation's
// number format for money and grouped numbers, fixed day-first date texts.
// The currency symbol is the program's to give (the engine reads no
// settings of its own); empty prints money as a bare number.
struct Formatting {
    QLocale locale = QLocale::system();
    QString currencySymbol;
    QString dateFormat = QStringLiteral("dd/mm/yyyy");
    QString timeFormat = QStringLiteral("hh:nn:ss");
    QString dateTimeFormat = QStringLiteral("dd/mm/yyyy hh:nn:ss");
};

// Seconds as hours:minutes:seconds, each at least two digits, hours keeping
// all their digits; "00:00:00" for zero or less.
QString durationText(qint64 seconds);

// A value rounded to `decimals` places, half away from zero, as printed
// figures are read (2.675 gives 2.68 although it is stored a hair below).
double roundDecimals(double value, int decimals);

// Two decimals, rounded half away from zero, in the locale's number format,
// the currency symbol before the figure and the sign before both:
// "R1,235.50", "-R1,235.50".
QString moneyText(double amount, const QLocale& locale, const QString& currencySymbol = {});
// The same for an exact amount in hundredths, which needs no rounding.
QString moneyTextOfHundredths(qint64 hundredths, const QLocale& locale,
                              const QString& currencySymbol = {});

// The spreadsheet number format that shows money as moneyText() prints it:
// #,##0.00 without a symbol, "R"#,##0.00;-"R"#,##0.00 with R.
QString spreadsheetMoneyFormat(const QString& currencySymbol);

// A number with the given decimals (0 to kMaxDecimals) in the locale's number format.
constexpr int kMaxDecimals = 20;
QString numberText(double value, int decimals, const QLocale& locale);

// Date-time texts in the classic picture format: d dd ddd dddd, m mm mmm
// mmmm (minutes when right after an hour), yy yyyy, h hh, n nn, s ss, z zzz,
// am/pm and a/p (12-hour clock, case as written), text in quotes kept as
// is. Day and month names are English whatever the workstation's language,
// as the layouts print them.
QString formatDateTime(const QString& format, const QDateTime& value);

// An hour of the day as the busy-hour layout prints it: the number, a blank
// and "am" up to 12, "pm" above.
QString hourText(qint64 hour);

// A confidential code: shown only to levels 5 and 9, otherwise "*****".
QString maskedCode(const QString& code, const QString& level);

// `text` with its last `count` characters replaced by one `mask` each; a
// text not longer than that becomes `count` masks. Characters are counted as
// a reader counts them, never by UTF-16 unit: an emoji of two units or a
// letter with its combining accents is one character, hidden or shown whole.
// A count of 0 or less leaves the text as it is.
QString maskLastCharacters(const QString& text, int count, QChar mask);

// A value as a text object prints it without a formatter.
QString displayText(const Value& value, const Formatting& formatting);

}  // namespace report
