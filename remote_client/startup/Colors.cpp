/*
 * Turns a colour written as text into a QColor. Color_From_Text tries the name table first, then
 * reads the text as a hexadecimal or decimal number whose bytes fromBgr takes apart.
 */
#include "remote_client/startup/Colors.h"

#include <QHash>

namespace {

// Keys must be lower case, because the lookup lowers the text first. The values are in red, green,
// blue order and do not pass through fromBgr.
const QHash<QString, QRgb>& namedColors() {
    static const QHash<QString, QRgb> names = {
        {QStringLiteral("clblack"), qRgb(0, 0, 0)},
        {QStringLiteral("clmaroon"), qRgb(128, 0, 0)},
        {QStringLiteral("clgreen"), qRgb(0, 128, 0)},
        {QStringLiteral("clolive"), qRgb(128, 128, 0)},
        {QStringLiteral("clnavy"), qRgb(0, 0, 128)},
        {QStringLiteral("clpurple"), qRgb(128, 0, 128)},
        {QStringLiteral("clteal"), qRgb(0, 128, 128)},
        {QStringLiteral("clgray"), qRgb(128, 128, 128)},
        {QStringLiteral("clgrey"), qRgb(128, 128, 128)},
        {QStringLiteral("clsilver"), qRgb(192, 192, 192)},
        {QStringLiteral("clred"), qRgb(255, 0, 0)},
        {QStringLiteral("cllime"), qRgb(0, 255, 0)},
        {QStringLiteral("clyellow"), qRgb(255, 255, 0)},
        {QStringLiteral("clblue"), qRgb(0, 0, 255)},
        {QStringLiteral("clfuchsia"), qRgb(255, 0, 255)},
        {QStringLiteral("claqua"), qRgb(0, 255, 255)},
        {QStringLiteral("clwhite"), qRgb(255, 255, 255)},
        {QStringLiteral("clltgray"), qRgb(192, 192, 192)},
        {QStringLiteral("cldkgray"), qRgb(128, 128, 128)},
        {QStringLiteral("clmoneygreen"), qRgb(192, 220, 192)},
        {QStringLiteral("clskyblue"), qRgb(166, 202, 240)},
        {QStringLiteral("clcream"), qRgb(255, 251, 240)},
        {QStringLiteral("clmedgray"), qRgb(160, 160, 164)},
        {QStringLiteral("clwindowtext"), qRgb(0, 0, 0)},
        {QStringLiteral("clwindow"), qRgb(255, 255, 255)},
        {QStringLiteral("clbtnface"), qRgb(240, 240, 240)},
        {QStringLiteral("clhighlight"), qRgb(0, 120, 215)},
        {QStringLiteral("clhighlighttext"), qRgb(255, 255, 255)},
        {QStringLiteral("clgraytext"), qRgb(109, 109, 109)},
        {QStringLiteral("clinfobk"), qRgb(255, 255, 225)},
        {QStringLiteral("clbtntext"), qRgb(0, 0, 0)},
        {QStringLiteral("clnone"), qRgb(0, 0, 0)},
        {QStringLiteral("cldefault"), qRgb(0, 0, 0)},
    };
    return names;
}

// Red is the low byte: $00F0CAA6 gives 166, 202, 240, the same as clSkyBlue. The top byte is
// ignored.
QColor fromBgr(quint32 value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

std::optional<QColor> Color_From_Text(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (const auto it = namedColors().constFind(t.toLower()); it != namedColors().constEnd())
        return QColor(*it);
    bool ok = false;
    quint32 value = 0;
    // Hexadecimal that is malformed, missing or wider than 32 bits clears `ok`. Decimal is parsed
    // as 64 bits so that a negative number is accepted too: -16777201 becomes 0xFF00000F, a red of
    // 15.
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toUInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toUInt(&ok, 16);
    else
        value = static_cast<quint32>(t.toLongLong(&ok));
    // A failed parse must not fall through, since the value would then be 0 and pass for black.
    if (!ok) return std::nullopt;
    return fromBgr(value);
}
