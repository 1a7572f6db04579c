/*
 * Builds a bold heading label whose size is one and a half times its starting font, so 10 points
 * become 15.
 */
#include "platform/widgets/window_heading.h"

#include <QLabel>

QLabel* Window_Heading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setObjectName(QStringLiteral("lblHeading"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    heading->setFont(font);
    heading->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    return heading;
}
