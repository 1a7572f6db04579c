// The fixed lists of the reset rule, the rule's stored columns and text, and
// the amounts the budget columns hold.

#include <gtest/gtest.h>

#include <QLocale>

#include "platform/report/formatters.h"
#include "remote_client/budgets/Budget_Rules.h"
#include "tests/support/test_database.h"

using namespace budgets;

namespace {

// A slot's index is its half hour counted from midnight, and the hour stays on the 24-hour clock
// beside am or pm: 26 is 13:00 pm. These lists are stored by index, so moving an entry would
// change the meaning of stored rules.
TEST(BudgetRules, FixedListsAsStored) {
    const QStringList halfHours = Half_Hour_Slots();
    ASSERT_EQ(halfHours.size(), 48);
    EXPECT_EQ(halfHours.first(), QStringLiteral("00:00 am"));
    EXPECT_EQ(halfHours[1], QStringLiteral("00:30 am"));
    EXPECT_EQ(halfHours[Default_Slot], QStringLiteral("08:30 am"));
    EXPECT_EQ(halfHours[23], QStringLiteral("11:30 am"));
    EXPECT_EQ(halfHours[24], QStringLiteral("12:00 pm"));
    EXPECT_EQ(halfHours[26], QStringLiteral("13:00 pm"));
    EXPECT_EQ(halfHours.last(), QStringLiteral("23:30 pm"));

    // Indexes 0 to 6 run from Sunday to Saturday, and a blank entry follows at 7. The texts are
    // compared letter for letter, and the weekly rule texts further down contain the same words.
    EXPECT_EQ(Weekdays(), (QStringList{"Sunday", "Monday", "Tuesday", "Wednsday", "Thursday",
                                       "Friday", "Saterday", ""}));
    EXPECT_EQ(Weekdays()[Default_Weekday], QStringLiteral("Monday"));

    const QStringList days = Month_Days();
    ASSERT_EQ(days.size(), 30);
    // The index is one less than the day, so 20 is the 21st. The list ends at the 30th.
    const QStringList expectedDays = {
        "1st",  "2nd",  "3rd",  "4th",  "5th",  "6th",  "7th",  "8th",  "9th",  "10th",
        "11th", "12th", "13th", "14th", "15th", "16th", "17th", "18th", "19th", "20th",
        "21st", "22nd", "23rd", "24th", "25th", "26th", "27th", "28th", "29th", "30th"};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(days[i], expectedDays[i] + QStringLiteral(" of Month"));

    EXPECT_EQ(Months().size(), 12);
    EXPECT_EQ(Months().first(), QStringLiteral("January"));
    EXPECT_EQ(Months().last(), QStringLiteral("December"));
}

// Each case is checked in both directions: the choice must give these columns, and the columns
// must give back an equal choice.
TEST(BudgetRules, EveryPeriodStoresItsIndexesAndText) {
    struct Case {
        const char* what;
        Reset_Choice choice;
        Reset_Columns stored;
    };
    // Starts from a default Reset_Choice, and set then changes single fields. What it leaves alone
    // keeps its default, which is why the daily case without a change expects slot 17, 08:30 am.
    auto choice = [](Reset_Mode mode, int period, auto set) {
        Reset_Choice c;
        c.mode = mode;
        c.period = period;
        set(c);
        return c;
    };
    const auto keep = [](Reset_Choice&) {};
    // The third number depends on the period: the slot for daily, the weekday for weekly, the day
    // for monthly, the month for yearly. Only weekly uses the fourth, for its slot, so weekday 3
    // at slot 27 is stored as 1, 3, 3, 27.
    const std::vector<Case> cases = {
        {"manual", choice(Reset_Mode::Manual, No_Period, keep), {0, 0, 0, 0, "Manual"}},
        {"daily default",
         choice(Reset_Mode::Automatic, Daily, keep),
         {1, 2, 17, 0, "Automatic - Daily 08:30 am"}},
        {"daily last slot",
         choice(Reset_Mode::Automatic, Daily, [](Reset_Choice& c) { c.dailySlot = 47; }),
         {1, 2, 47, 0, "Automatic - Daily 23:30 pm"}},
        {"weekly Wednesday 13:30",
         choice(Reset_Mode::Automatic, Weekly,
                [](Reset_Choice& c) {
                    c.weekday = 3;
                    c.weeklySlot = 27;
                }),
         {1, 3, 3, 27, "Automatic - Weekly Wednsday - 13:30 pm"}},
        {"weekly Saturday midnight",
         choice(Reset_Mode::Automatic, Weekly,
                [](Reset_Choice& c) {
                    // Slot 0 is a real choice, midnight, and must not be mistaken for an unset
                    // value and replaced by the default.
                    c.weekday = 6;
                    c.weeklySlot = 0;
                }),
         {1, 3, 6, 0, "Automatic - Weekly Saterday - 00:00 am"}},
        {"monthly 21st",
         choice(Reset_Mode::Automatic, Monthly, [](Reset_Choice& c) { c.monthDay = 20; }),
         {1, 4, 20, 0, "Automatic - Montlh 21st of Month"}},
        {"yearly March",
         choice(Reset_Mode::Automatic, Yearly, [](Reset_Choice& c) { c.month = 2; }),
         {1, 5, 2, 0, "Automatic - Yearly March"}},
        {"automatic without a period",
         choice(Reset_Mode::Automatic, No_Period, keep),
         {1, 0, 0, 0, ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Columns_From_Choice(c.choice), c.stored) << c.what;
        // What was stored shows the same choice again.
        const Reset_Columns& s = c.stored;
        // The text is not passed back, so the four numbers alone must carry the choice. Fields
        // they don't hold have to return as defaults for the comparison to succeed.
        EXPECT_EQ(Choice_From_Columns(s.ResetID, s.ResetHow, s.ResetWhen, s.ResetTime), c.choice)
            << c.what;
    }
}

// Numbers that fit no list must give a usable choice instead of an index past the end of a list.
// The values tried are mostly the first one beyond the list: 48 for slots, 30 for days, 12 for
// months.
TEST(BudgetRules, StoredRulesOutsideTheListsShowDefaults) {
    // A manual rule shows no period, whatever the other columns say.
    EXPECT_EQ(Choice_From_Columns(0, 3, 5, 9).period, No_Period);
    // An unknown ResetID is neither manual nor automatic, and turning that choice back into
    // columns gives the empty set, not the numbers that were read.
    EXPECT_EQ(Choice_From_Columns(7, 2, 1, 0).mode, Reset_Mode::Neither);
    EXPECT_EQ(Columns_From_Choice(Choice_From_Columns(7, 2, 1, 0)), Reset_Columns{});
    EXPECT_EQ(Choice_From_Columns(1, 2, 48, 0).dailySlot, Default_Slot);
    // Weekday and slot are both out of range here, one above and one below, and each falls back to
    // its own default.
    const Reset_Choice weekly = Choice_From_Columns(1, 3, 9, -1);
    EXPECT_EQ(weekly.weekday, Default_Weekday);
    EXPECT_EQ(weekly.weeklySlot, Default_Slot);
    EXPECT_EQ(Choice_From_Columns(1, 4, 30, 0).monthDay, Default_Month_Day);
    EXPECT_EQ(Choice_From_Columns(1, 5, 12, 0).month, Default_Month);
    // An unknown period becomes no period, while an unknown day or month within a known period
    // becomes that period's default.
    EXPECT_EQ(Choice_From_Columns(1, 9, 3, 0).period, No_Period);
}

TEST(BudgetRules, MoneyTextsAreExactAndShowTheSymbol) {
    struct Case {
        qint64 cents;
        const char* field;
    };
    // The sign stands before the symbol, cents are padded to two digits (-5 gives -R 0.05) and
    // thousands are not grouped. The last amount has 14 digits, which a double still carries to
    // the cent in the comparison with the report's text.
    const std::vector<Case> cases = {{0, "R 0.00"},
                                     {123550, "R 1235.50"},
                                     {-123550, "-R 1235.50"},
                                     {-5, "-R 0.05"},
                                     {99'999'999'999'999, "R 999999999999.99"}};
    for (const Case& c : cases) {
        const db::Money m = db::Money::fromCents(c.cents);
        EXPECT_EQ(Amount_Field_Text(m, QStringLiteral("R")), QString::fromLatin1(c.field));
        // The workstation's money text, as the reports print it.
        EXPECT_EQ(Money_Text(m, QStringLiteral("R")),
                  report::moneyText(double(c.cents) / 100, QLocale(), QStringLiteral("R")))
            << c.cents;
    }
    // The expected text is put together from the default locale's own sign, grouping and decimal
    // point, so the test doesn't depend on the machine's language settings.
    EXPECT_EQ(Money_Text(db::Money::fromCents(-123550), QStringLiteral("R")),
              QLocale().negativeSign() + QStringLiteral("R") + QLocale().toString(1235) +
                  QLocale().decimalPoint() + QStringLiteral("50"));
    // With an empty symbol the space after it disappears too.
    EXPECT_EQ(Amount_Field_Text(db::Money::fromCents(-700), QString()), QStringLiteral("-7.00"));
}

TEST(BudgetRules, AmountBoxReadsWhatWasTypedAndNothingElse) {
    const QString R = QStringLiteral("R");
    struct Case {
        const char* text;
        std::optional<qint64> cents;
    };
    // A minus counts only in front of the symbol, and spaces around the text are ignored: " -R 3 "
    // is -300 cents. A third decimal is refused, not rounded, and so are thousands commas and
    // exponents. An empty box or a lone symbol gives no amount, which differs from a typed 0.
    const std::vector<Case> cases = {{"12.5", 1250},          {"R 12.50", 1250},
                                     {" -R 3 ", -300},        {"-3.10", -310},
                                     {"R12", 1200},           {"0", 0},
                                     {"", std::nullopt},      {"R", std::nullopt},
                                     {"1.005", std::nullopt}, {"1,000.00", std::nullopt},
                                     {"--3", std::nullopt},   {"R -3", std::nullopt},
                                     {"abc", std::nullopt},   {"1e3", std::nullopt}};
    for (const Case& c : cases) {
        const auto amount = Parse_Amount_Field(QString::fromLatin1(c.text), R);
        // Stops at the first mismatch, so the cents below are compared only when both sides have a
        // value.
        ASSERT_EQ(amount.has_value(), c.cents.has_value()) << c.text;
        if (amount) {
            EXPECT_EQ(amount->cents(), *c.cents) << c.text;
        }
    }
}

// Compares the limit in the code with the real table, so a change to either the constant or the
// column width without the other fails here.
TEST(BudgetRules, LargestAmountIsWhatTheColumnHolds) {
    testing_support::TestDatabase database;
    db::Session& s = database.admin();
    // Tries the amount in all three columns at once, so the narrowest decides. The value goes in
    // as text cast to numeric, which avoids rounding through a double. The row is deleted again so
    // that the next call can reuse the key 'x'; any database error counts as not holding.
    const auto holds = [&](db::Money m) {
        try {
            s.exec(QStringLiteral("INSERT INTO Budgets (BudgetID, Budget, Used, Balance) "
                                  "VALUES ('x', $1::numeric, $1::numeric, $1::numeric)"),
                   {m.toText()});
            s.exec(QStringLiteral("DELETE FROM Budgets"));
            return true;
        } catch (const db::Error&) {
            return false;
        }
    };
    const db::Money step = db::Money::fromCents(1);
    for (const db::Money m : {Largest_Amount, -Largest_Amount}) {
        EXPECT_TRUE(Amount_Fits(m));
        EXPECT_TRUE(holds(m)) << m.toText().toStdString();
    }
    // One cent past the limit on either side must be refused by the check and the table alike,
    // which shows that the limit is exact and not merely low enough.
    for (const db::Money m : {Largest_Amount + step, -Largest_Amount - step}) {
        EXPECT_FALSE(Amount_Fits(m));
        EXPECT_FALSE(holds(m)) << m.toText().toStdString();
    }
}

}  // namespace
