/*
 * Turns the display texts of a call record into whole numbers for the highlight tests. For a cost,
 * Read_Cost_Text() cuts off the currency symbol, Str_To_Curr() converts the rest to
 * ten-thousandths and Cost_Above() compares that with a limit. Times are read by character
 * position, which the length of the text decides. A cost that cannot be read has no amount; such a
 * time counts as 0 seconds.
 */
#include "remote_client/live_grid/Live_Highlight.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 Currency_Scale = 10000;

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number written by `digits` characters from `from`; -1 when any of
// them is not a digit.
int digitsAt(const QString& text, int from, int digits) {
    int value = 0;
    for (int i = from; i < from + digits; ++i) {
        if (!isAsciiDigit(text[i])) return -1;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

// Sum of hours, minutes and seconds read at the given places; 0 when a part
// is not made of digits.
int clockSeconds(const QString& text, int hourAt, int hourDigits, int minuteAt, int minuteDigits,
                 int secondAt) {
    const int h = hourDigits ? digitsAt(text, hourAt, hourDigits) : 0;
    const int m = digitsAt(text, minuteAt, minuteDigits);
    const int s = digitsAt(text, secondAt, 2);
    if (h < 0 || m < 0 || s < 0) return 0;
    // "1:02:05" gives 3600 + 120 + 5 = 3725.
    return h * 3600 + m * 60 + s;
}

}  // namespace

std::optional<qint64> Str_To_Curr(const QString& text, QString* error) {
    const auto fail = [&]() -> std::optional<qint64> {
        if (error) *error = QStringLiteral("'%1' is not a valid floating point value").arg(text);
        return std::nullopt;
    };
    int i = 0;
    const int n = static_cast<int>(text.size());
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    // Checked after each digit, so neither the next step times ten nor the final scaling of the
    // whole part can overflow.
    constexpr qint64 Max_Whole = std::numeric_limits<qint64>::max() / Currency_Scale;
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i, ++wholeDigits) {
        whole = whole * 10 + (text[i].unicode() - '0');
        if (whole > Max_Whole) return fail();
    }
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (i < n && text[i] == QLatin1Char('.')) {
        // "12.34567" keeps 3456 and the fifth decimal, 7, rounds it up to 3457; decimals after the
        // fifth change nothing.
        for (++i; i < n && isAsciiDigit(text[i]); ++i, ++fractionDigits) {
            const int d = text[i].unicode() - '0';
            if (fractionDigits < 4)
                fraction = fraction * 10 + d;
            else if (fractionDigits == 4)
                roundUp = d >= 5;
        }
    }
    // Leftover characters fail, and so does a text without digits, but "5." and ".5" are read.
    if (i != n || wholeDigits + fractionDigits == 0) return fail();
    for (int k = fractionDigits; k < 4; ++k) fraction *= 10;
    const qint64 part = fraction + (roundUp ? 1 : 0);
    // Rounding can carry: 0.99995 gives a part of 10000, one whole unit. The part is subtracted
    // from the maximum so that the test itself cannot overflow.
    if (whole * Currency_Scale > std::numeric_limits<qint64>::max() - part) return fail();
    const qint64 value = whole * Currency_Scale + part;
    return negative ? -value : value;
}

Cost_Reading Read_Cost_Text(const QString& text, const QString& currencySymbol) {
    Cost_Reading r;
    if (text.isEmpty() || text[0] < QLatin1Char('A') || text[0] > QLatin1Char('[')) return r;
    r.candidate = true;
    // With the symbol "EUR", "EUR 12,50" becomes "12.50" and then 125000.
    QString rest = text.mid(currencySymbol.size());
    if (const qsizetype comma = rest.indexOf(QLatin1Char(',')); comma >= 0)
        rest[comma] = QLatin1Char('.');
    r.converted = rest.trimmed();
    r.amount = Str_To_Curr(r.converted, &r.error);
    return r;
}

bool Cost_Above(const Cost_Reading& reading, double limit) {
    if (!reading.candidate || !reading.amount) return false;
    // Both sides in ten-thousandths, so 12.50 against a limit of 12.5 is equal.
    const double scaled = std::round(limit * Currency_Scale);
    // Converting a double outside the range of qint64 is undefined, so limits that large are
    // answered before the cast.
    if (scaled >= static_cast<double>(std::numeric_limits<qint64>::max())) return false;
    if (scaled <= static_cast<double>(std::numeric_limits<qint64>::min())) return true;
    return *reading.amount > static_cast<qint64>(scaled);
}

int Duration_Seconds(const QString& text) {
    switch (text.size()) {
        case 4:
            return clockSeconds(text, 0, 0, 0, 1, 2);  // m:ss
        case 5:
            return clockSeconds(text, 0, 0, 0, 2, 3);  // mm:ss
        case 7:
            return clockSeconds(text, 0, 1, 2, 2, 5);  // h:mm:ss
        case 8:
            return clockSeconds(text, 0, 2, 3, 2, 6);  // hh:mm:ss
        default:
            return 0;
    }
}

int Ring_Seconds(const QString& text) {
    if (text.size() != 4 && text.size() != 5) return 0;
    return Duration_Seconds(text);
}
