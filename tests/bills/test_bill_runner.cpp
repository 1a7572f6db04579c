// remote_client --import-bill: a bill imported without a window, its level
// granted by the password file, one line on standard output when stored,
// and one line on standard error with status 1 for every refusal.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "remote_client/report_windows/Report_Runner.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// GoogleTest builds a new fixture for each test, so the Bills table, the files and the captured
// streams of one test don't reach the next. A test writes a bill with write, runs the command with
// runner, then compares output and errors and asks the database through count.
class BillRunner : public ::testing::Test {
protected:
    // The members are already constructed when this runs, so HOME changes after f is set up and
    // before a command is run. The variable belongs to the whole process and keeps its value after
    // the test, until the next SetUp replaces it.
    void SetUp() override {
        qputenv("HOME", home.path().toLocal8Bit());
        // The column names must match the header line of good, and the delimiter, date order and
        // decimal mark must match its data lines. The hashes use bcrypt cost 4, the lowest
        // pgcrypto takes, which keeps the set-up quick.
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES "
            "(9, crypt('nine-pass', gen_salt('bf', 4))), (5, crypt('five-pass', gen_salt('bf', "
            "4)));"
            "INSERT INTO Bill_Formats (Format_Name, Delimiter, Time_Column, Number_Column, "
            "Duration_Column, Amount_Column, Date_Style, Duration_Style, Decimal_Mark) VALUES "
            "('Carrier B', ';', 'Zeit', 'Nummer', 'Dauer', 'Betrag', 'DMY', 'hms', ',');"));
        // The file ends in a newline but the seeded password doesn't, so an import at level 9
        // succeeds only if the line end is not taken as part of the password.
        nine = write("nine.pw", "nine-pass\n");
        five = write("five.pw", "five-pass\n");
        for (const QString& pw : {nine, five})
            QFile::setPermissions(pw, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A file that can't be opened marks the test as failed without stopping it, and the path is
    // returned all the same. The file is opened without text mode, so the \r\n line ends reach the
    // disk as given; the destructor of out closes it before the caller uses the path.
    QString write(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly)) ADD_FAILURE() << name.toStdString();
        out.write(content);
        return path;
    }
    // Both captures are cleared first, so they describe the latest run alone and must be read
    // before the next call. Texts for standard output are joined into one string, while each call
    // of err becomes one list entry; that is how the tests count error lines. Closing the session
    // afterwards keeps a run from going on with the session of the one before.
    int runner(const QStringList& args) {
        errors.clear();
        output.clear();
        Runner_Streams s;
        s.out = [this](const QString& text) { output += text; };
        s.err = [this](const QString& line) { errors << line; };
        const int status = Run_Report_Command(f.context, args, s);
        f.context.session().close();
        return status;
    }
    // Returns the first cell of the result as text, so numbers are compared as strings. It asks
    // through the admin session, which still works after runner has closed the context's own.
    QString count(const char* sql) {
        return f.database.admin().exec(QString::fromLatin1(sql)).text(0, 0);
    }
    // Arguments of an import that is allowed to store: level 9 with its password file. A test can
    // append further switches to the returned list.
    QStringList import(const QString& file, const QString& pw) {
        return {"--import-bill", file, "--trunk",         "T01", "--format", "Carrier B",
                "--level",       "9",  "--password-file", pw};
    }

    QTemporaryDir home;
    ClientFixture f;
    QTemporaryDir dir;
    QString nine, five;
    QStringList errors;
    QString output;
    const QByteArray good =
        "Zeit;Nummer;Dauer;Betrag\r\n"
        "01.12.2026 09:15:02;0215550101;0:02:05;1.234,50\r\n"
        "02.12.2026 10:00;0215550102;01:00;0,10\r\n";
};

TEST_F(BillRunner, ImportsOnceAndSaysWhatItStored) {
    const QString file = write("december.csv", good);
    ASSERT_EQ(runner(import(file, nine)), 0) << errors.join(u'\n').toStdString();
    const QString id = count("SELECT max(Bill_ID) FROM Bills");
    EXPECT_EQ(output, QStringLiteral("bill %1: 2 lines stored, 0 skipped\n").arg(id));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // 1.234,50 and 0,10 add up to 1234.60, which the database prints with four decimals.
    EXPECT_EQ(count("SELECT Line_Count || '/' || Skipped_Lines || '/' || Total_Amount FROM Bills"),
              QStringLiteral("2/0/1234.6000"));
    const QStringList audit = f.auditRows();
    // The list search compares whole entries, so the number, the text and the source between the
    // bars must all match exactly.
    EXPECT_TRUE(
        audit.contains(QStringLiteral("5|ENTERED PASSWORD - Verified Level: 9|Report_Runner")));
    EXPECT_TRUE(
        audit.contains(QStringLiteral("180|Imported Bill %1: december.csv, trunk T01, format "
                                      "Carrier B, 2 lines, 0 skipped|Report_Runner: "
                                      "Import_Bill")
                           .arg(id)));

    // The same file a second time must be refused and must leave the first bill as the only one.
    EXPECT_EQ(runner(import(file, nine)), 1);
    ASSERT_EQ(errors.size(), 1);
    // The text after the first comma is copied from the message itself, so this compares just the
    // part up to "(bill N, ". The next check covers the end of the message; what lies between is
    // left open.
    EXPECT_EQ(errors[0], QStringLiteral("remote_client: The file december.csv has already been "
                                        "imported (bill %1, ")
                                 .arg(id) +
                             errors[0].mid(errors[0].indexOf(u',') + 2));
    EXPECT_TRUE(errors[0].endsWith(QLatin1String("a bill is imported once.")));
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM Bills"), QStringLiteral("1"));
}

TEST_F(BillRunner, AMalformedLineRefusesTheFileUnlessSkipped) {
    const QString file = write("bad.csv", good +
                                              "03.12.2026 10:00;0215550103;1:5;0,10\r\n"
                                              "31.02.2026 10:00;0215550104;1:05;0,10\r\n");
    // The message names the first malformed line and counts both. The total of 4 leaves out the
    // header, though the line numbers include it.
    ASSERT_EQ(runner(import(file, nine)), 1);
    EXPECT_EQ(errors,
              QStringList{QStringLiteral(
                  "remote_client: The file bad.csv is refused: line 4: the duration "
                  "\"1:5\" is not [h:]mm:ss (2 malformed of 4 lines); nothing is stored.")});
    EXPECT_TRUE(output.isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM Bills"), QStringLiteral("0"));
    EXPECT_EQ(count("SELECT count(*) FROM Bill_Lines"), QStringLiteral("0"));

    // The same file can be tried again because the refused run stored no bill. Skipped lines are
    // still reported on the error stream, yet the status is 0.
    ASSERT_EQ(runner(import(file, nine) << "--skip-bad-lines"), 0)
        << errors.join(u'\n').toStdString();
    EXPECT_EQ(output, QStringLiteral("bill %1: 2 lines stored, 2 skipped\n")
                          .arg(count("SELECT max(Bill_ID) FROM Bills")));
    EXPECT_EQ(errors,
              (QStringList{"remote_client: skipped line 4: the duration \"1:5\" is not [h:]mm:ss",
                           "remote_client: skipped line 5: \"31.02.2026\" is not a date (DMY)"}));
    EXPECT_EQ(count("SELECT Line_Count || '/' || Skipped_Lines FROM Bills"), QStringLiteral("2/2"));
}

TEST_F(BillRunner, RefusalsAreOneLine) {
    const QString file = write("december.csv", good);
    struct Case {
        const char* what;
        QStringList args;
        QString message;  // the start of the one line
    };
    // The first two cases get as far as the insert and are refused by the database: without
    // --level the import runs at level 0, and a correct password for level 5 is still not enough.
    // The others name a missing, unknown or unsuitable argument.
    const Case cases[] = {
        {"level 0: the server refuses",
         {"--import-bill", file, "--trunk", "T01", "--format", "Carrier B"},
         "remote_client: The bill could not be stored; nothing of it is kept. ERROR: password "
         "level 0 may not insert bills (needs level 9)"},
        {"level 5: the server refuses",
         {"--import-bill", file, "--trunk", "T01", "--format", "Carrier B", "--level", "5",
          "--password-file", five},
         "remote_client: The bill could not be stored; nothing of it is kept. ERROR: password "
         "level 5 may not insert bills (needs level 9)"},
        {"no trunk",
         {"--import-bill", file, "--format", "Carrier B"},
         "remote_client: --import-bill needs the bill's trunk: give --trunk N"},
        {"no format",
         {"--import-bill", file, "--trunk", "T01"},
         "remote_client: --import-bill needs the carrier's format: give --format NAME"},
        {"unknown format",
         {"--import-bill", file, "--trunk", "T01", "--format", "Carrier Z"},
         "remote_client: There is no bill format named \"Carrier Z\"."},
        {"no such file",
         {"--import-bill", dir.filePath("none.csv"), "--trunk", "T01", "--format", "Carrier B"},
         "remote_client: Cannot read " + dir.filePath("none.csv")},
        {"with a report's options",
         {"--import-bill", file, "--trunk", "T01", "--format", "Carrier B", "--pdf",
          dir.filePath("x.pdf")},
         "remote_client: --import-bill runs no report"},
        {"the switch alone",
         {"--report", "extension-overview", "--skip-bad-lines"},
         "remote_client: --trunk, --format and --skip-bad-lines go with --import-bill"},
        {"a value for the switch",
         {"--import-bill", file, "--trunk", "T01", "--format", "Carrier B", "--skip-bad-lines=yes"},
         "remote_client: --skip-bad-lines takes no value"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runner(c.args), 1) << c.what;
        // This has to stop the test when it fails, because the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1) << c.what << ": " << errors.join(u'\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(c.message)) << c.what << ": " << errors[0].toStdString();
        EXPECT_TRUE(output.isEmpty()) << c.what;
    }
    // Checked once after the loop: all cases share one database, so a bill stored by any of them
    // would show here.
    EXPECT_EQ(count("SELECT count(*) FROM Bills"), QStringLiteral("0"));
}

}  // namespace
