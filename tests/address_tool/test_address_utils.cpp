// The address helpers: splitting, counting, normalising and checking dotted
// IPv4 texts, with the exact messages users see.

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <random>

#include "address_tool/UIPAddrUtils.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

using namespace address_tool;

namespace {

// Folds both outcomes into one string, so a single table can list results and messages alike: a
// refused "1.2.3" becomes "error: Must include exactly 3 dots! [1.2.3]". Only EIPAddrError is
// caught; another exception type escapes and fails the test.
QString run(const std::function<QString()>& call) {
    try {
        return call();
    } catch (const EIPAddrError& e) {
        return QStringLiteral("error: ") + e.message();
    }
}

QString twelve(const QString& text) {
    const QString t = IP_To_Twelve(text);
    Check_Twelve(t, text);
    return t;
}

TEST(AddressHelpers, TableOfResultsAndMessages) {
    struct Case {
        const char* what;
        // Each case holds a call that has not been made yet. It runs inside run(), where its
        // exception can be caught; called while the table is built, it would end the test.
        std::function<QString()> call;
        QString expected;
    };
    const QString dot = QStringLiteral(".");
    // Pieces count from 1. Piece 0 and a piece past the end give an empty text instead of an
    // error.
    auto part = [](const char* text, int n, char sep) {
        return [=] { return Extract_Part(QString::fromUtf8(text), n, QLatin1Char(sep)); };
    };
    // Numbers are turned into text to fit the table's single type for expected values.
    auto count = [](const char* text, char ch) {
        return
            [=] { return QString::number(Count_Char(QString::fromUtf8(text), QLatin1Char(ch))); };
    };
    // The normaliser alone, to show what it lets through; full adds the checker.
    auto norm = [](const char* text) {
        return [=] { return IP_To_Twelve(QString::fromUtf8(text)); };
    };
    auto full = [](const char* text) { return [=] { return twelve(QString::fromUtf8(text)); }; };
    // Check_Twelve is judged here only by whether it throws, so "ok" stands for a normal return.
    // The typed text serves the message: for "12345" typed as "1.2" the reported length is 3, that
    // of the typed text.
    auto check = [](const char* t, const char* typed) {
        return [=] {
            Check_Twelve(QString::fromUtf8(t), QString::fromUtf8(typed));
            return QStringLiteral("ok");
        };
    };
    // An n outside 1 to 4 gives 0, but the text is checked in full before that, so a bad address
    // throws even for n 0.
    auto octet = [](const char* text, int n) {
        return [=] { return QString::number(Get_Octet(QString::fromUtf8(text), n)); };
    };

    // Several cases fix the order of the checks. Length comes first, with 15 as the limit (four
    // pieces of three and three dots), then the dots, then the pieces from left to right:
    // "01.2..4" fails on its first piece, not on the empty third. The checker likewise finishes
    // one group before the next, so "999.x.1.1" is a range error. Texts holding "%1" or "%2" must
    // appear unchanged in the message, which chained QString::arg calls would not ensure.
    const std::vector<Case> cases = {
        {"first piece", part("a.b.c", 1, '.'), "a"},
        {"middle piece", part("a.bb.c", 2, '.'), "bb"},
        {"last piece is the rest", part("a.b.c", 3, '.'), "c"},
        {"past the end", part("a.b.c", 4, '.'), ""},
        {"empty after a trailing separator", part("a.b.", 3, '.'), ""},
        {"empty piece between separators", part("a..b", 2, '.'), ""},
        {"no separator at all", part("abc", 1, '.'), "abc"},
        {"no separator, second piece", part("abc", 2, '.'), ""},
        {"piece 0", part("a.b", 0, '.'), ""},
        {"other separator", part("10:20:30", 2, ':'), "20"},
        {"empty text", part("", 1, '.'), ""},

        {"three dots", count("1.2.3.4", '.'), "3"},
        {"none", count("1234", '.'), "0"},
        {"only dots", count("....", '.'), "4"},
        {"empty", count("", '.'), "0"},

        {"normalised", norm("192.168.0.5"), "192168000005"},
        {"zeros", norm("0.0.0.0"), "000000000000"},
        {"widest", norm("255.255.255.255"), "255255255255"},
        {"normaliser lets digits through unchecked", norm("300.a.1.1"), "30000a001001"},
        {"16 characters", norm("1234567890123.56"),
         "error: Illegal length for IPString![1234567890123.56(16)]"},
        {"two dots", norm("1.2.3"), "error: Must include exactly 3 dots! [1.2.3]"},
        {"four dots", norm("1.2.3.4.5"), "error: Must include exactly 3 dots! [1.2.3.4.5]"},
        {"empty text", norm(""), "error: Must include exactly 3 dots! []"},
        {"empty piece", norm("1..3.4"),
         "error: IPAddress must include 4 pieces of length 1..3. IPAddressString[1..3.4]"},
        {"trailing dot", norm("1.2.3."),
         "error: IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.]"},
        {"piece of four", norm("1.2.3.1234"),
         "error: IPAddress must include 4 pieces of length 1..3. IPAddressString[1.2.3.1234]"},
        {"leading zero", norm("192.168.01.5"),
         "error: Leading zero not allowed. IPAddressString[192.168.01.5]"},
        {"pieces checked in order", norm("01.2..4"),
         "error: Leading zero not allowed. IPAddressString[01.2..4]"},
        {"placeholders in the text stay as typed", norm("%2%1%2%1%2%1%2%1x"),
         "error: Illegal length for IPString![%2%1%2%1%2%1%2%1x(17)]"},

        {"checked", check("192168000005", "192.168.0.5"), "ok"},
        {"short twelve", check("12345", "1.2"),
         "error: Illegal length for IPString![1.2 (Length:3) ]"},
        {"letters", full("a.b.c.d"),
         "error: IP Address contains illegal symbols. IPAddressString[a.b.c.d]"},
        {"sign", full("1.+1.3.4"),
         "error: IP Address contains illegal symbols. IPAddressString[1.+1.3.4]"},
        {"blank", full(" 1.2.3.4"),
         "error: IP Address contains illegal symbols. IPAddressString[ 1.2.3.4]"},
        {"other script's digit", full("1.2.3.\xD9\xA4"),
         "error: IP Address contains illegal symbols. IPAddressString[1.2.3.\xD9\xA4]"},
        {"300", full("300.1.1.1"),
         "error: Triplets must be of range 0..255  IPAddressString[300.1.1.1]"},
        {"256 last", full("1.1.1.256"),
         "error: Triplets must be of range 0..255  IPAddressString[1.1.1.256]"},
        {"groups checked in order", full("999.x.1.1"),
         "error: Triplets must be of range 0..255  IPAddressString[999.x.1.1]"},
        {"placeholder in checker message", full("1.2.3.%2"),
         "error: IP Address contains illegal symbols. IPAddressString[1.2.3.%2]"},

        {"octet 1", octet("10.20.30.40", 1), "10"},
        {"octet 4", octet("10.20.30.40", 4), "40"},
        {"octet 0", octet("10.20.30.40", 0), "0"},
        {"octet 5", octet("10.20.30.40", 5), "0"},
        {"octet of a refused text", octet("1.2.3", 1),
         "error: Must include exactly 3 dots! [1.2.3]"},
        {"octet checks range even for n 0", octet("1.2.3.256", 0),
         "error: Triplets must be of range 0..255  IPAddressString[1.2.3.256]"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.call), c.expected) << c.what;
}

// The reference rule, written independently of the code under test.
std::optional<std::array<int, 4>> dottedQuad(const QString& text) {
    // split keeps empty pieces, so "1..3.4" still gives four and is refused by the length test
    // below.
    const QStringList pieces = text.split(QLatin1Char('.'));
    if (pieces.size() != 4) return std::nullopt;
    std::array<int, 4> values{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = pieces[i];
        if (p.isEmpty() || p.size() > 3) return std::nullopt;
        // Comparing with '0' and '9' admits ASCII digits only; QChar::isDigit would accept the
        // digits of other scripts too.
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        // A lone "0" is fine, while "00" and "01" are refused.
        if (p.size() > 1 && p[0] == QLatin1Char('0')) return std::nullopt;
        // One to three ASCII digits are left at this point, so toInt cannot fail or overflow; 999
        // is the largest value.
        values[i] = p.toInt();
        if (values[i] > 255) return std::nullopt;
    }
    return values;
}

// Random texts, mostly address-like, through the normaliser and the checker:
// never a crash, accepted exactly when the text is a dotted quad of 0..255
// without leading zeros, and then every octet right.
TEST(AddressHelpers, RandomTextsAcceptedExactlyWhenDottedQuad) {
    // The fixed seed repeats the same texts from run to run, so a failing round can be reproduced.
    std::mt19937 random(20150701);
    // Gives 0 to n - 1. n must be above zero, as the remainder by zero is undefined.
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // No entry is a digit or a dot as the address rule sees it, so one of them anywhere makes a
    // text invalid. The digits of other scripts test for ASCII-only checks, "%1" tests the
    // building of messages, and the last \U entry takes two QChars.
    const QStringList noise = {
        QStringLiteral(" "),      QStringLiteral("a"),  QStringLiteral("+"),
        QStringLiteral("-"),      QStringLiteral("%1"), QStringLiteral("\u0661"),
        QStringLiteral("\uFF10"), QStringLiteral("\t"), QStringLiteral("\U0001F600"),
        QStringLiteral("x"),      QStringLiteral(",")};
    const QString alphabet = QStringLiteral("0123456789.");

    auto addressLike = [&] {
        QString text;
        // The one in five that varies gets 1 to 6 pieces, which can be 4 again, so five texts in
        // six have four.
        const int pieces = below(5) == 0 ? 1 + below(6) : 4;  // mostly four
        for (int i = 0; i < pieces; ++i) {
            if (i) text += QLatin1Char('.');
            // One piece in six is drawn from 0 to 999, which may still be in range.
            QString piece = QString::number(below(6) == 0 ? below(1000) : below(256));
            // "7" becomes "07", a leading zero, and "255" becomes "0255", which is too long as
            // well.
            if (below(8) == 0) piece.prepend(QLatin1Char('0'));
            if (below(20) == 0) piece.clear();
            // The + 1 allows an insertion after the last character and keeps the argument of
            // below() above zero when the piece was just cleared.
            if (below(15) == 0)
                piece.insert(below(static_cast<int>(piece.size()) + 1),
                             noise[below(static_cast<int>(noise.size()))]);
            text += piece;
        }
        return text;
    };
    auto scrambled = [&] {
        QString text;
        // Draws 0 to 18 characters, so both the empty text and texts beyond the limit of 15 occur.
        const int length = below(19);
        for (int i = 0; i < length; ++i)
            text += below(10) == 0 ? noise[below(static_cast<int>(noise.size()))]
                                   : QString(alphabet[below(static_cast<int>(alphabet.size()))]);
        return text;
    };

    int accepted = 0, refused = 0;
    // Only the beginnings are listed, because the rest of each message depends on the text.
    const QStringList messageStarts = {
        QStringLiteral("Illegal length for IPString!["),
        QStringLiteral("Must include exactly 3 dots! ["),
        QStringLiteral("IPAddress must include 4 pieces of length 1..3. IPAddressString["),
        QStringLiteral("Leading zero not allowed. IPAddressString["),
        QStringLiteral("IP Address contains illegal symbols. IPAddressString["),
        QStringLiteral("Triplets must be of range 0..255  IPAddressString[")};
    // A piece stays valid with a chance of about 0.876 x 0.875 x 0.95 x 0.933, or 0.68, and four
    // of them with 0.21. With 5/6 for the number of pieces and 2/3 for the choice below, about
    // 0.12 of the rounds, some 23,700, are accepted. Changing any of these odds can push that
    // under the 20,000 required at the end.
    for (int round = 0; round < 200000; ++round) {
        const QString text = below(3) == 0 ? scrambled() : addressLike();
        const auto expected = dottedQuad(text);
        try {
            const QString t = twelve(text);
            // ASSERT stops at the first wrong text instead of reporting thousands.
            ASSERT_TRUE(expected.has_value()) << "accepted: " << text.toStdString();
            for (int n = 1; n <= 4; ++n) {
                ASSERT_EQ(Get_Octet(text, n), (*expected)[n - 1]) << text.toStdString();
                // Group n starts at (n - 1) * 3: in "192168000005" the third is mid(6, 3), "000",
                // so 0. This checks the normalised text itself, apart from Get_Octet.
                ASSERT_EQ(t.mid((n - 1) * 3, 3).toInt(), (*expected)[n - 1]) << text.toStdString();
            }
            ++accepted;
        } catch (const EIPAddrError& e) {
            ASSERT_FALSE(expected.has_value()) << "refused: " << text.toStdString();
            bool known = false;
            for (const QString& start : messageStarts)
                if (e.message().startsWith(start)) known = true;
            ASSERT_TRUE(known) << e.message().toStdString();
            // The text must be quoted exactly as generated, including any "%1" in it.
            ASSERT_TRUE(e.message().contains(text)) << e.message().toStdString();
            ++refused;
        }
    }
    // Both outcomes must be well represented for the run to mean anything.
    EXPECT_GT(accepted, 20000);
    // Without this, a generator that hardly made a bad text would let the test pass unnoticed.
    EXPECT_GT(refused, 20000);
}

}  // namespace
