/*
 * Supplies the font, the state plate and the caption text that ribbon parts share. The functions
 * keep no state of their own, and paintPlate leaves the caller's painter settings as it found
 * them.
 */
#include "platform/widgets/ribbon_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ribbon_style {

// The families are tried in this order, so the first one installed decides the caption widths.
QFont captionFont(qreal pointSize) {
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void paintPlate(QPainter& p, const QRectF& rect, Look look, qreal radius) {
    if (look == Look::Plain) return;
    QColor top, bottom, border;
    switch (look) {
        case Look::Hover:
            top = QColor(0xf0, 0xf6, 0xfd);
            bottom = QColor(0xd9, 0xe9, 0xfa);
            border = QColor(0xa6, 0xc6, 0xe9);
            break;
        case Look::Pressed:
            top = QColor(0xc2, 0xd8, 0xf2);
            bottom = QColor(0xd3, 0xe4, 0xf7);
            border = QColor(0x7d, 0xa6, 0xd6);
            break;
        default:  // Checked
            top = QColor(0xdc, 0xea, 0xfa);
            bottom = QColor(0xc9, 0xdd, 0xf5);
            border = QColor(0x8d, 0xb2, 0xdd);
            break;
    }
    // The half-pixel inset centres the one-pixel border on whole pixels; on the bare edge,
    // antialiasing would smear it over two rows.
    const QRectF r = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// "Save && E&xit" becomes "Save & Exit". A single "&" at the very end is dropped.
QString withoutMnemonic(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                out += u'&';
                // Skips the second "&" of the pair, which would otherwise be read as a marker of
                // its own.
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

}  // namespace ribbon_style
