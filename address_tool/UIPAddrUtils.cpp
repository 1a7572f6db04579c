/*
 * Turns a dotted address into twelve digits and checks it in two passes. IP_To_Twelve splits the
 * text with Extract_Part, checks its shape and pads each piece to three characters; Check_Twelve
 * then checks characters and ranges at fixed positions. Get_Octet runs both in that order, since
 * the second relies on the padding.
 */
#include "address_tool/UIPAddrUtils.h"

// Messages take the typed text in one arg() call: a "%2" inside the text must
// stay as typed, not be substituted in a second pass.

namespace address_tool {

// message_ is declared before utf8_ and so is initialised first; utf8_ must convert the member, as
// the parameter has been moved from.
EIPAddrError::EIPAddrError(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

QString Extract_Part(const QString& text, int n, QChar separator) {
    if (n < 1) return {};
    qsizetype start = 0;
    for (int piece = 1; piece < n; ++piece) {
        const qsizetype next = text.indexOf(separator, start);
        if (next < 0) return {};
        start = next + 1;
    }
    const qsizetype end = text.indexOf(separator, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

int Count_Char(const QString& text, QChar ch) {
    return static_cast<int>(text.count(ch));
}

QString IP_To_Twelve(const QString& text) {
    // Four pieces of three digits and three dots make 15.
    if (text.length() > 15)
        throw EIPAddrError(QStringLiteral("Illegal length for IPString![%1(%2)]")
                               .arg(text, QString::number(text.length())));
    if (Count_Char(text, QLatin1Char('.')) != 3)
        throw EIPAddrError(QStringLiteral("Must include exactly 3 dots! [%1]").arg(text));

    QString twelve;
    twelve.reserve(12);
    for (int n = 1; n <= 4; ++n) {
        const QString piece = Extract_Part(text, n, QLatin1Char('.'));
        if (piece.isEmpty() || piece.length() > 3)
            throw EIPAddrError(
                QStringLiteral(
                    "IPAddress must include 4 pieces of length 1..3. IPAddressString[%1]")
                    .arg(text));
        // A lone "0" passes; "05" does not.
        if (piece.length() > 1 && piece.front() == QLatin1Char('0'))
            throw EIPAddrError(
                QStringLiteral("Leading zero not allowed. IPAddressString[%1]").arg(text));
        // The fixed width puts group g at position g * 3: "5" becomes "005", and "a" becomes
        // "00a", which Check_Twelve refuses.
        twelve += piece.rightJustified(3, QLatin1Char('0'));
    }
    return twelve;
}

void Check_Twelve(const QString& twelve, const QString& typed) {
    if (twelve.length() != 12)
        throw EIPAddrError(QStringLiteral("Illegal length for IPString![%1 (Length:%2) ]")
                               .arg(typed, QString::number(typed.length())));
    for (int group = 0; group < 4; ++group) {
        int value = 0;
        for (int i = 0; i < 3; ++i) {
            const QChar c = twelve.at(group * 3 + i);
            // ASCII only: QChar::isDigit would let other scripts' digits through.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                throw EIPAddrError(
                    QStringLiteral("%1. IPAddressString[%2]")
                        .arg(QStringLiteral("IP Address contains illegal symbols"), typed));
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            throw EIPAddrError(
                QStringLiteral("Triplets must be of range 0..255  IPAddressString[%1]").arg(typed));
    }
}

int Get_Octet(const QString& text, int n) {
    const QString twelve = IP_To_Twelve(text);
    Check_Twelve(twelve, text);
    // Tested after the text, so a bad address throws even when n is out of range.
    if (n < 1 || n > 4) return 0;
    return twelve.mid((n - 1) * 3, 3).toInt();
}

}  // namespace address_tool
