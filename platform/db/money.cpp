/*
 * Turns decimal text into whole hundredths and back using integers alone. parse() builds the
 * amount in thousandths, rounds it once and applies the sign last; the fromText() forms replace a
 * refusal with a fallback.
 */
#include "platform/db/money.h"

#include <limits>

namespace db {

std::optional<Money> Money::parse(QStringView text) {
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    // Whole part and the first three decimals, as thousandths.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000 - 1;
    qint64 whole = 0;
    int digits = 0;
    for (; i < text.size() && text[i].isDigit(); ++i, ++digits) {
        if (text[i].unicode() > u'9') return std::nullopt;  // other scripts' digits
        whole = whole * 10 + (text[i].unicode() - u'0');
        // Checked at each digit, so neither the next multiplication by ten nor whole * 1000 plus
        // 999 can overflow.
        if (whole > limit) return std::nullopt;
    }
    qint64 thousandths = 0;
    int decimals = 0;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        for (; i < text.size() && text[i].isDigit(); ++i, ++decimals) {
            if (text[i].unicode() > u'9') return std::nullopt;
            if (decimals < 3) thousandths = thousandths * 10 + (text[i].unicode() - u'0');
        }
    }
    if (i != text.size() || digits + decimals == 0) return std::nullopt;
    // Pads short fractions to thousandths: "1.5" gives 5, then 50, then 500.
    for (int d = decimals; d < 3; ++d) thousandths *= 10;
    const qint64 total = whole * 1000 + thousandths;
    // "1234.567" gives 1234567, so 123456 plus 1 makes 123457. Rounding the magnitude before the
    // sign turns "-0.005" into -1.
    qint64 cents = total / 10 + (total % 10 >= 5 ? 1 : 0);
    return Money(negative ? -cents : cents);
}

Money Money::fromText(QStringView text) { return parse(text).value_or(Money()); }

Money Money::fromText(QStringView text, Money fallback) {
    return parse(text).value_or(fallback);
}

QString Money::toText() const {
    // The magnitude as unsigned, so the most negative value prints too.
    const bool negative = cents_ < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(cents_) : quint64(cents_);
    QString out = QString::number(magnitude / 100) + u'.' +
                  QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return negative ? u'-' + out : out;
}

}  // namespace db
