#include "platform/db/timestamp_text.h"

#include <QString>
#include <cmath>

namespace db {

namespace {

// The general path, as the program has always read these texts.
QDateTime parsedTimestamp(const char* text, int length) {
    QString value = QString::fromLatin1(text, length);
    const int zone = value.indexOf(QLatin1Char('+'), 19);
    if (zone > 0) value.truncate(zone);
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return parsed;
}

QDate parsedDate(const char* text, int length) {
    return QDate::fromString(QString::fromLatin1(text, length).left(10), Qt::ISODate);
}

bool digits(const char* p, int n, int* value) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(p[i]) - unsigned('0');
        if (d > 9) return false;
        v = v * 10 + int(d);
    }
    *value = v;
    return true;
}

// "YYYY-MM-DD" at p; an invalid QDate where the text has another shape.
QDate fixedDate(const char* p) {
    int y, m, d;
    if (!digits(p, 4, &y) || p[4] != '-' || !digits(p + 5, 2, &m) || p[7] != '-' ||
        !digits(p + 8, 2, &d))
        return {};
    return QDate(y, m, d);  // invalid for year 0, month 13, 31 February and the like
}

}  // namespace

QDate dateFromText(const char* text, int length) {
    if (length == 10) {
        const QDate date = fixedDate(text);
        if (date.isValid()) return date;
    }
    return parsedDate(text, length);
}

namespace {

// The fixed shape's date and time; false for any other shape.
bool fixedTimestamp(const char* text, int length, QDate* date, QTime* time) {
    if (length < 19) return false;
    *date = fixedDate(text);
    int h, mi, s;
    if (!date->isValid() || text[10] != ' ' || !digits(text + 11, 2, &h) || text[13] != ':' ||
        !digits(text + 14, 2, &mi) || text[16] != ':' || !digits(text + 17, 2, &s) || h > 23 ||
        mi > 59 || s > 59)
        return false;
    int at = 19, ms = 0;
    if (at < length && text[at] == '.') {
        // Rounded to milliseconds as the ISO parser rounds them; a fraction
        // that rounds up into the next second is left to that parser.
        const int first = ++at;
        long long fraction = 0;
        while (at < length && at - first < 9 && unsigned(text[at]) - unsigned('0') <= 9)
            fraction = fraction * 10 + (text[at++] - '0');
        const int count = at - first;
        if (count == 0 || (at < length && unsigned(text[at]) - unsigned('0') <= 9)) return false;
        ms = qRound(1000 * (double(fraction) * std::pow(0.1, count)));
        if (ms > 999) return false;
    }
    if (at < length && text[at] != '+') return false;
    *time = QTime(h, mi, s, ms);
    return true;
}

}  // namespace

QDateTime timestampFromText(const char* text, int length) {
    QDate date;
    QTime time;
    if (!fixedTimestamp(text, length, &date, &time)) return parsedTimestamp(text, length);
    return QDateTime(date, time);
}

QDateTime wallClockFromText(const char* text, int length) {
    QDate date;
    QTime time;
    if (fixedTimestamp(text, length, &date, &time)) return QDateTime(date, time, Qt::UTC);
    const QDateTime parsed = parsedTimestamp(text, length);
    return parsed.isValid() ? QDateTime(parsed.date(), parsed.time(), Qt::UTC) : QDateTime();
}

}  // namespace db
