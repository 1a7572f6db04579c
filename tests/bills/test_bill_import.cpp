// A carrier's bill read from its call detail file: each field kind in each
// style the formats offer, the CSV quoting, byte-order mark and line ends,
// the lines that cannot be read, and the bill stored whole or not at all,
// once per file, at level 9 only (the server's refusal, as the workstation).

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "remote_client/bills/Bill_Import.h"
#include "remote_client/bills/Bill_Parser.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// The four names are the header the plain files below carry. What is not set here stays at
// Bill_Format's own defaults, and the file cases lean on those: a comma between fields, the year
// first, durations in whole seconds and a point for decimals.
Bill_Format Plain() {
    Bill_Format f;
    f.name = QStringLiteral("plain");
    f.timeColumn = QStringLiteral("Start");
    f.numberColumn = QStringLiteral("Dialled");
    f.durationColumn = QStringLiteral("Seconds");
    f.amountColumn = QStringLiteral("Amount");
    return f;
}

// The three parsers share one contract, which each loop below checks: the returned reason is empty
// when the text was read, and the value comes back through the last argument. No server is needed
// here.
TEST(BillFields, EachKindInEachStyle) {
    struct Time_Case {
        const char* date;
        const char* time;
        const char* style;
        const char* parsed;  // empty: refused
    };
    // With an empty date the time text carries both parts; otherwise the two columns are joined.
    // The result has one form whatever the style: "2026-12-01T09:15" gains the seconds it lacks
    // and becomes "2026-12-01 09:15:00", and an hour of one digit is padded, "9:05" to "09:05:00".
    const Time_Case times[] = {
        {"", "2026-12-01 09:15:02", "YMD", "2026-12-01 09:15:02"},
        {"", "2026-12-01T09:15", "YMD", "2026-12-01 09:15:00"},
        {"", "2026/12/01  9:05", "YMD", "2026-12-01 09:05:00"},
        {"", "01.12.2026 23:59:59", "DMY", "2026-12-01 23:59:59"},
        {"", "12/01/2026 00:00", "MDY", "2026-12-01 00:00:00"},
        {"31/12/2026", "08:00:01", "DMY", "2026-12-31 08:00:01"},
        {"2024-02-29", "10:00", "YMD", "2024-02-29 10:00:00"},
        {"", "2025-02-29 10:00", "YMD", ""},    // no such day
        {"", "2026-13-01 10:00", "YMD", ""},    // no such month
        {"", "01/12/2026 10:00", "YMD", ""},    // the style's order, not a guess
        {"", "2026-12-01 24:00", "YMD", ""},    // no such hour
        {"", "2026-12-01 10:60", "YMD", ""},    // no such minute
        {"", "2026-12-01 10:00:5", "YMD", ""},  // seconds of two digits
        {"", "2026-12-01", "YMD", ""},          // no time
        {"", "26-12-01 10:00", "YMD", ""},      // a year of two digits
        {"", "2026-12/01 10:00", "YMD", ""},    // mixed separators
        {"2026-12-01", "", "YMD", ""},
    };
    for (const Time_Case& c : times) {
        QString out;
        const QString reason =
            Parse_Bill_Time(QString::fromLatin1(c.date), QString::fromLatin1(c.time),
                            QString::fromLatin1(c.style), out);
        // The first character decides: an empty expectation starts with its terminating zero, so
        // the row counts as one to be refused.
        if (*c.parsed) {
            EXPECT_TRUE(reason.isEmpty()) << c.time << ": " << reason.toStdString();
            EXPECT_EQ(out.toStdString(), c.parsed) << c.time;
        } else {
            // A refused row must give some reason; its wording is left open here and held by the
            // whole-file cases further down.
            EXPECT_FALSE(reason.isEmpty())
                << c.date << " " << c.time << " read as " << out.toStdString();
        }
    }

    struct Duration_Case {
        const char* text;
        const char* style;
        int seconds;  // -1: refused
    };
    // Under "hms" two parts are minutes and seconds, three are hours, minutes and seconds. The
    // leading part may run past 59, so "75:30" is 75 * 60 + 30 = 4530, but a later part may not,
    // so "1:60:00" is refused. A bare "125" is read under "seconds" and refused under "hms".
    const Duration_Case durations[] = {
        {"0", "seconds", 0},       {" 125 ", "seconds", 125}, {"12.5", "seconds", -1},
        {"-3", "seconds", -1},     {"", "seconds", -1},       {"1:05", "seconds", -1},
        {"02:05", "hms", 125},     {"1:00:00", "hms", 3600},  {"75:30", "hms", 4530},
        {"1:60:00", "hms", -1},    {"2:5", "hms", -1},        {"125", "hms", -1},
        {"1:02:03:04", "hms", -1}, {"0:00:59", "hms", 59},
    };
    for (const Duration_Case& c : durations) {
        // Starting at -1, which no accepted row expects, shows up a parser that reports success
        // without setting the value, even for the row that expects 0.
        int out = -1;
        const QString reason =
            Parse_Bill_Duration(QString::fromLatin1(c.text), QString::fromLatin1(c.style), out);
        // Zero is a duration like another, so the test is >= 0 and not > 0.
        if (c.seconds >= 0) {
            EXPECT_TRUE(reason.isEmpty()) << c.text << ": " << reason.toStdString();
            EXPECT_EQ(out, c.seconds) << c.text;
        } else {
            EXPECT_FALSE(reason.isEmpty()) << c.text << " read as " << out;
        }
    }

    struct Amount_Case {
        const char* text;
        char mark;
        const char* amount;  // empty: refused
    };
    // An accepted amount comes back as text with a point and four decimals, whichever mark the
    // file used, so "3,40" under ',' gives "3.4000" and no digit passes through floating point in
    // the comparison. The largest amount accepted here has ten digits before the point and four
    // after it; a fifth decimal or an eleventh digit is refused rather than rounded or cut.
    const Amount_Case amounts[] = {
        {"3.40", '.', "3.4000"},
        {"1,234.5678", '.', "1234.5678"},
        {"1,234,567.01", '.', "1234567.0100"},
        {"-0.25", '.', "-0.2500"},
        {"7", '.', "7.0000"},
        {"3,40", ',', "3.4000"},
        {"1.234,50", ',', "1234.5000"},
        {"1.234", ',', "1234.0000"},  // the other mark groups thousands
        {"12,34.5", '.', ""},         // a group of two
        {"1.2.3", '.', ""},
        {"3.40", ',', ""},     // a decimal point where the comma is the mark
        {"3.12345", '.', ""},  // more decimals than the bill keeps
        {"R 3.40", '.', ""},
        {"3.", '.', ""},
        {"1e3", '.', ""},
        {"", '.', ""},
        {"-0.0001", '.', "-0.0001"},
        {"9999999999.9999", '.', "9999999999.9999"},
        {"12345678901", '.', ""},  // more than the bill's ten digits
    };
    for (const Amount_Case& c : amounts) {
        QString out;
        const QString reason =
            Parse_Bill_Amount(QString::fromLatin1(c.text), QLatin1Char(c.mark), out);
        if (*c.amount) {
            EXPECT_TRUE(reason.isEmpty()) << c.text << ": " << reason.toStdString();
            EXPECT_EQ(out.toStdString(), c.amount) << c.text;
        } else {
            EXPECT_FALSE(reason.isEmpty()) << c.text << " read as " << out.toStdString();
        }
    }
}

// Whole files: what each line becomes, or why it is not read.
TEST(BillFile, LinesAndTheirFaults) {
    // `error` stands last and has a default, so the cases whose file can be read leave it out. It
    // is for a fault of the file as a whole, while `bad` lists faults of single lines.
    struct Case {
        const char* what;
        QByteArray file;
        QStringList lines;  // "line|time|number|seconds|amount|trunk|rate"
        QStringList bad;    // "line|reason starts"
        const char* error = "";
    };
    const QByteArray header = "Start,Dialled,Seconds,Amount\n";
    const Case cases[] = {
        {"plain LF",
         header + "2026-12-01 09:15:02,0215550101,125,3.40\n",
         {"2|2026-12-01 09:15:02|0215550101|125|3.4000||"},
         {}},
        {"CRLF, no newline at the end",
         "Start,Dialled,Seconds,Amount\r\n2026-12-01 09:15,021,5,1\r\n2026-12-02 10:00,022,6,2",
         {"2|2026-12-01 09:15:00|021|5|1.0000||", "3|2026-12-02 10:00:00|022|6|2.0000||"},
         {}},
        {"byte-order mark, header names in any case and order",
         "\xEF\xBB\xBF"
         "amount,SECONDS,dialled,start\n4.5,60,0800,2026-12-03 08:00\n",
         {"2|2026-12-03 08:00:00|0800|60|4.5000||"},
         {}},
        {"quoted fields: delimiter, doubled quote, line break",
         header + "\"2026-12-01 09:00\",\"021,555\",\"10\",\"1.00\"\n"
                  "2026-12-01 09:01,\"0\"\"21\",11,2.00\n"
                  "2026-12-01 09:02,\"021\n555\",12,3.00\n"
                  "2026-12-01 09:03,023,13,4.00\n",
         {"2|2026-12-01 09:00:00|021,555|10|1.0000||", "3|2026-12-01 09:01:00|0\"21|11|2.0000||",
          "4|2026-12-01 09:02:00|021\n555|12|3.0000||", "6|2026-12-01 09:03:00|023|13|4.0000||"},
         {}},
        {"blank lines are passed over, malformed ones kept by number",
         header + "\n2026-12-01 09:00,021,10,1.00\n\n"
                  "2026-12-31 25:00,021,10,1.00\n"
                  "2026-12-01 09:00,021,ten,1.00\n"
                  "2026-12-01 09:00,021,10,1;00\n"
                  "2026-12-01 09:00,021,10\n"
                  "2026-12-01 09:00,,10,1.00\n"
                  "2026-12-01 09:00,02\"1,10,1.00\n"
                  "2026-12-01 09:00,\"021\"x,10,1.00\n"
                  "2026-12-01 09:01,022,10,1.00\n",
         {"3|2026-12-01 09:00:00|021|10|1.0000||", "12|2026-12-01 09:01:00|022|10|1.0000||"},
         {"5|\"25:00\" is not a time", "6|the duration \"ten\"", "7|the amount \"1;00\"",
          "8|3 fields where the header has 4", "9|no dialled number", "10|a quote inside a field",
          "11|text after a closing quote"}},
        {"a quote never closed takes the rest of the file with it",
         header + "2026-12-01 09:00,021,10,1.00\n2026-12-01 09:00,\"021,10,1.00\n"
                  "2026-12-01 09:00,021,10,1.00\n",
         {"2|2026-12-01 09:00:00|021|10|1.0000||"},
         {"3|a quoted field is not closed"}},
        {"a line too long",
         header + "2026-12-01 09:00,021,10,1.00," + QByteArray(5000, 'x') + "\n",
         {},
         {"2|longer than 4096 characters"}},
        {"empty", "", {}, {}, "the file is empty"},
        {"a byte-order mark and blank lines only",
         "\xEF\xBB\xBF\r\n\r\n",
         {},
         {},
         "the file is empty"},
        {"header only", header, {}, {}, "the file has no lines after its header"},
        {"a column missing",
         "Start,Dialled,Amount\n2026-12-01 09:00,021,1.00\n",
         {},
         {},
         "the header has no column \"Seconds\""},
        {"not UTF-8",
         header + "2026-12-01 09:00,\xff\xfe,10,1.00\n",
         {},
         {},
         "the file is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        // Parsing needs the bytes and the format alone, so these cases run without a database.
        const Parsed_Bill p = Parse_Bill(c.file, Plain());
        if (*c.error)
            EXPECT_TRUE(p.error.startsWith(QString::fromLatin1(c.error)))
                << c.what << ": " << p.error.toStdString();
        else
            EXPECT_TRUE(p.error.isEmpty()) << c.what << ": " << p.error.toStdString();
        // The lines are compared even where a file error is expected, so a refused file must also
        // come back with no lines. Plain() names no trunk or rate column, which is why the
        // expected texts end in "||".
        QStringList lines;
        for (const Bill_Line& l : p.lines)
            lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                         .arg(l.lineNumber)
                         .arg(l.carrierTime(), l.number)
                         .arg(l.duration)
                         .arg(l.amountText(), l.trunk, l.rate);
        // Joined into one text, a missing line, an extra one and a wrong field all show in a
        // single comparison.
        EXPECT_EQ(lines.join(u'/').toStdString(), c.lines.join(u'/').toStdString()) << c.what;
        // The loop below indexes c.bad by the size of p.bad, so the sizes must agree first. A
        // mismatch ends the whole test, and the cases after it do not run.
        ASSERT_EQ(p.bad.size(), c.bad.size()) << c.what;
        for (qsizetype i = 0; i < p.bad.size(); ++i) {
            // The part before '|' is the line number, the part after it the start of the reason,
            // so the rest of the wording may change without touching the table.
            const QStringList want = c.bad[i].split(u'|');
            EXPECT_EQ(p.bad[i].lineNumber, want[0].toInt()) << c.what;
            EXPECT_TRUE(p.bad[i].reason.startsWith(want[1]))
                << c.what << ": " << p.bad[i].reason.toStdString();
        }
    }
}

// A carrier that writes ';', a comma for decimals, day first, the date in
// a column of its own, durations as h:mm:ss, and the trunk and rate.
TEST(BillFile, TheOtherStylesAndOptionalColumns) {
    // Starting from Plain() and replacing its columns and styles shows that the parser takes them
    // from the format and assumes none of them.
    Bill_Format f = Plain();
    f.delimiter = QLatin1Char(';');
    f.dateColumn = QStringLiteral("Datum");
    f.timeColumn = QStringLiteral("Zeit");
    f.numberColumn = QStringLiteral("Nummer");
    f.durationColumn = QStringLiteral("Dauer");
    f.amountColumn = QStringLiteral("Betrag");
    f.trunkColumn = QStringLiteral("Leitung");
    f.rateColumn = QStringLiteral("Tarif");
    f.dateStyle = QStringLiteral("DMY");
    f.durationStyle = QStringLiteral("hms");
    f.decimalMark = QLatin1Char(',');
    const Parsed_Bill p = Parse_Bill(
        "Datum;Zeit;Nummer;Dauer;Betrag;Leitung;Tarif\r\n"
        "01.12.2026;09:15:02;0049301234;0:02:05;1.234,50;T02;Mobil\r\n"
        "02.12.2026;10:00;0049301235;01:05;0,10;;\"Fest; Inland\"\r\n"
        ";10:00;0049301235;01:05;0,10;;\r\n",
        f);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    // The checks below index both lines, so the test stops here if one is missing.
    ASSERT_EQ(p.lines.size(), 2);
    EXPECT_EQ(p.lines[0].carrierTime(), QStringLiteral("2026-12-01 09:15:02"));
    EXPECT_EQ(p.lines[0].duration, 125);
    // With the comma as decimal mark the point groups thousands: "1.234,50" is 1234.50, kept to
    // four decimals.
    EXPECT_EQ(p.lines[0].amountText(), QStringLiteral("1234.5000"));
    EXPECT_EQ(p.lines[0].trunk, QStringLiteral("T02"));
    EXPECT_EQ(p.lines[0].rate, QStringLiteral("Mobil"));
    EXPECT_EQ(p.lines[1].duration, 65);
    EXPECT_EQ(p.lines[1].trunk, QString());
    // The delimiter inside quotes belongs to the field, and so does the blank after it.
    EXPECT_EQ(p.lines[1].rate, QStringLiteral("Fest; Inland"));
    ASSERT_EQ(p.bad.size(), 1);
    EXPECT_EQ(p.bad[0].lineNumber, 4);
    EXPECT_EQ(p.bad[0].reason, QStringLiteral("no date"));
}

// ---- stored on the server ---------------------------------------------------

class BillStore : public ::testing::Test {
protected:
    // The format is written by the administrator's session before the client connects. It names a
    // rate column but no trunk column, so the lines take the trunk given to Read_Bill_File. Its
    // zone, Europe/Berlin, differs from the session's on purpose: the carrier's time and the call
    // time can then be told apart.
    void SetUp() override {
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO Bill_Formats (Format_Name, Delimiter, Time_Column, Number_Column, "
            "Duration_Column, Amount_Column, Rate_Column, Time_Zone) VALUES "
            "('Carrier A', ',', 'Start', 'Dialled', 'Seconds', 'Amount', 'Rate', "
            "'Europe/Berlin');"));
        f.connect();
        // Storing needs level 9; the test of lower levels changes this itself. The SET after it
        // acts on the connected session and lasts as long as that session, so it has to follow
        // connect().
        f.holdLevel(9);
        // The server's clock is the workstation's; the test fixes it.
        f.context.session().exec(QStringLiteral("SET TimeZone = 'Africa/Johannesburg'"));
    }
    // Opened without text mode, the bytes reach the disk unchanged, line ends included, which the
    // comparison of files by content relies on. The file closes as `out` goes out of scope, so it
    // is complete before the caller reads it. A file that cannot be opened is reported, but the
    // test goes on.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << name.toStdString();
        out.write(content);
        return path;
    }
    // Gives the text of a Bill_Import_Error, or an empty string when nothing was refused, which
    // then fails the caller's check of the wording. Another kind of exception is not caught here
    // and fails the test by itself.
    QString refusal(const std::function<void()>& run) {
        try {
            run();
        } catch (const Bill_Import_Error& e) {
            return e.text;
        }
        return {};
    }
    // The tests read these columns by position: 2 is the trunk, 4 the line count, 5 the skipped
    // lines, 6 the total, 7 the login. A column added in the middle would shift them. Reading as
    // administrator keeps the check apart from the client's own session.
    db::Result bills() {
        return f.database.admin().exec(QStringLiteral(
            "SELECT Bill_ID, Format_Name, TrunkNumber, File_Name, Line_Count, Skipped_Lines, "
            "Total_Amount, Imported_By FROM Bills ORDER BY Bill_ID"));
    }
    // Counts the lines of all bills together, so lines left behind by a refused bill would show
    // whatever bill they name.
    qint64 lineCount() {
        return f.database.admin()
            .exec(QStringLiteral("SELECT count(*) FROM Bill_Lines"))
            .text(0, 0)
            .toLongLong();
    }
    const QString source = QStringLiteral("frmBills: Import_Bill");
    ClientFixture f;
    QTemporaryDir dir;
    // One line in winter and one in summer, since the offset between the two zones differs between
    // them. The amounts come to 3.40 + 1.005 = 4.405.
    const QByteArray good =
        "Start,Dialled,Seconds,Amount,Rate\n"
        "2026-12-01 09:15:02,0215550101,125,3.40,Local\n"
        "2026-07-01 23:30:00,0215550102,60,1.005,Mobile\n";
};

TEST_F(BillStore, LinesKeepTheCarriersTimeAndTheServersClock) {
    // The texts reach the server as the file has them: quotes, backslashes
    // and letters beyond ASCII included.
    const QByteArray texts = good +
                             "2026-12-02 08:00:00,\"+41 \\ 44\",1,0.0001,\"Z\xc3\xbcrich "
                             "\"\"Mobil\"\"\"\n";
    const Bill_File file = Read_Bill_File(f.context, write("dec.csv", texts), QStringLiteral("T01"),
                                          QStringLiteral("Carrier A"));
    // `false` asks for the whole file or nothing: a malformed line would have the bill refused.
    // This file has none, so the argument does not come into play yet.
    const Bill_Stored stored = Store_Bill(f.context, file, false, source);
    EXPECT_EQ(stored.lines, 3);
    EXPECT_EQ(stored.skipped, 0);
    const db::Result b = bills();
    ASSERT_EQ(b.rows(), 1);
    EXPECT_EQ(b.text(0, 0).toLongLong(), stored.billId);
    EXPECT_EQ(b.text(0, 2), QStringLiteral("T01"));
    EXPECT_EQ(b.text(0, 3), QStringLiteral("dec.csv"));
    EXPECT_EQ(b.text(0, 4), QStringLiteral("3"));
    // 3.40 + 1.005 + 0.0001 = 4.4051. A sum rounded to cents, or amounts cut to two decimals on
    // the way, would not give this.
    EXPECT_EQ(b.text(0, 6), QStringLiteral("4.4051"));
    EXPECT_EQ(b.text(0, 7), f.database.server().workstationUser);
    // Berlin is an hour behind Johannesburg in winter and level with it in
    // summer: the zone's rule of the line's own day.
    const db::Result l = f.database.admin().exec(QStringLiteral(
        "SELECT Line_Number, Carrier_Time, Call_Time, NumberOut, Duration, Amount, TrunkNumber, "
        "Rate_Name FROM Bill_Lines ORDER BY Line_Number"));
    ASSERT_EQ(l.rows(), 3);
    QStringList rows;
    for (int r = 0; r < l.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < l.columns(); ++c) cells << l.text(r, c);
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows.join(u'/').toStdString(),
              "2|2026-12-01 09:15:02|2026-12-01 10:15:02|0215550101|125|3.4000|T01|Local/"
              "3|2026-07-01 23:30:00|2026-07-01 23:30:00|0215550102|60|1.0050|T01|Mobile/"
              "4|2026-12-02 08:00:00|2026-12-02 09:00:00|+41 \\ 44|1|0.0001|T01|Z\u00fcrich "
              "\"Mobil\"");
    EXPECT_EQ(f.auditRows().last(),
              QStringLiteral("180|Imported Bill %1: dec.csv, trunk T01, format Carrier A, 3 "
                             "lines, 0 skipped|frmBills: Import_Bill")
                  .arg(stored.billId));
}

TEST_F(BillStore, TheSameFileTwiceIsRefused) {
    const QString path = write("dec.csv", good);
    Store_Bill(f.context, Read_Bill_File(f.context, path, "T01", "Carrier A"), false, source);
    // Under another name and for another trunk: the bytes are the same.
    const QString copy = write("copy.csv", good);
    // The refusal comes from reading already, before any store is tried, and the other trunk makes
    // no difference to it.
    const QString checked = refusal([&] { Read_Bill_File(f.context, copy, "T02", "Carrier A"); });
    EXPECT_TRUE(
        checked.startsWith(QLatin1String("The file copy.csv has already been imported (bill ")))
        << checked.toStdString();
    EXPECT_TRUE(checked.endsWith(QLatin1String("a bill is imported once.")))
        << checked.toStdString();

    // Stored by another workstation between the check and the store: the
    // server's UNIQUE refuses it with the same sentence, and nothing is kept.
    const QByteArray other = good + "2026-12-02 10:00:00,0215550103,5,0.10,Local\n";
    // At this moment no bill has these bytes, so the check made while reading passes. The row
    // inserted next carries the same hash, which leaves the store to run into it.
    const Bill_File file = Read_Bill_File(f.context, write("other.csv", other), "T01", "Carrier A");
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, File_Hash) "
                       "VALUES ('Carrier A', 'T09', 'elsewhere.csv', $1)"),
        {file.hash});
    const QString raced = refusal([&] { Store_Bill(f.context, file, false, source); });
    EXPECT_TRUE(
        raced.startsWith(QLatin1String("The file other.csv has already been imported (bill ")))
        << raced.toStdString();
    // The two bills are the first import and the row inserted by hand. The two lines are the first
    // import's; none of the refused file's three lines may remain.
    EXPECT_EQ(bills().rows(), 2);
    EXPECT_EQ(lineCount(), 2);
    EXPECT_TRUE(f.auditRows().last().startsWith(
        QLatin1String("181|Import Bill Failed: other.csv, trunk T01, format Carrier A|")));
}

TEST_F(BillStore, AMalformedFileIsRefusedWholeOrImportedWithoutItsBadLines) {
    const QByteArray bad = good +
                           "2026-12-02 10:00,0215550103,ten,0.10,Local\n"
                           "2026-12-02 10:01,0215550104,5,0.20,Local\n";
    const Bill_File file = Read_Bill_File(f.context, write("bad.csv", bad), "T01", "Carrier A");
    ASSERT_EQ(file.parsed.bad.size(), 1);
    const QString refused = refusal([&] { Store_Bill(f.context, file, false, source); });
    // The message names the first malformed line by its number in the file. The count of 4 is the
    // three good lines and the bad one, without the header.
    EXPECT_EQ(refused, QStringLiteral("The file bad.csv is refused: line 4: the duration \"ten\" "
                                      "is not whole seconds (1 malformed of 4 lines); nothing is "
                                      "stored."));
    EXPECT_EQ(bills().rows(), 0);
    EXPECT_EQ(lineCount(), 0);

    // The same Bill_File is stored again with `true`, which leaves the malformed lines out. It can
    // be used twice because the refusal before it stored nothing, its hash included.
    const Bill_Stored stored = Store_Bill(f.context, file, true, source);
    EXPECT_EQ(stored.lines, 3);
    EXPECT_EQ(stored.skipped, 1);
    const db::Result b = bills();
    ASSERT_EQ(b.rows(), 1);
    EXPECT_EQ(b.text(0, 4), QStringLiteral("3"));
    EXPECT_EQ(b.text(0, 5), QStringLiteral("1"));
    const db::Result numbers = f.database.admin().exec(QStringLiteral(
        "SELECT string_agg(Line_Number::text, ',' ORDER BY Line_Number) FROM Bill_Lines"));
    EXPECT_EQ(numbers.text(0, 0), QStringLiteral("2,3,5"));
}

// A server failure half-way leaves nothing: the batch that fails takes the
// bill and the lines before it along.
TEST_F(BillStore, AFailureHalfWayStoresNothing) {
    // The numbers are "021" followed by 0 to 11999, so no two lines share one. The constraint
    // below refuses "02111000", which is i = 11000 alone, late enough that earlier batches have
    // already gone to the server when it fails.
    QByteArray many = "Start,Dialled,Seconds,Amount,Rate\n";
    for (int i = 0; i < 12000; ++i)
        many += QByteArray("2026-12-01 09:00:00,021") + QByteArray::number(i) + ",10,0.10,Local\n";
    const Bill_File file = Read_Bill_File(f.context, write("many.csv", many), "T01", "Carrier A");
    ASSERT_EQ(file.parsed.lines.size(), 12000);
    // A line the server refuses in the third batch.
    f.database.admin().exec(QStringLiteral(
        "ALTER TABLE Bill_Lines ADD CONSTRAINT not_this CHECK (NumberOut <> '02111000')"));
    const QString refused = refusal([&] { Store_Bill(f.context, file, false, source); });
    EXPECT_TRUE(
        refused.startsWith(QLatin1String("The bill could not be stored; nothing of it is kept.")))
        << refused.toStdString();
    EXPECT_EQ(bills().rows(), 0);
    EXPECT_EQ(lineCount(), 0);
    // With the constraint gone the same Bill_File is stored in full. A bill row left over from the
    // failure would have it refused as imported before, and a transaction left open in error would
    // refuse the statements.
    f.database.admin().exec(QStringLiteral("ALTER TABLE Bill_Lines DROP CONSTRAINT not_this"));
    EXPECT_EQ(Store_Bill(f.context, file, false, source).lines, 12000);
}

// The file is read while level 9 is still held, so what is refused in the loop is the store. The
// DELETE in the loop names bill 0 and touches no row; it must fail all the same, because the
// server checks the right to delete before it looks for rows.
TEST_F(BillStore, BelowLevelNineTheServerRefuses) {
    const Bill_File file = Read_Bill_File(f.context, write("dec.csv", good), "T01", "Carrier A");
    for (int level : {0, 5}) {
        f.holdLevel(level);
        const QString refused = refusal([&] { Store_Bill(f.context, file, false, source); });
        EXPECT_TRUE(refused.contains(QStringLiteral("password level %1 may not insert bills "
                                                    "(needs level 9)")
                                         .arg(level)))
            << refused.toStdString();
        EXPECT_EQ(bills().rows(), 0) << level;
        // Nor may the workstation's login write the lines without a bill.
        EXPECT_THROW(
            f.context.session().exec(QStringLiteral("DELETE FROM Bill_Lines WHERE Bill_ID = 0")),
            db::Error)
            << level;
    }
}

// After the commit the server's matching runs where the server has it; a
// matching that fails leaves the bill stored, unmatched.
TEST_F(BillStore, TheServersMatchingFollowsTheImport) {
    const Bill_Stored matched =
        Store_Bill(f.context, Read_Bill_File(f.context, write("one.csv", good), "T01", "Carrier A"),
                   false, source);
    // This test writes no calls, so `matched` tells that the matching ran to its end, not that a
    // line found its call.
    EXPECT_TRUE(matched.matched);
    EXPECT_TRUE(matched.matchFailure.isEmpty()) << matched.matchFailure.toStdString();
    // Gives the server's text for a boolean, "t" or "f", for the given bill.
    const auto matchedAt = [&](qint64 id) {
        return f.database.admin()
            .exec(QStringLiteral("SELECT Matched_At IS NOT NULL FROM Bills WHERE Bill_ID = $1"),
                  {id})
            .text(0, 0);
    };
    EXPECT_EQ(matchedAt(matched.billId), QStringLiteral("t"));

    // A matching that fails leaves the bill stored, not matched, and says why.
    f.database.admin().execScript(QStringLiteral(
        "CREATE OR REPLACE FUNCTION Bill_Match(bill_id bigint) RETURNS integer LANGUAGE plpgsql "
        "AS $$ BEGIN RAISE EXCEPTION 'no calls to match'; END $$;"));
    // The extra line makes the bytes differ from the first file; without it the import would be
    // refused as a repeat and would not reach the matching.
    const Bill_Stored failed =
        Store_Bill(f.context,
                   Read_Bill_File(f.context, write("two.csv", good + "2026-12-04 10:00,1,1,1,x\n"),
                                  "T01", "Carrier A"),
                   false, source);
    EXPECT_FALSE(failed.matched);
    EXPECT_TRUE(failed.matchFailure.contains(QLatin1String("no calls to match")))
        << failed.matchFailure.toStdString();
    // The error comes after the commit, so it cannot take the bill back: the row stays, with
    // Matched_At still null.
    EXPECT_EQ(matchedAt(failed.billId), QStringLiteral("f"));
    EXPECT_EQ(bills().rows(), 2);
}

TEST_F(BillStore, RefusalsBeforeTheFileIsRead) {
    const QString path = write("dec.csv", good);
    // The table takes any text as a zone, so an unknown one is stored here without complaint and
    // is noticed when a file is read with that format.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, Duration_Column, "
        "Amount_Column, Time_Zone) VALUES ('Nowhere', 'Start', 'Dialled', 'Seconds', 'Amount', "
        "'Mars/Olympus')"));
    struct Case {
        QString path, trunk, format, message;
    };
    // Each case has one fault, so the message shows which check spoke. dir.path() is a directory
    // that exists but cannot be opened as a file. The last file does get as far as the parser,
    // whose file error is set inside the sentence.
    const Case cases[] = {
        {path, " ", "Carrier A", "No trunk given for the bill."},
        {path, "T01", "Carrier B", "There is no bill format named \"Carrier B\"."},
        {dir.filePath("none.csv"), "T01", "Carrier A", "Cannot read " + dir.filePath("none.csv")},
        {dir.path(), "T01", "Carrier A", "Cannot read " + dir.path()},
        {path, "T01", "Nowhere",
         "The format Nowhere names the time zone \"Mars/Olympus\", which the server does not "
         "know."},
        {write("empty.csv", ""), "T01", "Carrier A",
         "The file empty.csv cannot be imported: the file is empty."},
    };
    for (const Case& c : cases) {
        const QString said = refusal([&] { Read_Bill_File(f.context, c.path, c.trunk, c.format); });
        // Only the start is compared, so whatever a message adds after the path is left open. An
        // empty result, meaning no refusal, fails as well.
        EXPECT_TRUE(said.startsWith(c.message)) << said.toStdString();
    }
}

}  // namespace
