/*
 * Turns durations, numbers, money, dates and codes into the text a report prints. Numbers and
 * money given as doubles share one rounding routine, while money in whole hundredths stays in
 * integers. Dates follow a picture string, which is compiled into a list of parts, kept in a
 * per-thread cache and walked for each value. Day names, month names and am/pm marks are English
 * whatever the locale.
 */
#include "platform/report/formatters.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace report {

namespace {
// Monday first, because QDate::dayOfWeek() runs from 1 for Monday to 7 for Sunday and the lookup
// subtracts 1.
const char* const kDayShort[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kDayLong[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
const char* const kMonthShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonthLong[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};

// Runs of one letter, case-insensitive, starting at i.
int runLength(const QString& f, int i) {
    const QChar c = f[i].toLower();
    int n = 1;
    while (i + n < f.size() && f[i + n].toLower() == c) ++n;
    return n;
}

bool startsWithCi(const QString& f, int i, QLatin1String what) {
    return f.mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}
}  // namespace

QString durationText(qint64 seconds) {
    if (seconds <= 0) return QStringLiteral("00:00:00");
    // Hours are not wrapped into days, and the width of 2 is a minimum: 90061 seconds give
    // 25:01:01.
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

double roundDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return 0;
    const double scale = std::pow(10.0, decimals);
    // A decimal half can land just below itself in binary: 1.005 * 100 is 100.49999999999999,
    // which would round to 100. The nudge lifts it over the half, giving 101 and so 1.01. For
    // negative values it points down, so both signs round alike.
    const double nudge = value >= 0 ? 1e-9 : -1e-9;
    const double rounded = std::round(value * scale + nudge) / scale;
    return rounded == 0 ? 0.0 : rounded;  // no "-0.00"
}

QString numberText(double value, int decimals, const QLocale& locale) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    return locale.toString(roundDecimals(value, decimals), 'f', decimals);
}

QString moneyText(double amount, const QLocale& locale, const QString& currencySymbol) {
    // The sign is judged on the rounded amount, so -0.004 prints as zero without a minus. It
    // stands before the symbol: -5.5 with "$" gives -$5.50 in an English locale.
    const double rounded = roundDecimals(amount, 2);
    const QString figure = locale.toString(std::fabs(rounded), 'f', 2);
    return (rounded < 0 ? locale.negativeSign() : QString()) + currencySymbol + figure;
}

QString moneyTextOfHundredths(qint64 hundredths, const QLocale& locale,
                              const QString& currencySymbol) {
    // The magnitude as unsigned, so the most negative amount prints too.
    const quint64 magnitude =
        hundredths < 0 ? quint64(0) - quint64(hundredths) : quint64(hundredths);
    // Integer division keeps the amount out of doubles: 123456 splits into 1234 and 56. The
    // remainder is padded, so 5 gives 0 and 05.
    const QString figure = locale.toString(qulonglong(magnitude / 100)) + locale.decimalPoint() +
                           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    // The sign comes from the amount itself, as the whole units of -5 are 0 and carry none.
    return (hundredths < 0 ? locale.negativeSign() : QString()) + currencySymbol + figure;
}

QString spreadsheetMoneyFormat(const QString& currencySymbol) {
    if (currencySymbol.isEmpty()) return QStringLiteral("#,##0.00");
    // Quoted, so that letters of the symbol are not read as format codes;
    // a quote inside it stands outside the quotes, escaped.
    QString symbol, run;
    // Quotes the gathered characters and empties the run for the next one; an empty run adds no
    // pair of quotes.
    const auto endRun = [&] {
        if (!run.isEmpty()) symbol += QLatin1Char('"') + std::exchange(run, {}) + QLatin1Char('"');
    };
    for (const QChar c : currencySymbol) {
        if (c == QLatin1Char('"')) {
            endRun();
            symbol += QStringLiteral("\\\"");
        } else {
            run += c;
        }
    }
    endRun();
    // With a section of its own for negative amounts, a spreadsheet adds no minus, so the format
    // writes it. The symbol "kr" gives "kr"#,##0.00;-"kr"#,##0.00.
    return symbol + QStringLiteral("#,##0.00;-") + symbol + QStringLiteral("#,##0.00");
}

namespace {
// What one piece of a picture prints. The 2 on day, month and time parts pads to two digits; on
// the year it keeps the last two.
enum class Part : quint8 {
    Literal,
    Day,
    Day2,
    DayShort,
    DayLong,
    Month,
    Month2,
    MonthShort,
    MonthLong,
    Year2,
    Year4,
    Hour,
    Hour2,
    Minute,
    Minute2,
    Second,
    Second2,
    Milli,
    Milli3,
    AmPm,
    AmPmUpper,
    AP,
    APUpper
};

// A compiled picture: its parts in printing order, with text set for literals only. twelveHour
// holds for the whole picture, so an hour standing before the am/pm mark follows it too.
struct Picture {
    std::vector<std::pair<Part, QString>> parts;
    bool twelveHour = false;
};

// Reads the picture from left to right: quoted text, then am/pm marks, then runs of one letter.
// Unknown characters print as they are, but code letters count wherever they stand unquoted: a
// bare "day" gives the day number, an "a" and a two-digit year.
Picture compile(const QString& f) {
    Picture pic;
    const auto add = [&](Part p, QString text = {}) {
        if (p == Part::Literal && !pic.parts.empty() && pic.parts.back().first == Part::Literal)
            pic.parts.back().second += text;
        else
            pic.parts.emplace_back(p, std::move(text));
    };
    // Tells minutes from months for the letter m. Literals and am/pm marks leave it set, so the
    // colon in "hh:mm" does not break the link, while the other codes clear it. "mm:ss" starts
    // with the month; minutes without an hour before them need n.
    bool afterHour = false;
    int i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = int(f.indexOf(c, i + 1));
            // An unclosed quote takes the rest of the picture; i then passes the end and the loop
            // stops.
            const int stop = end < 0 ? int(f.size()) : end;
            add(Part::Literal, f.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        // Tested before the runs, or each m of the mark would be read as a month or minute. The
        // first letter's case picks the case printed.
        if (startsWithCi(f, i, QLatin1String("am/pm"))) {
            add(c.isUpper() ? Part::AmPmUpper : Part::AmPm);
            pic.twelveHour = true;
            i += 5;
            continue;
        }
        if (startsWithCi(f, i, QLatin1String("a/p"))) {
            add(c.isUpper() ? Part::APUpper : Part::AP);
            pic.twelveHour = true;
            i += 3;
            continue;
        }
        const int n = runLength(f, i);
        if (lc == QLatin1Char('d')) {
            add(n == 1 ? Part::Day : n == 2 ? Part::Day2 : n == 3 ? Part::DayShort : Part::DayLong);
            afterHour = false;
        } else if (lc == QLatin1Char('m')) {
            if (afterHour && n <= 2)
                add(n == 1 ? Part::Minute : Part::Minute2);
            else
                add(n == 1   ? Part::Month
                    : n == 2 ? Part::Month2
                    : n == 3 ? Part::MonthShort
                             : Part::MonthLong);
            afterHour = false;
        } else if (lc == QLatin1Char('y')) {
            add(n <= 2 ? Part::Year2 : Part::Year4);
            afterHour = false;
        } else if (lc == QLatin1Char('h')) {
            add(n == 1 ? Part::Hour : Part::Hour2);
            afterHour = true;
        } else if (lc == QLatin1Char('n')) {
            add(n == 1 ? Part::Minute : Part::Minute2);
            afterHour = false;
        } else if (lc == QLatin1Char('s')) {
            add(n == 1 ? Part::Second : Part::Second2);
            afterHour = false;
        } else if (lc == QLatin1Char('z')) {
            add(n >= 3 ? Part::Milli3 : Part::Milli);
            afterHour = false;
        } else {
            add(Part::Literal, f.mid(i, n));
        }
        i += n;
    }
    return pic;
}

// Reports print thousands of date-times with one or two pictures.
const Picture& pictureFor(const QString& f) {
    // One per thread, so no lock is needed. The returned reference holds only until the next call
    // on the same thread, which may insert or clear.
    thread_local QHash<QString, Picture> cache;
    auto it = cache.constFind(f);
    if (it != cache.constEnd()) return *it;
    if (cache.size() > 64) cache.clear();
    return *cache.insert(f, compile(f));
}

void appendNumber(QString& out, int v, int width) {
    // 7 gives 7, 07 or 007 for widths 1, 2 and 3; longer numbers are not cut.
    if (width == 2 && v < 10) out += QLatin1Char('0');
    if (width == 3) {
        if (v < 100) out += QLatin1Char('0');
        if (v < 10) out += QLatin1Char('0');
    }
    out += QString::number(v);
}
}  // namespace

QString formatDateTime(const QString& f, const QDateTime& value) {
    if (!value.isValid()) return {};
    const Picture& pic = pictureFor(f);
    const QDate d = value.date();
    const QTime t = value.time();
    int hour = t.hour();
    // 0 and 12 both show as 12, and 13 as 1. The am/pm test below uses the 24-hour value, where 0
    // and 12 still differ.
    if (pic.twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
    const bool am = t.hour() < 12;
    QString out;
    out.reserve(f.size() + 8);
    for (const auto& [part, text] : pic.parts) {
        switch (part) {
            case Part::Literal:
                out += text;
                break;
            case Part::Day:
                appendNumber(out, d.day(), 1);
                break;
            case Part::Day2:
                appendNumber(out, d.day(), 2);
                break;
            case Part::DayShort:
                out += QLatin1String(kDayShort[d.dayOfWeek() - 1]);
                break;
            case Part::DayLong:
                out += QLatin1String(kDayLong[d.dayOfWeek() - 1]);
                break;
            case Part::Month:
                appendNumber(out, d.month(), 1);
                break;
            case Part::Month2:
                appendNumber(out, d.month(), 2);
                break;
            case Part::MonthShort:
                out += QLatin1String(kMonthShort[d.month() - 1]);
                break;
            case Part::MonthLong:
                out += QLatin1String(kMonthLong[d.month() - 1]);
                break;
            case Part::Year2:
                appendNumber(out, d.year() % 100, 2);
                break;
            case Part::Year4:
                out += QString::number(d.year());
                break;
            case Part::Hour:
                appendNumber(out, hour, 1);
                break;
            case Part::Hour2:
                appendNumber(out, hour, 2);
                break;
            case Part::Minute:
                appendNumber(out, t.minute(), 1);
                break;
            case Part::Minute2:
                appendNumber(out, t.minute(), 2);
                break;
            case Part::Second:
                appendNumber(out, t.second(), 1);
                break;
            case Part::Second2:
                appendNumber(out, t.second(), 2);
                break;
            case Part::Milli:
                appendNumber(out, t.msec(), 1);
                break;
            case Part::Milli3:
                appendNumber(out, t.msec(), 3);
                break;
            case Part::AmPm:
                out += am ? QLatin1String("am") : QLatin1String("pm");
                break;
            case Part::AmPmUpper:
                out += am ? QLatin1String("AM") : QLatin1String("PM");
                break;
            case Part::AP:
                out += am ? QLatin1Char('a') : QLatin1Char('p');
                break;
            case Part::APUpper:
                out += am ? QLatin1Char('A') : QLatin1Char('P');
                break;
        }
    }
    return out;
}

QString hourText(qint64 hour) {
    return QStringLiteral("%1 %2").arg(hour).arg(hour <= 12 ? QStringLiteral("am")
                                                            : QStringLiteral("pm"));
}

QString maskedCode(const QString& code, const QString& level) {
    const QString l = level.trimmed();
    // A hidden code is five asterisks whatever its length, so the length does not show; an empty
    // code gives the same.
    return l == QLatin1String("5") || l == QLatin1String("9") ? code : QStringLiteral("*****");
}

QString maskLastCharacters(const QString& text, int count, QChar mask) {
    if (count <= 0) return text;
    // The start of every character, then the text up to the one where the
    // hidden ones begin.
    std::vector<qsizetype> starts;
    // Graphemes rather than UTF-16 units, so a letter with a combining accent is hidden or kept
    // whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.position(); at >= 0 && at < text.size();
         at = finder.toNextBoundary())
        starts.push_back(at);
    // For "12345" and a count of 2, five starts leave 3 kept: the text up to starts[3] is "123"
    // and the result "123**". Where count reaches or passes the number of characters, no text is
    // shown but count marks are still written, so "ab" and 3 give three marks.
    const qsizetype kept = qsizetype(starts.size()) - count;
    const QString shown = kept > 0 ? text.left(starts[size_t(kept)]) : QString();
    return shown + QString(count, mask);
}

QString displayText(const Value& value, const Formatting& formatting) {
    switch (value.type()) {
        case Value::Type::DateTime:
            return formatDateTime(formatting.dateTimeFormat, value.toDateTime());
        case Value::Type::Date:
            return formatDateTime(formatting.dateFormat, value.toDateTime());
        default:
            return value.toString();
    }
}

}  // namespace report
