#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace db {

// An exact amount of money in hundredths, as the server's numeric(12,2)
// columns hold it. Sums and differences stay exact (no binary floating point
// between the server and the screen); 2^63 hundredths leave room far beyond
// any call-accounting total. Values from the server travel as their text.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }

    // "123", "-1.5", "+0.05", "1234.567" (rounded half away from zero to
    // two places), blanks around allowed; nullopt for anything else,
    // including grouping marks, exponents and values out of range.
    static std::optional<Money> parse(QStringView text);
    // parse(), or the fallback (zero when not given).
    static Money fromText(QStringView text);
    static Money fromText(QStringView text, Money fallback);

    constexpr qint64 cents() const { return cents_; }
    double toDouble() const { return double(cents_) / 100.0; }
    // "-1234.50": no grouping, always two decimals, '.' as the mark; the
    // form statements take as a parameter ($1::numeric).
    QString toText() const;

    constexpr Money operator+(Money o) const { return Money(cents_ + o.cents_); }
    constexpr Money operator-(Money o) const { return Money(cents_ - o.cents_); }
    constexpr Money operator-() const { return Money(-cents_); }
    Money& operator+=(Money o) {
        cents_ += o.cents_;
        return *this;
    }
    Money& operator-=(Money o) {
        cents_ -= o.cents_;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};

}  // namespace db
