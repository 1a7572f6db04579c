#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <variant>

namespace report {

// One value as expressions see it. Kept small and cheap to copy because the
// layout evaluates millions of them for a long report.
class Value {
public:
    enum class Type : quint8 { Null, Bool, Int, Double, String, DateTime, Date };

    Value() = default;
    Value(bool b) : v_(b) {}
    Value(int i) : v_(qint64(i)) {}
    Value(qint64 i) : v_(i) {}
    Value(double d) : v_(d) {}
    Value(QString s) : v_(std::move(s)) {}
    Value(const char*) = delete;  // say QStringLiteral
    // Kept as the wall-clock time it reads, whatever its time zone, so that
    // reading its date and time later costs no time-zone lookups.
    Value(const QDateTime& dt);
    Value(QDate d) : v_(d) {}

    // Numbers, texts, booleans, dates and date-times; anything else as text.
    static Value fromVariant(const QVariant& v);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Int || type() == Type::Double; }
    bool isString() const { return type() == Type::String; }
    bool isTemporal() const { return type() == Type::DateTime || type() == Type::Date; }

    // Texts that read as a number convert; everything else is 0.
    double toDouble() const;
    qint64 toInt() const;  // rounds half away from zero
    bool toBool() const;   // non-zero numbers, "true"/"1" texts
    // The value written plainly: integers without decimals, doubles with
    // up to 15 significant digits, dates ISO. The engine's formatting of
    // dates for printing lives in the formatters.
    QString toString() const;
    QDateTime toDateTime() const;  // dates at midnight, ISO texts parsed

    // True when the text form of a number-like text or number can be read.
    bool numericLike(double* out) const;

    // Equality and ordering as comparisons in expressions use them: numbers
    // (and texts that read as numbers against numbers) numerically, dates by
    // time, otherwise by text; Null compares as the empty text or 0.
    static int compare(const Value& a, const Value& b);

private:
    std::variant<std::monostate, bool, qint64, double, QString, QDateTime, QDate> v_;
};

// Decimal amounts (money, rates) arrive as the doubles nearest their text.
// Sums and differences of them are done in whole ten-thousandths, so that
// 0.10 + 0.20 is 0.30 and a column of cents adds up to the cent, not to
// the binary fraction beside it.
constexpr int kDecimalPlaces = 4;
constexpr double kDecimalScale = 10000.0;
// The value in ten-thousandths when it has no further places (and is well
// inside the range where that is exact); false otherwise.
bool toDecimalUnits(double x, qint64* units);
inline double fromDecimalUnits(qint64 units) {
    return double(units) / kDecimalScale;
}

}  // namespace report
