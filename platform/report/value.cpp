/*
 * Implements a variant value and its conversions between numbers, texts, booleans and dates.
 * Failed conversions give 0, false, an empty text or an invalid date-time instead of an error.
 * Comparison is built on these conversions: it tries time first, then numbers, then text.
 * Date-times are held as UTC whatever their origin, which lets them be compared by their
 * wall-clock reading.
 */
#include "platform/report/value.h"

#include <cmath>
#include <limits>

namespace report {

Value::Value(const QDateTime& dt) {
    // An invalid date-time leaves the value Null.
    if (!dt.isValid()) return;
    // Other zones are relabelled, not converted: 14:00 at +02:00 is kept as 14:00 UTC.
    if (dt.timeSpec() == Qt::UTC)
        v_ = dt;
    else
        v_ = QDateTime(dt.date(), dt.time(), Qt::UTC);
}

Value Value::fromVariant(const QVariant& v) {
    // A typed but null variant, such as an empty database field, becomes Null rather than 0 or an
    // empty text.
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return Value(v.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return Value(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return Value(v.toDouble());
        case QMetaType::QDateTime:
            return Value(v.toDateTime());
        case QMetaType::QDate:
            return Value(v.toDate());
        default:
            return Value(v.toString());
    }
}

bool Value::numericLike(double* out) const {
    switch (type()) {
        case Type::Int:
            *out = double(std::get<qint64>(v_));
            return true;
        case Type::Double:
            *out = std::get<double>(v_);
            return true;
        case Type::Bool:
            *out = std::get<bool>(v_) ? 1 : 0;
            return true;
        case Type::String: {
            bool ok = false;
            // Reads the C locale's form whatever the user's settings: " 1.5 " converts, "1,5" does
            // not.
            const double d = std::get<QString>(v_).trimmed().toDouble(&ok);
            if (ok) *out = d;
            return ok;
        }
        default:
            return false;
    }
}

double Value::toDouble() const {
    double d = 0;
    return numericLike(&d) ? d : 0.0;
}

qint64 Value::toInt() const {
    // Returned directly, because a detour through double would lose digits above 2^53.
    if (type() == Type::Int) return std::get<qint64>(v_);
    const double d = toDouble();
    // NaN and values out of range must be caught before llround, whose result for them is
    // unspecified. The limit of 9.2e18 lies a little inside the 64-bit range.
    if (std::isnan(d)) return 0;
    // Beyond what a whole number holds, the nearest one it holds.
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return std::llround(d);
}

bool Value::toBool() const {
    switch (type()) {
        case Type::Bool:
            return std::get<bool>(v_);
        case Type::Int:
            return std::get<qint64>(v_) != 0;
        case Type::Double:
            return std::get<double>(v_) != 0.0;
        case Type::String: {
            const QString s = std::get<QString>(v_).trimmed();
            // Texts are not read as numbers here: "2" is false although the number 2 is true.
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
                   s == QLatin1String("1");
        }
        default:
            return false;
    }
}

QString Value::toString() const {
    switch (type()) {
        case Type::Null:
            return {};
        case Type::Bool:
            return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
        case Type::Int:
            return QString::number(std::get<qint64>(v_));
        case Type::Double: {
            const double d = std::get<double>(v_);
            // Whole values below 1e15 fit a qint64 exactly, and going through it writes -0.0 as
            // "0". From 1e15 on the general form uses an exponent, as in "1e+15".
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
                return QString::number(qint64(d));
            // Fifteen digits hide the binary remainder: 0.1 + 0.2 is written "0.3".
            return QString::number(d, 'g', 15);
        }
        case Type::String:
            return std::get<QString>(v_);
        case Type::DateTime:
            return std::get<QDateTime>(v_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case Type::Date:
            return std::get<QDate>(v_).toString(Qt::ISODate);
    }
    return {};
}

QDateTime Value::toDateTime() const {
    // Every date-time is a wall-clock reading here (see the constructor).
    const auto wallClock = [](const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); };
    switch (type()) {
        case Type::DateTime:
            return std::get<QDateTime>(v_);
        case Type::Date:
            return wallClock(std::get<QDate>(v_), QTime(0, 0));
        case Type::String: {
            const QString s = std::get<QString>(v_).trimmed();
            // The first 19 characters are the date and time to the second, so a trailing fraction
            // is dropped. A text with a "T" between date and time falls to the ISO parse below.
            QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
            // A zone in the text is discarded, as in the constructor: "2024-03-05T10:00:00+02:00"
            // reads as 10:00.
            if (dt.isValid()) return wallClock(dt.date(), dt.time());
            const QDate d = QDate::fromString(s, Qt::ISODate);
            return d.isValid() ? wallClock(d, QTime(0, 0)) : QDateTime();
        }
        default:
            return {};
    }
}

int Value::compare(const Value& a, const Value& b) {
    // When one side does not read as a date, the comparison falls through. A date against Null
    // ends as text, where the empty text sorts first.
    if (a.isTemporal() || b.isTemporal()) {
        // A date against a text that reads as one, such as '2024-03-05'.
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        if (x.isValid() && y.isValid()) return x < y ? -1 : (y < x ? 1 : 0);
    }
    const bool aNum = a.isNumber() || a.type() == Type::Bool;
    const bool bNum = b.isNumber() || b.type() == Type::Bool;
    // One side must really be a number or boolean. "10" against 9 compares as numbers and is
    // greater, while "10" against "9" compares as text and is less.
    if (aNum || bNum) {
        double x = 0, y = 0;
        // Null keeps the 0 set above, so it equals 0 and False.
        const bool okA = a.isNull() || a.numericLike(&x);
        const bool okB = b.isNull() || b.numericLike(&y);
        if (okA && okB) return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Reached by two texts, or by a number against a text that does not read as one, such as 5 and
    // "abc".
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool toDecimalUnits(double x, qint64* units) {
    // The limit keeps the scaled value below 1e15, where a double still holds whole numbers
    // exactly. On false, *units is not written; 12.34 gives 123400.
    if (!std::isfinite(x) || std::fabs(x) >= 1e11) return false;
    const double scaled = x * kDecimalScale;
    const double whole = std::round(scaled);
    // The text's last place survives the binary form within a few ulps.
    if (std::fabs(scaled - whole) > 1e-9 * std::max(1.0, std::fabs(scaled))) return false;
    *units = qint64(whole);
    return true;
}

}  // namespace report
