/*
 * Pins down how Money reads text into whole cents, adds and subtracts them exactly, and writes
 * them back with two decimals. The tests share no state. Parsing is checked against a table of
 * texts, sums against a running double, and writing at the edges of the range.
 */
#include <gtest/gtest.h>

#include "platform/db/money.h"

#include <limits>

using db::Money;

namespace {

struct ParseCase {
    const char* text;
    std::optional<qint64> cents;
};

TEST(Money, ParsesTheServersTextsAndRefusesTheRest) {
    // Digits past the second decimal round half away from zero: 1.005 gives 101 cents and -1.005
    // gives -101, while 1.0049 stays at 100.
    const ParseCase cases[] = {
        {"0", 0},
        {"12", 1200},
        {"12.3", 1230},
        {"-12.34", -1234},
        {"+0.05", 5},
        {" 7.10 ", 710},
        {".5", 50},
        {"5.", 500},
        {"1.005", 101},
        {"-1.005", -101},
        {"1.0049", 100},
        {"85888.57", 8588857},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1,234.00", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"--1", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = Money::parse(QString::fromUtf8(c.text));
        // A mismatch ends the test here, so the cents below are compared only when both sides hold
        // a value.
        ASSERT_EQ(got.has_value(), c.cents.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(got->cents(), *c.cents) << c.text;
        }
    }
}

TEST(Money, SumsStayExactWhereDoublesDrift) {
    // Ten thousand calls of 0.10 and one of 85888.57 - 1000.00.
    Money total;
    double drifting = 0;
    for (int i = 0; i < 10000; ++i) {
        total += Money::fromText(u"0.10");
        drifting += 0.10;
    }
    total += Money::fromText(u"84888.57");
    drifting += 84888.57;
    EXPECT_EQ(total.toText(), QStringLiteral("85888.57"));
    EXPECT_NE(drifting, 85888.57);  // why the type exists
}

TEST(Money, WritesTheTextStatementsTake) {
    EXPECT_EQ(Money::fromCents(0).toText(), QStringLiteral("0.00"));
    // Whole units are 0 here, and an integer 0 carries no sign, so the minus must come from the
    // cents.
    EXPECT_EQ(Money::fromCents(-5).toText(), QStringLiteral("-0.05"));
    EXPECT_EQ(Money::fromCents(123456).toText(), QStringLiteral("1234.56"));
    // The smallest qint64 has no positive counterpart, so plainly negating it to write the digits
    // would overflow.
    EXPECT_EQ(Money::fromCents(std::numeric_limits<qint64>::min()).toText(),
              QStringLiteral("-92233720368547758.08"));
    EXPECT_EQ((Money::fromText(u"10.00") - Money::fromText(u"12.50")).toText(),
              QStringLiteral("-2.50"));
}

}  // namespace
