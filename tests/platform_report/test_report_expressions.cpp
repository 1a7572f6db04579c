// The expression language and the formatters, as tables of cases.
#include <gtest/gtest.h>

#include <QHash>

#include "platform/report/expression.h"
#include "platform/report/formatters.h"

using namespace report;

namespace {

// A row, the window's variables and fixed counters, bound the way the
// layout binds them: fields first, then variables.
class Scope final : public Binder, public EvalContext {
public:
    // The locale is set outright so that the expected texts do not depend on the machine's
    // settings.
    Scope() {
        fmt_.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        addField(QStringLiteral("Extension"), Value(QStringLiteral("2001")));
        addField(QStringLiteral("Duration"), Value(qint64(3661)));
        addField(QStringLiteral("CallCost"), Value(12.5));
        addField(QStringLiteral("CallType"), Value(QStringLiteral("IT")));
        addField(QStringLiteral("CallDateTime"),
                 Value(QDateTime(QDate(2024, 3, 5), QTime(0, 10, 5))));
        addField(QStringLiteral("Afternoon"), Value(QDateTime(QDate(2024, 3, 5), QTime(13, 5, 0))));
        addField(QStringLiteral("Noon"), Value(QDateTime(QDate(2024, 3, 5), QTime(12, 30, 0))));
        addField(QStringLiteral("Empty"), Value());
        // The name of this column reads like an aggregate call. Its value 7 differs from the 42
        // that aggregate() returns, so a result tells which of the two was bound.
        addField(QStringLiteral("COUNT(Extension)"), Value(qint64(7)));
        addField(QStringLiteral("PinCode"), Value(QStringLiteral("4455")));
        // Keys have to be in lower case, because variableSlot() lowers each name before variable()
        // looks it up.
        variables_.insert(QStringLiteral("page_split"), Value(QStringLiteral("1")));
        variables_.insert(QStringLiteral("level"), Value(QStringLiteral("5")));
        variables_.insert(QStringLiteral("companyname"), Value(QStringLiteral("Acme Ltd")));
    }

    // Both lists grow together and the index is the slot. A field has to be added before eval(),
    // which binds names to slots.
    void addField(const QString& name, Value v) {
        names_ << name;
        values_.push_back(std::move(v));
    }

    // Returns -1 when no field has the name, which leaves the name open to be bound as a variable.
    // The first of two equal names wins.
    int fieldSlot(const QString& name) override {
        for (int i = 0; i < names_.size(); ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Accepts any name and appends a slot for it, even for a repeated one. An unknown name is not
    // an error: variable() finds no entry and gives a default Value, which prints as empty text.
    int variableSlot(const QString& name) override {
        variableNames_ << name.toLower();
        return int(variableNames_.size()) - 1;
    }
    // All aggregates share slot 0, since aggregate() gives 42 whatever the slot. These tests check
    // how the call is bound, not the summing.
    int aggregateSlot(const Node&) override { return 0; }

    Value field(int slot) const override { return values_[size_t(slot)]; }
    Value variable(int slot) const override { return variables_.value(variableNames_[slot]); }
    // Page, Line and ReportLine give different numbers, so an expression that mixes them up prints
    // the wrong one. The remaining system values read as 0.
    Value system(SystemValue which) const override {
        switch (which) {
            case SystemValue::Date:
                return Value(QDate(2024, 3, 5));
            case SystemValue::Time:
                return Value(QStringLiteral("14:07:09"));
            case SystemValue::Page:
                return Value(qint64(3));
            case SystemValue::Line:
                return Value(qint64(4));
            case SystemValue::ReportLine:
                return Value(qint64(40));
            default:
                return Value(qint64(0));
        }
    }
    Value aggregate(int) const override { return Value(qint64(42)); }
    const Formatting& formatting() const override { return fmt_; }

    // Binding has to come before evaluation, because it hands out the slots that evaluation reads.
    // This object does both jobs, so the slot numbers agree. An ExpressionError from any step goes
    // on to the caller, and the result is the printed text, not the raw value.
    QString eval(const QString& text) {
        Expression e(text);
        e.bind(*this);
        return displayText(e.evaluate(*this), fmt_);
    }

    // Public so that a test can set the currency symbol before it evaluates.
    Formatting fmt_;

private:
    QStringList names_;
    std::vector<Value> values_;
    QStringList variableNames_;
    QHash<QString, Value> variables_;
};

// `expected` is the whole printed text in the first table, but only a part of the error message in
// the table of faults.
struct Case {
    const char* expression;
    const char* expected;
};

}  // namespace

TEST(ReportExpressions, EvaluateToTheTextTheyPrint) {
    // Some results need a second look. Text that reads as a number is added as one (Extension + 1
    // is 2002), while other text is joined. Division by zero gives 0 instead of an error. Results
    // print with at most 15 significant digits. The smallest 64-bit number is written as
    // -9223372036854775807 - 1, because its digits without the sign do not fit. Trunc of 1.5e20
    // stops at the largest 64-bit number, and FormatNumber bounds its count of decimals at both
    // ends, so -3 acts as 0.
    const Case cases[] = {
        // fields and variables, names without regard to case
        {"Extension", "2001"},
        {"extension", "2001"},
        {"[Extension]", "2001"},
        {"CompanyName", "Acme Ltd"},
        {"[COMPANYNAME]", "Acme Ltd"},
        {"NotAnsweredByTheWindow", ""},
        {"Empty", ""},
        // a dataset column named after an aggregate is that column
        {"COUNT(Extension)", "7"},
        {"[COUNT(Extension)]", "7"},
        {"SUM(Duration)", "42"},
        // system values
        {"Date", "05/03/2024"},
        {"Time", "14:07:09"},
        {"Page#", "3"},
        {"Line#", "4"},
        {"ReportLine#", "40"},
        // arithmetic
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"5 / 0", "0"},
        {"5 div 0", "0"},
        {"-Duration + 1", "-3660"},
        {"CallCost * 2", "25"},
        {"Duration / 60", "61.0166666666667"},
        {"Extension + 1", "2002"},
        {"'Ext ' + Extension", "Ext 2001"},
        {"'Page ' + Page#", "Page 3"},
        {"'it''s'", "it's"},
        {"\"double\"", "double"},
        // comparisons and logic
        {"Duration > 3600", "True"},
        {"Duration <= 3600", "False"},
        {"Trim([Page_Split]) = '1'", "True"},
        {"Page_Split = 1", "True"},
        {"CallType = 'IT'", "True"},
        {"CallType <> 'IT'", "False"},
        {"'abc' < 'abd'", "True"},
        {"Empty = ''", "True"},
        {"not (1 = 2)", "True"},
        {"1 = 1 and 2 = 3", "False"},
        {"1 = 2 or 2 = 2", "True"},
        {"CallDateTime < Afternoon", "True"},
        {"CallDateTime > '2024-03-05'", "True"},
        {"CallDateTime < '2024-03-05T00:10:06'", "True"},
        {"CallDateTime < '2024-03-05 00:10:06'", "True"},
        {"FormatDateTime('dd mmm yyyy hh:nn', '2024-02-29 23:59:00')", "29 Feb 2024 23:59"},
        {"IIF(Duration > 60, 'long', 'short')", "long"},
        {"IIF(IsEmpty(Empty), 'No Department Assigned', Empty)", "No Department Assigned"},
        // text functions
        {"Trim('  a b  ')", "a b"},
        {"UpperCase(CallType) + LowerCase('X')", "ITx"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Length(Extension)", "4"},
        {"Round(2.5)", "3"},
        {"Round(2.345, 2)", "2.35"},
        {"Trunc(-2.7)", "-2"},
        {"Abs(-4)", "4"},
        {"FormatNumber(1234.567, 1)", "1,234.6"},
        // formatters
        {"Convert_SSSS_to_HHMMSS(Duration)", "01:01:01"},
        {"DurationText(59)", "00:00:59"},
        {"MoneyText(CallCost)", "12.50"},
        {"MoneyText(1234.5)", "1,234.50"},
        {"FormatDateTime('dd/mm/yyyy  hh:mm:ss am/pm', CallDateTime)", "05/03/2024  12:10:05 am"},
        {"FormatDateTime('dd/mm/yyyy  hh:mm:ss am/pm', Afternoon)", "05/03/2024  01:05:00 pm"},
        {"FormatDateTime('dd/mm/yyyy  hh:mm:ss am/pm', Noon)", "05/03/2024  12:30:00 pm"},
        {"FormatDateTime('ddd, dd mmmm yyyy', CallDateTime)", "Tue, 05 March 2024"},
        {"FormatDateTime('dddd d mmm yy, hh:nn', Afternoon)", "Tuesday 5 Mar 24, 13:05"},
        {"FormatDateTime('yyyy-mm-dd \"at\" h:mm AM/PM', Afternoon)", "2024-03-05 at 1:05 PM"},
        {"HourText(0)", "0 am"},
        {"HourText(12)", "12 am"},
        {"HourText(13)", "13 pm"},
        {"HourText(24)", "24 pm"},
        {"MaskedCode(PinCode, Level)", "4455"},
        {"MaskedCode(PinCode, '1')", "*****"},
        // whole numbers that would overflow go on as doubles, never wrap
        {"9223372036854775807 + 1", "9.22337203685478e+18"},
        {"-9223372036854775807 - 2", "-9.22337203685478e+18"},
        {"4611686018427387904 * 4", "1.84467440737096e+19"},
        {"99999999999999999999", "1e+20"},
        {"Abs(-9223372036854775807 - 1)", "9.22337203685478e+18"},
        {"(-9223372036854775807 - 1) div -1", "9.22337203685478e+18"},
        {"Trunc(10000000000 * 10000000000 * 1.5)", "9223372036854775807"},
        {"FormatNumber(1.5, 2000000000)", "1.50000000000000000000"},
        {"FormatNumber(1.5, -3)", "2"},
    };
    for (const Case& c : cases) {
        // A new Scope for each case, so that slots handed out for one expression cannot affect the
        // next.
        Scope scope;
        try {
            EXPECT_EQ(scope.eval(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected))
                << c.expression;
        } catch (const ExpressionError& e) {
            // Catching here records the failure under its expression and lets the rest of the
            // table run.
            ADD_FAILURE() << c.expression << ": " << e.message().toStdString();
        }
    }
}

TEST(ReportExpressions, DurationTextFollowsTheConversionRules) {
    // Negative durations print as zero. Hours take at least two digits and do not roll over into
    // days: 86400 seconds is 24:00:00 and 360000 is 100:00:00. For 3661, one hour leaves 61
    // seconds, which is one minute and one second.
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},     {-5, "00:00:00"},      {1, "00:00:01"},         {59, "00:00:59"},
        {60, "00:01:00"},    {3599, "00:59:59"},    {3661, "01:01:01"},      {86399, "23:59:59"},
        {86400, "24:00:00"}, {360000, "100:00:00"}, {3600000, "1000:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(durationText(seconds), QLatin1String(text)) << seconds;
}

TEST(ReportExpressions, MoneyTextHasTheCurrencySymbolAndTwoDecimalsInTheWorkstationsFormat) {
    // The locales are named outright, so the result does not depend on the workstation that runs
    // the test.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale southAfrica(QLocale::English, QLocale::SouthAfrica);
    const QString r = QStringLiteral("R");
    EXPECT_EQ(moneyText(1235.5, us, r), QStringLiteral("R1,235.50"));
    // The minus sign goes before the symbol, not between the symbol and the digits.
    EXPECT_EQ(moneyText(-1235.5, us, r), QStringLiteral("-R1,235.50"));
    EXPECT_EQ(moneyText(0, us, r), QStringLiteral("R0.00"));
    EXPECT_EQ(moneyText(-0.004, us, r), QStringLiteral("R0.00"));  // no "-R0.00"
    // The locale decides only the separators; the symbol stays in front even where local custom
    // puts it last.
    EXPECT_EQ(moneyText(1234.5, german, QStringLiteral("€")), QStringLiteral("€1.234,50"));
    EXPECT_EQ(moneyText(-1.5, us, QStringLiteral("US$ ")), QStringLiteral("-US$ 1.50"));
    // Through the expression, with the program's symbol.
    Scope scope;
    scope.fmt_.currencySymbol = r;
    EXPECT_EQ(scope.eval(QStringLiteral("MoneyText(CallCost)")), QStringLiteral("R12.50"));
    // 12.5 times -100 is -1250, which shows the sign, the symbol and the grouping together.
    EXPECT_EQ(scope.eval(QStringLiteral("MoneyText(-CallCost * 100)")),
              QStringLiteral("-R1,250.00"));
    // FormatNumber leaves the symbol out although the same formatting is in use.
    EXPECT_EQ(scope.eval(QStringLiteral("FormatNumber(CallCost, 2)")), QStringLiteral("12.50"));
    // The spreadsheet shows the same, the symbol quoted as text.
    EXPECT_EQ(spreadsheetMoneyFormat(QString()), QStringLiteral("#,##0.00"));
    // The part after the semicolon is for negative amounts. It carries its own minus sign before
    // the symbol, so a cell reads like the text from moneyText().
    EXPECT_EQ(spreadsheetMoneyFormat(r), QStringLiteral("\"R\"#,##0.00;-\"R\"#,##0.00"));
    // A quote within the symbol cannot stand inside quoted text. The quoted part is closed after
    // a, the quote is written with a backslash, and a new quoted part opens for b.
    EXPECT_EQ(spreadsheetMoneyFormat(QStringLiteral("a\"b")),
              QStringLiteral("\"a\"\\\"\"b\"#,##0.00;-\"a\"\\\"\"b\"#,##0.00"));

    // Without a symbol argument only the number is printed, and a negative amount that rounds to
    // zero loses its sign here too.
    EXPECT_EQ(moneyText(0, us), QStringLiteral("0.00"));
    EXPECT_EQ(moneyText(1234567.891, us), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(moneyText(-2.5, us), QStringLiteral("-2.50"));
    EXPECT_EQ(moneyText(-0.001, us), QStringLiteral("0.00"));
    // Stored just below the half, printed as the figure suggests.
    EXPECT_EQ(moneyText(2.675, us), QStringLiteral("2.68"));
    // As a double, 1.005 is slightly less than 1.005, so plain rounding to two decimals would
    // print 1.00.
    EXPECT_EQ(moneyText(1.005, us), QStringLiteral("1.01"));
    EXPECT_EQ(moneyText(1234.5, german), QStringLiteral("1.234,50"));
    // The expected text comes from the locale itself, because the separators for South Africa
    // depend on the locale data that Qt carries.
    EXPECT_EQ(moneyText(1234.5, southAfrica), southAfrica.toString(1234.5, 'f', 2));
}

TEST(ReportExpressions, MaskedCodeShowsTheCodeOnlyToLevelsFiveAndNine) {
    // The level has to be exactly 5 or 9 once outer spaces are trimmed, so " 9 " shows the code
    // but "99" does not. Empty or unreadable levels hide it. The mask has five stars although the
    // code has four digits, so it does not give away the length.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "*****"},  {"1", "*****"}, {"5", "4455"},  {"9", "4455"},  {" 9 ", "4455"},
        {"99", "*****"}, {"", "*****"},  {"2", "*****"}, {"x", "*****"},
    };
    for (const auto& [level, shown] : cases)
        EXPECT_EQ(maskedCode(QStringLiteral("4455"), QString::fromUtf8(level)),
                  QString::fromUtf8(shown))
            << level;
}

// Private numbers hide their last digits by whole characters: half an emoji
// left behind showed as "?" and leaked that something was there.
TEST(ReportExpressions, MaskingHidesWholeCharacters) {
    // Two code points that a reader sees as one character, so they have to be hidden or kept
    // together.
    const QString acute = QStringLiteral("e\u0301");              // e and a combining acute
    // Four UTF-16 units that form one flag; cutting by units or by code points would leave a part
    // of it behind.
    const QString flag = QStringLiteral("\U0001F1FF\U0001F1E6");  // two regional indicators
    struct Case {
        QString text;
        int count;
        QString shown;
    };
    // Each hidden character becomes one x, however many units it takes: in 9, emoji, 1, 2, 3 a
    // count of 4 leaves only the 9. The number of x's equals the count even when the text is
    // shorter, so "12" with 4 gives xxxx and empty text with 2 gives xx. A count of 0 changes
    // nothing.
    const Case cases[] = {
        {QStringLiteral("0215551234"), 4, QStringLiteral("021555xxxx")},
        {QStringLiteral("9\U0001F600123"), 4, QStringLiteral("9xxxx")},
        {QStringLiteral("9\U0001F600123"), 3, QStringLiteral("9\U0001F600xxx")},
        {QStringLiteral("12\U0001F600"), 1, QStringLiteral("12x")},
        {QStringLiteral("\U0001F600\U0001F601"), 4, QStringLiteral("xxxx")},
        {QStringLiteral("12") + acute + QStringLiteral("3"), 2, QStringLiteral("12xx")},
        {QStringLiteral("12") + acute + QStringLiteral("3"), 1, QStringLiteral("12") + acute + "x"},
        {QStringLiteral("55") + flag, 1, QStringLiteral("55x")},
        {QStringLiteral("1234"), 4, QStringLiteral("xxxx")},
        {QStringLiteral("12"), 4, QStringLiteral("xxxx")},
        {QString(), 2, QStringLiteral("xx")},
        {QStringLiteral("1234"), 0, QStringLiteral("1234")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskLastCharacters(c.text, c.count, QLatin1Char('x')), c.shown)
            << c.text.toStdString() << " " << c.count;
}

TEST(ReportExpressions, CallTypeTextIsATemplateLookup) {
    // The busy-hour layout's call-type column; any other type prints empty.
    const char* expression =
        "Decode(T, 'I', 'Incoming', 'IT', 'Incoming Transfer', 'O', 'Outgoing', 'OT', 'Outgoing "
        "Transfer', "
        "'U', 'Unanswered', '')";
    // 'I' comes before 'IT' in the expression, so the IT case shows that values are compared whole
    // and not by their beginning. X and the empty type match no pair and get the last argument,
    // the empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"I", "Incoming"},
        {"IT", "Incoming Transfer"},
        {"O", "Outgoing"},
        {"OT", "Outgoing Transfer"},
        {"U", "Unanswered"},
        {"X", ""},
        {"", ""},
    };
    for (const auto& [type, text] : cases) {
        Scope scope;
        // The field is added before eval(), since a name that is no field would be bound as a
        // variable and print as empty.
        scope.addField(QStringLiteral("T"), Value(QString::fromUtf8(type)));
        EXPECT_EQ(scope.eval(QString::fromUtf8(expression)), QString::fromUtf8(text)) << type;
    }
}

TEST(ReportExpressions, FaultsAreReportedWithWhatIsWrong) {
    // Columns in the messages count from 1, so the $ in "1 $ 2" is at column 3. Messages about the
    // number of arguments name the function, the range it takes and the number given.
    const Case cases[] = {
        {"1 +", "unexpected end of expression"},
        {"FOO(1)", "unknown function \"FOO\""},
        {"(1 + 2", "missing \")\" at the end"},
        {"Round()", "Round takes 1 to 2 argument(s), not 0"},
        {"IIF(1, 2)", "IIF takes 3 argument(s), not 2"},
        {"'abc", "unclosed text at column 1"},
        {"1 $ 2", "unexpected character \"$\" at column 3"},
        {"[Extension", "unclosed \"[\" at column 1"},
        {"1 2", "unexpected \"2\" at column 3"},
        {"", "empty expression"},
        {"SUM(SUM(Duration) + 1)", "an aggregate cannot contain another"},
        {"((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "(((((((((((((1",
         "nested too deeply"},
    };
    // Shapes that only a damaged or hostile file holds, refused before any
    // walk over them could exhaust the stack.
    const auto repeat = [](const char* head, const char* part, int n, const char* tail) {
        // Builds the head, n copies of the part and the tail, which keeps expressions with
        // hundreds of thousands of characters out of the source.
        QString s = QString::fromUtf8(head);
        for (int i = 0; i < n; ++i) s += QString::fromUtf8(part);
        return s + QString::fromUtf8(tail);
    };
    // Brackets are not the only way to get depth: a long run of + or of leading minus signs needs
    // the same bound. Calls reach it sooner than operators do, as 150 nested Abs are refused while
    // 150 additions pass below.
    const std::pair<QString, const char*> hostile[] = {
        {repeat("1", "+1", 200000, ""), "nested too deeply"},
        {repeat("'a'", "+'a'", 100000, ""), "nested too deeply"},
        {repeat("", "-", 100000, "1"), "nested too deeply"},
        {repeat("", "- +", 50000, "1"), "nested too deeply"},
        {repeat("", "not ", 100000, "true"), "nested too deeply"},
        {repeat("", "Abs(", 150, "1") + QString(150, QLatin1Char(')')), "nested too deeply"},
        {repeat("", "(", 100000, "1"), "nested too deeply"},
    };
    // Only the first 20 characters of the text go into a failure message, because the whole would
    // flood the log.
    for (const auto& [text, expected] : hostile) {
        Scope scope;
        try {
            scope.eval(text);
            ADD_FAILURE() << text.left(20).toStdString() << "... was accepted";
        } catch (const ExpressionError& e) {
            // The message is searched for the expected part, so wording around it may change
            // without breaking the test.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(expected)))
                << text.left(20).toStdString() << ": " << e.message().toStdString();
        }
    }
    // Within the bound such chains work.
    Scope scope;
    // One plus 150 further ones is 151. This guards the other side of the bound, so that it cannot
    // be tightened until ordinary long sums are refused.
    EXPECT_EQ(scope.eval(repeat("1", "+1", 150, "")), QStringLiteral("151"));
    // An even number of minus signs cancels out, which leaves 1.
    EXPECT_EQ(scope.eval(repeat("", "-", 150, "1")), QStringLiteral("1"));

    for (const Case& c : cases) {
        Scope scope;
        try {
            scope.eval(QString::fromUtf8(c.expression));
            // Reached only when nothing was thrown; without it an expression that is wrongly
            // accepted would pass silently.
            ADD_FAILURE() << c.expression << " was accepted";
        } catch (const ExpressionError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                << c.expression << ": " << e.message().toStdString();
        }
    }
}

// Sums and differences of decimal amounts are the decimals themselves, not
// the binary fractions beside them; other arithmetic stays binary.
TEST(ReportExpressions, DecimalAmountsAddUpExactly) {
    Scope scope;
    // Reads the number itself and not its printed text. Binary 0.1 + 0.2 is 0.30000000000000004,
    // which at 15 digits prints as 0.3, so eval() would hide the very error this test looks for.
    const auto number = [&](const char* text) {
        Expression e{QString::fromUtf8(text)};
        e.bind(scope);
        return e.evaluate(scope).toDouble();
    };
    // EXPECT_EQ compares doubles exactly; a tolerant comparison would accept the binary sum as
    // well.
    EXPECT_EQ(number("0.1 + 0.2"), 0.3);
    EXPECT_EQ(number("98771.86 - 85888.57"), 12883.29);
    // Four decimal places is the finest step that is still added as a decimal.
    EXPECT_EQ(number("1.0001 + 2.0002"), 3.0003);
    EXPECT_EQ(number("0.00001 + 0.00002"), 0.00001 + 0.00002) << "past four places: binary";
    // A third has no short decimal form, so the sum has to equal the plain binary one and must not
    // be rounded to four places.
    EXPECT_EQ(number("1 / 3 + 1"), 1.0 / 3 + 1);
    qint64 units = 0;
    EXPECT_TRUE(toDecimalUnits(-85888.57, &units));
    // One unit is a ten-thousandth: -85888.57 times 10000 is -858885700.
    EXPECT_EQ(units, -858885700);
    // 1e12 would be 1e16 units, more than 2^53, beyond which a double can no longer hold every
    // whole number. The function reports this by returning false.
    EXPECT_FALSE(toDecimalUnits(1e12, &units)) << "beyond the exact range";
}
