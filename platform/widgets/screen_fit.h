#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// A window's design size, shrunk where the screen it opens on is smaller, so
// that the window and the window manager's frame around it (title bar and
// borders) stay on that screen. Never below the window's minimum size.
QSize sizeWithinScreen(const QWidget* window, const QSize& design);

// The window's design size (as sizeWithinScreen) centred on that screen's
// free area, as a client-area rectangle for QWidget::setGeometry.
QRect centredOnScreen(const QWidget* window, const QSize& design);
