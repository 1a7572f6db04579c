// Design sizes on small screens: the window and its frame stay on the screen.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/widgets/screen_fit.h"

namespace {

// Sizes are derived from the primary screen's available area, so the checks do not depend on one
// resolution.
TEST(ScreenFit, DesignSizeShrinksToTheScreenWithRoomForTheFrame) {
    QWidget window;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize small(area.width() / 2, area.height() / 2);
    EXPECT_EQ(sizeWithinScreen(&window, small), small) << "what fits is kept";

    const QSize huge = area.size() * 2;
    const QSize fitted = sizeWithinScreen(&window, huge);
    EXPECT_LT(fitted.width(), area.width());
    EXPECT_LT(fitted.height(), area.height() - 20) << "room for a title bar";

    // The minimum exceeds the screen by 10 pixels each way, so it must win over both the requested
    // half size and the screen limit. Set last, as it would upset the earlier checks.
    window.setMinimumSize(area.size() + QSize(10, 10));
    EXPECT_EQ(sizeWithinScreen(&window, small), window.minimumSize()) << "never below the minimum";
}

TEST(ScreenFit, CentredRectKeepsTheTitleBarOnTheScreen) {
    QWidget window;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A design that fits, one that leaves no room for a frame, and one far too large.
    for (const QSize design : {QSize(200, 100), area.size(), area.size() * 3}) {
        const QRect rect = centredOnScreen(&window, design);
        EXPECT_TRUE(area.contains(rect)) << design.width() << "x" << design.height();
        EXPECT_GE(rect.top() - area.top(), 20) << "title bar above the client area";
        // Integer centres can differ by one pixel when the leftover width is odd.
        EXPECT_LE(std::abs(rect.center().x() - area.center().x()), 1);
    }
}

}  // namespace
