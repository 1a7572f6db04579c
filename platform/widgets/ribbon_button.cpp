/*
 * Measures and paints the ribbon's three kinds of button. The constructors turn on hover tracking
 * and fix the size, so a button is as large as its sizeHint and no layout stretches it. Each
 * sizeHint and the matching paintEvent use the same margins and icon size, so a change to one
 * needs the same change in the other or captions get cut off. Painting asks lookOf for the current
 * state; the two rectangular buttons pass it to paintPlate, while the round one picks its own
 * gradient colours from it.
 */
#include "platform/widgets/ribbon_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyleOptionToolButton>

#include "platform/widgets/ribbon_style.h"

using namespace ribbon_style;

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// Captions narrower than this stay on one line even when they have a blank,
// so "Top" and "Busy Hour" do not wrap for nothing.
constexpr int kOneLineWidth = 54;

// The order of the tests is the priority. A disabled button is plain even when checked, and a
// checked button shows the pressed look while it is held down. Focus counts as hover only when the
// keyboard brought it, so a tabbed-to button is visible without a mouse.
Look lookOf(const QToolButton& button) {
    if (!button.isEnabled()) return Look::Plain;
    if (button.isDown()) return Look::Pressed;
    if (button.isChecked()) return Look::Checked;
    if (button.underMouse()) return Look::Hover;
    if (button.hasFocus()) {
        QStyleOptionToolButton opt;
        opt.initFrom(&button);
        if (opt.state & QStyle::State_KeyboardFocusChange) return Look::Hover;
    }
    return Look::Plain;
}

// Asked again on each paint because a style may show the underlines at some times and hide them at
// others.
int mnemonicFlag(const QWidget& w) {
    return w.style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, &w) ? Qt::TextShowMnemonic
                                                                           : Qt::TextHideMnemonic;
}

// The marker takes no room when drawn, so "&File" must measure the same as "File".
int textWidth(const QFontMetrics& fm, const QString& text) {
    return fm.horizontalAdvance(withoutMnemonic(text));
}

QIcon::Mode iconMode(const QToolButton& b) {
    if (!b.isEnabled()) return QIcon::Disabled;
    return b.underMouse() || b.isDown() ? QIcon::Active : QIcon::Normal;
}

}  // namespace

// ---------------------------------------------------------------------------

RibbonButton::RibbonButton(QWidget* parent) : QToolButton(parent) {
    // Makes Qt repaint when the pointer enters or leaves; without it the underMouse() test in
    // lookOf would show late.
    setAttribute(Qt::WA_Hover);
    // Reachable with Tab, but a click does not take the focus away from the field the user is
    // working in.
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kLargeIcon, kLargeIcon));
    setFont(captionFont(9));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Tries a break at each blank and keeps the one whose wider half is narrowest. With words 50, 40
// and 30 wide and blanks of 3, the first blank gives max(50, 73) = 73 and the second max(93, 30) =
// 93, so the first wins. A caption without a blank stays on one line whatever its width, and an
// empty one gives a single empty line.
QStringList RibbonButton::captionLines() const {
    const QString caption = text().trimmed();
    const QFontMetrics fm(font());
    if (textWidth(fm, caption) <= kOneLineWidth || !caption.contains(u' ')) return {caption};
    qsizetype bestAt = -1;
    int bestWidth = 0;
    for (qsizetype i = caption.indexOf(u' '); i >= 0; i = caption.indexOf(u' ', i + 1)) {
        const int widest = std::max(textWidth(fm, caption.left(i).trimmed()),
                                    textWidth(fm, caption.mid(i + 1).trimmed()));
        // The strict comparison keeps the earliest blank on a tie. The caption is trimmed and has
        // a blank, so a break is found and neither half is empty.
        if (bestAt < 0 || widest < bestWidth) {
            bestAt = i;
            bestWidth = widest;
        }
    }
    return {caption.left(bestAt).trimmed(), caption.mid(bestAt + 1).trimmed()};
}

// The width leaves 12 pixels around the widest line, of which paintEvent uses 2 on each side as
// its margin. A short caption still gets the icon's 32 + 14 = 46 pixels.
QSize RibbonButton::sizeHint() const {
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString& line : captionLines()) widest = std::max(widest, textWidth(fm, line));
    const int w = std::max(iconSize().width() + 14, widest + 12);
    // Room for two caption lines always, so every large button in a row has
    // the same height and the icons line up.
    const int h = 5 + iconSize().height() + 3 + 2 * fm.lineSpacing() + 4;
    return {w, h};
}

void RibbonButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPlate(p, rect(), lookOf(*this));

    const QSize is = iconSize();
    const QRect iconRect((width() - is.width()) / 2, 5, is.width(), is.height());
    icon().paint(&p, iconRect, Qt::AlignCenter, iconMode(*this),
                 isChecked() ? QIcon::On : QIcon::Off);

    p.setFont(font());
    p.setPen(isEnabled() ? kText : kTextDisabled);
    const QFontMetrics fm(font());
    // QRect::bottom() is the last row inside the rectangle: 5 + 32 - 1 = 36 here, so the text
    // starts at 40, matching the 5 + 32 + 3 in sizeHint.
    int y = iconRect.bottom() + 4;
    for (const QString& line : captionLines()) {
        p.drawText(QRect(2, y, width() - 4, fm.lineSpacing()),
                   Qt::AlignHCenter | Qt::AlignTop | mnemonicFlag(*this), line);
        y += fm.lineSpacing();
    }
}

// ---------------------------------------------------------------------------

RibbonSmallButton::RibbonSmallButton(QWidget* parent) : QToolButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(kSmallIcon, kSmallIcon));
    setFont(captionFont(9));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A caption 40 wide gives 4 + 16 + 4 + 40 + 6 = 70 pixels. Without a caption its gap is dropped
// too, leaving 26.
QSize RibbonSmallButton::sizeHint() const {
    const QFontMetrics fm(font());
    const int tw = textWidth(fm, text().trimmed());
    return {4 + iconSize().width() + (tw > 0 ? 4 + tw : 0) + 6,
            std::max(iconSize().height(), fm.height()) + 6};
}

void RibbonSmallButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintPlate(p, rect(), lookOf(*this), 2.5);
    const QSize is = iconSize();
    const QRect iconRect(4, (height() - is.height()) / 2, is.width(), is.height());
    icon().paint(&p, iconRect, Qt::AlignCenter, iconMode(*this),
                 isChecked() ? QIcon::On : QIcon::Off);
    p.setFont(font());
    p.setPen(isEnabled() ? kText : kTextDisabled);
    // The icon's last column is 19, so the text starts at 24, the 4 + 16 + 4 that sizeHint allows
    // for.
    p.drawText(QRect(iconRect.right() + 5, 0, width() - iconRect.right() - 5, height()),
               Qt::AlignLeft | Qt::AlignVCenter | mnemonicFlag(*this), text().trimmed());
}

// ---------------------------------------------------------------------------

RibbonApplicationButton::RibbonApplicationButton(QWidget* parent) : QToolButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setIconSize(QSize(26, 26));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RibbonApplicationButton::sizeHint() const {
    return {46, 46};
}

// Compares squared distances from the centre, so no root is needed. At 46 by 46 the radius is 23:
// a click at (3, 3) gives 400 + 400 = 800, more than 529, and misses.
bool RibbonApplicationButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    const qreal r = std::min(width(), height()) / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void RibbonApplicationButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    // The inset of 1.5 leaves room for the rim's pen and the halo, so a 46-pixel button gets a
    // disc of 43.
    const QRectF disc((width() - side) / 2.0 + 1.5, (height() - side) / 2.0 + 1.5, side - 3,
                      side - 3);

    const Look look = lookOf(*this);
    QColor light(0x74, 0xaa, 0xe6), dark(0x1b, 0x55, 0x98), rim(0x15, 0x45, 0x7c);
    if (!isEnabled()) {
        light = QColor(0xc9, 0xcf, 0xd6);
        dark = QColor(0x8e, 0x97, 0xa2);
        rim = QColor(0x7b, 0x84, 0x8f);
    } else if (look == Look::Pressed) {
        light = QColor(0x4b, 0x86, 0xca);
        dark = QColor(0x14, 0x45, 0x7e);
    } else if (look == Look::Hover) {
        light = QColor(0x92, 0xc3, 0xf5);
        dark = QColor(0x25, 0x68, 0xb1);
    }

    // A soft halo, then the disc lit from below like glass, then a gloss on
    // its upper half.
    if (look == Look::Hover) {
        // Drawn before the disc, which covers all but the thin ring of the halo outside its edge.
        QRadialGradient halo(disc.center(), side / 2.0);
        halo.setColorAt(0.80, QColor(0xff, 0xd8, 0x6a, 150));
        halo.setColorAt(1.0, QColor(0xff, 0xd8, 0x6a, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(QRectF(rect()));
    }
    // Centred on the disc's lowest point, which puts the light colour at the bottom and the dark
    // one at the top.
    QRadialGradient body(QPointF(disc.center().x(), disc.bottom()), disc.height() * 0.95);
    body.setColorAt(0.0, light);
    body.setColorAt(1.0, dark);
    p.setPen(QPen(rim, 1.0));
    p.setBrush(body);
    p.drawEllipse(disc);

    QRectF glossRect(disc.left() + disc.width() * 0.14, disc.top() + 1.5, disc.width() * 0.72,
                     disc.height() * 0.50);
    QLinearGradient gloss(glossRect.topLeft(), glossRect.bottomLeft());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 170));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawEllipse(glossRect);

    const QSize is = iconSize();
    const QRect iconRect(int(disc.center().x() - is.width() / 2.0),
                         int(disc.center().y() - is.height() / 2.0), is.width(), is.height());
    icon().paint(&p, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    // The look is Hover for keyboard focus as well as for the mouse, so the dotted ring also
    // appears when the pointer is over a focused button. A pressed or disabled one has no ring.
    if (hasFocus() && look == Look::Hover) {
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(disc.adjusted(3, 3, -3, -3));
    }
}
