// The machine's time zone read once: the same zone for Qt and for local
// times as before, and a zone the user set is left alone.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <ctime>

#include "platform/os/system_info.h"

namespace {

// The offsets of a winter and a summer time, and the zone Qt reports.
struct ZoneView {
    QByteArray id;
    int winter, summer;
    bool operator==(const ZoneView&) const = default;
};

ZoneView zoneView() {
    return {QTimeZone::systemTimeZoneId(),
            QDateTime(QDate(2026, 1, 15), QTime(12, 0)).offsetFromUtc(),
            QDateTime(QDate(2026, 7, 15), QTime(12, 0)).offsetFromUtc()};
}

class KeepLocalTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        hadZone_ = qEnvironmentVariableIsSet("TZ");
        zone_ = qgetenv("TZ");
    }
    void TearDown() override {
        if (hadZone_)
            qputenv("TZ", zone_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool hadZone_ = false;
    QByteArray zone_;
};

TEST_F(KeepLocalTimeZone, UnsetZoneBecomesTheMachinesFileAndStaysTheSame) {
    qunsetenv("TZ");
    tzset();
    const ZoneView before = zoneView();
    os::keepLocalTimeZone();
#ifndef _WIN32
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
#endif
    EXPECT_EQ(zoneView().id, before.id);
    EXPECT_EQ(zoneView().winter, before.winter);
    EXPECT_EQ(zoneView().summer, before.summer);
}

TEST_F(KeepLocalTimeZone, ZoneTheUserSetIsKept) {
    qputenv("TZ", "Europe/Berlin");
    tzset();
    os::keepLocalTimeZone();
    EXPECT_EQ(qgetenv("TZ"), QByteArray("Europe/Berlin"));
    EXPECT_EQ(zoneView().winter, 3600);
    EXPECT_EQ(zoneView().summer, 7200);
}

}  // namespace
