#include "platform/widgets/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace {

// Room for a title bar and borders before the window manager has framed the
// window and told their real size: generous for the common desktops.
const QSize Frame_Allowance(16, 48);

QRect availableArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1280, 800));
}

}  // namespace

QSize sizeWithinScreen(const QWidget* window, const QSize& design) {
    const QSize room = availableArea(window).size() - Frame_Allowance;
    return design.boundedTo(room).expandedTo(window->minimumSize());
}

QRect centredOnScreen(const QWidget* window, const QSize& design) {
    const QRect area = availableArea(window);
    QRect rect = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                     sizeWithinScreen(window, design), area);
    // The title bar sits above the client area: keep it clear of the top.
    const int titleRoom = Frame_Allowance.height() - Frame_Allowance.width() / 2;
    if (rect.top() < area.top() + titleRoom) rect.moveTop(area.top() + titleRoom);
    return rect;
}
