// Dates and timestamps read from the server's text: the fixed-format reader
// gives exactly what the general parser gave, in the local time zone, with
// its gaps and overlaps; texts of other shapes still reach the general
// parser. The wall-clock reader keeps the text's date and time of day.

#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <ctime>

#include "platform/db/session.h"
#include "platform/db/timestamp_text.h"
#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// How the result layer read these texts before it had a reader of its own.
QDateTime generalTimestamp(const QByteArray& text) {
    QString value = QString::fromLatin1(text);
    const int zone = value.indexOf(QLatin1Char('+'), 19);
    if (zone > 0) value.truncate(zone);
    QDateTime parsed = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(value.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return parsed;
}

QDate generalDate(const QByteArray& text) {
    return QDate::fromString(QString::fromLatin1(text).left(10), Qt::ISODate);
}

QDateTime fixedTimestamp(const QByteArray& text) {
    return db::timestampFromText(text.constData(), int(text.size()));
}

// Equal as values and alike in every part a caller can see.
::testing::AssertionResult same(const QDateTime& a, const QDateTime& b) {
    if (a.isValid() != b.isValid() || a.timeSpec() != b.timeSpec() || a.date() != b.date() ||
        a.time() != b.time() || (a.isValid() && a.toMSecsSinceEpoch() != b.toMSecsSinceEpoch()))
        return ::testing::AssertionFailure()
               << a.toString(Qt::ISODateWithMs).toStdString() << " zone kind " << int(a.timeSpec())
               << " vs " << b.toString(Qt::ISODateWithMs).toStdString() << " zone kind "
               << int(b.timeSpec());
    return ::testing::AssertionSuccess();
}

// Runs under a zone with summer time, so that local times in its gap and
// overlap are exercised; the earlier zone comes back afterwards.
class TimestampText : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* tz = std::getenv("TZ");
        hadZone = tz != nullptr;
        if (tz) oldZone = tz;
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    static void TearDownTestSuite() {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        tzset();
    }
    static inline bool hadZone = false;
    static inline QByteArray oldZone;
};

TEST_F(TimestampText, SameAsTheGeneralParserForEveryShape) {
    const char* texts[] = {
        "2026-12-21 14:03:50",    // the usual
        "2026-12-21 14:03:50.1",  // fractions of every length the server writes
        "2026-12-21 14:03:50.12",
        "2026-12-21 14:03:50.123",
        "2026-12-21 14:03:50.1234",
        "2026-12-21 14:03:50.12345",
        "2026-12-21 14:03:50.123456",
        "2026-12-21 14:03:50.0005",  // rounding at half a millisecond
        "2026-12-21 14:03:50.9994",
        "2026-12-21 14:03:50.9995",  // rounds into the next second
        "2026-12-31 23:59:59.999999",
        "2026-12-31 23:59:59.9995",  // ... and the next year
        "1999-12-31 23:59:59",
        "2000-01-01 00:00:00",
        "2000-02-29 12:00:00",
        "1900-02-29 12:00:00",  // no such day
        "2026-02-29 12:00:00",
        "2026-04-31 00:00:00",
        "2026-13-01 00:00:00",
        "0001-01-01 00:00:00",
        "0000-01-01 00:00:00",
        "9999-12-31 23:59:59.999",
        "1970-01-01 00:00:00",
        "1969-12-31 23:59:59",
        "2026-03-29 01:59:59",
        "2026-03-29 02:00:00",  // the spring gap in Berlin
        "2026-03-29 02:30:00",
        "2026-03-29 03:00:00",
        "2026-10-25 01:59:59",
        "2026-10-25 02:30:00",  // the autumn overlap
        "2026-10-25 03:00:00",
        "2026-12-21 14:03:50+01",
        "2026-12-21 14:03:50.5+05:30",  // zones are dropped
        "2026-12-21 14:03:50-05",
        "2026-12-21 14:03:50Z",  // ... these were not
        "2026-12-21 24:00:00",
        "2026-12-21 23:60:00",
        "2026-12-21 23:59:60",
        "2026-12-21 14:03:50.",
        "2026-12-21 14:03:50.12a",
        "2026-12-21 14:03:50 ",
        "2026-12-21T14:03:50",
        "2026-12-21 14:03",
        "2026-12-21",
        "",
        "infinity",
        "-infinity",
        "2026-12-21 14:03:50 BC",
        "0044-03-15 12:00:00 BC",
        "10000-01-01 00:00:00",
        "21/12/2026 14:03:50",
        "12/21/2026 14:03:50.25",
        "2026-1x-21 14:03:50",
        "+026-12-21 14:03:50",
        "2026-12-21 14:03:50.1234567890123",
    };
    for (const char* t : texts) {
        const QByteArray text(t);
        EXPECT_TRUE(same(fixedTimestamp(text), generalTimestamp(text))) << t;
        EXPECT_EQ(db::dateFromText(text.constData(), int(text.size())), generalDate(text)) << t;
    }
    // The zone really is in force: winter and summer offsets differ.
    EXPECT_EQ(fixedTimestamp("2026-12-21 14:03:50").offsetFromUtc(), 3600);
    EXPECT_EQ(fixedTimestamp("2026-07-01 14:03:50").offsetFromUtc(), 7200);
}

TEST_F(TimestampText, EveryMicrosecondFractionRoundsAsBefore) {
    // The server writes up to six digits and drops trailing zeros.
    for (int digits = 1; digits <= 6; ++digits) {
        int limit = 1;
        for (int i = 0; i < digits; ++i) limit *= 10;
        const int step = digits == 6 ? 7 : 1;  // every seventh of a million, still ~140 000
        for (int f = 0; f < limit; f += step) {
            const QByteArray text =
                "2026-12-31 23:59:59." + QByteArray::number(f).rightJustified(digits, '0');
            const QDateTime a = fixedTimestamp(text), b = generalTimestamp(text);
            if (!same(a, b)) {
                ADD_FAILURE() << text.constData() << ": " << same(a, b).message();
                return;
            }
        }
    }
}

TEST_F(TimestampText, ValuesFromTheServerMatchTheirText) {
    TestDatabase database;
    db::Session& session = database.admin();
    const QStringList values = {
        QStringLiteral("2026-12-21 14:03:50"),
        QStringLiteral("2026-12-21 14:03:50.123456"),
        QStringLiteral("2026-12-31 23:59:59.9996"),
        QStringLiteral("2026-03-29 02:30:00"),
        QStringLiteral("2026-10-25 02:30:00"),
        QStringLiteral("infinity"),
        QStringLiteral("-infinity"),
        QStringLiteral("0044-03-15 12:00:00 BC"),
        QStringLiteral("12026-01-01 00:00:00"),
    };
    for (const char* style : {"ISO, MDY", "SQL, DMY", "German"}) {
        session.exec(QStringLiteral("SELECT set_config('DateStyle', $1, false)"),
                     {QString::fromLatin1(style)});
        for (const QString& v : values) {
            const db::Result r = session.exec(
                QStringLiteral("SELECT $1::timestamp, $1::timestamp::text, $1::timestamptz, "
                               "$1::timestamptz::text, $1::date, $1::date::text"),
                {v});
            const QString where = QString::fromLatin1(style) + QStringLiteral(": ") + v;
            ASSERT_EQ(r.value(0, 0).typeId(), QMetaType::QDateTime) << where.toStdString();
            EXPECT_TRUE(same(r.value(0, 0).toDateTime(), generalTimestamp(r.text(0, 1).toLatin1())))
                << where.toStdString();
            EXPECT_TRUE(same(r.toDateTime(0, 2), generalTimestamp(r.text(0, 3).toLatin1())))
                << where.toStdString();
            EXPECT_EQ(r.value(0, 4).toDate(), generalDate(r.text(0, 5).toLatin1()))
                << where.toStdString();
        }
    }
    session.exec(QStringLiteral("SELECT set_config('DateStyle', 'ISO, MDY', false)"));
    EXPECT_EQ(
        session.exec(QStringLiteral("SELECT '2026-12-21 14:03:50.25'::timestamp")).toDateTime(0, 0),
        QDateTime(QDate(2026, 12, 21), QTime(14, 3, 50, 250)));
}

TEST_F(TimestampText, WallClockKeepsTheDateAndTimeOfDayAsWritten) {
    struct Case {
        const char* text;
        const char* wallClock;  // "" for no valid time
    };
    const Case cases[] = {
        {"2026-12-21 14:03:50", "2026-12-21 14:03:50.000"},
        {"2026-07-01 14:03:50.123456", "2026-07-01 14:03:50.123"},
        {"2026-03-29 02:30:00", "2026-03-29 02:30:00.000"},  // in Berlin's spring gap
        {"2026-10-25 02:30:00", "2026-10-25 02:30:00.000"},  // ... and its autumn overlap
        {"2026-12-31 23:59:59.9995", "2027-01-01 00:00:00.000"},
        {"2026-12-21 14:03:50.5+05:30", "2026-12-21 14:03:50.500"},
        {"2026-02-29 12:00:00", ""},
        {"infinity", ""},
    };
    for (const Case& c : cases) {
        const QDateTime t = db::wallClockFromText(c.text, int(qstrlen(c.text)));
        EXPECT_EQ(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                  QString::fromLatin1(c.wallClock))
            << c.text;
        if (t.isValid()) {
            EXPECT_EQ(t.timeSpec(), Qt::UTC) << c.text;
        }
    }

    TestDatabase database;
    const db::Result r = database.admin().exec(QStringLiteral(
        "SELECT '2026-03-29 02:30:00'::timestamp, '2026-12-21 14:03:50+00'::timestamptz, "
        "NULL::timestamp, 42::bigint, 'text'"));
    EXPECT_EQ(r.wallClockValue(0, 0).toDateTime(),
              QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC));
    EXPECT_EQ(r.wallClockValue(0, 1).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_TRUE(r.wallClockValue(0, 2).isNull());
    for (int c = 3; c < 5; ++c) EXPECT_EQ(r.wallClockValue(0, c), r.value(0, c)) << c;
}

}  // namespace
