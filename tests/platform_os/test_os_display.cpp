// Whether a window can be shown, read from the environment Qt's start reads.

#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/os/system_info.h"

namespace {

// A table drives the check: each row sets or unsets the three environment variables, then compares
// os::displayAvailable() with the expected answer. A named platform decides which display counts:
// with "xcb", ":0" gives true and "wayland-0" alone gives false. The list "wayland;xcb" is
// satisfied by either display, and offscreen or vnc need none. The variables belong to the whole
// process, so the test saves them first and puts them back at the end.
struct DisplayCase {
    const char* display;   // nullptr: unset
    const char* wayland;   // WAYLAND_DISPLAY
    const char* platform;  // QT_QPA_PLATFORM
    bool available;
};

// A null value removes the variable, an empty string leaves it set but empty; the table needs both
// states.
void set(const char* name, const char* value) {
    if (value) {
        qputenv(name, QByteArray(value));
    } else {
        qunsetenv(name);
    }
}

TEST(DisplayAvailable, FollowsThePlatformQtWillUse) {
    const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                qgetenv("QT_QPA_PLATFORM")};
    const DisplayCase cases[] = {
        {nullptr, nullptr, nullptr, false},
        {"", "", "", false},  // set but empty is no display
        {":0", nullptr, nullptr, true},
        {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, "xcb", false},
        {":0", nullptr, "xcb", true},
        {nullptr, "wayland-0", "xcb", false},  // X asked for, only Wayland there
        {":0", nullptr, "wayland", false},
        {nullptr, "wayland-0", "wayland-egl", true},
        {nullptr, "wayland-0", "wayland;xcb", true},
        {":0", nullptr, "wayland;xcb", true},
        {nullptr, nullptr, "wayland;xcb", false},
        {nullptr, nullptr, "offscreen", true},
        {nullptr, nullptr, "vnc:size=800x600", true},
        {nullptr, nullptr, "xcb:nograb", false},
    };
    for (const DisplayCase& c : cases) {
        set("DISPLAY", c.display);
        set("WAYLAND_DISPLAY", c.wayland);
        set("QT_QPA_PLATFORM", c.platform);
        // EXPECT, not ASSERT: a failing row must not skip the restore after the loop.
        EXPECT_EQ(os::displayAvailable(), c.available)
            << "DISPLAY=" << (c.display ? c.display : "(unset)")
            << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "(unset)")
            << " QT_QPA_PLATFORM=" << (c.platform ? c.platform : "(unset)");
    }
    set("DISPLAY", saved[0].isNull() ? nullptr : saved[0].constData());
    set("WAYLAND_DISPLAY", saved[1].isNull() ? nullptr : saved[1].constData());
    set("QT_QPA_PLATFORM", saved[2].isNull() ? nullptr : saved[2].constData());
}

}  // namespace
