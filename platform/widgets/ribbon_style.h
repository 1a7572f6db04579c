#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPainter;
class QRectF;

// Colours, fonts and the few shapes every ribbon part paints, kept in one
// place so the bar, its buttons and the application menu stay one family.
// The ribbon paints itself rather than relying on a widget style, so it looks
// the same under Fusion, the Windows style and a bare offscreen platform.
namespace ribbon_style {

inline const QColor kText{0x26, 0x2c, 0x35};
inline const QColor kTextDisabled{0xa3, 0xaa, 0xb3};
inline const QColor kCaptionText{0x5c, 0x66, 0x75};
inline const QColor kAccent{0x23, 0x5a, 0x9c};
inline const QColor kTopLight{0xf7, 0xf9, 0xfc};
inline const QColor kTopDark{0xe3, 0xe9, 0xf1};
inline const QColor kPanelLight{0xff, 0xff, 0xff};
inline const QColor kPanelDark{0xec, 0xf0, 0xf6};
inline const QColor kBorder{0xb9, 0xc4, 0xd2};
inline const QColor kSeparator{0xd0, 0xd7, 0xe1};

enum class Look { Plain, Hover, Pressed, Checked };

// The caption font: the platform's ribbon face where present, a metric
// look-alike elsewhere.
QFont captionFont(qreal pointSize = 9.0);

// The rounded hover / pressed plate behind buttons and tabs; Plain paints
// nothing.
void paintPlate(QPainter& p, const QRectF& rect, Look look, qreal radius = 3.0);

// Caption without its "&" accelerator markers ("&&" stays one "&"), for
// measuring and for places that show no underline.
QString withoutMnemonic(const QString& text);

}  // namespace ribbon_style
