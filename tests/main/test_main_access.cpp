// Password levels, the two log windows and the small shared routines.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <memory>

#include "remote_client/main/About.h"
#include "remote_client/main/AuditTrail.h"
#include "remote_client/main/ExceptionTrail.h"
#include "remote_client/main/Help.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/main/Password.h"
#include "remote_client/startup/Shared_Routines.h"
#include "tests/platform_os/file_size_limit.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Drives the password window, the audit and exception log windows, the support and about windows,
// and the routines for durations, message ids and extension numbers. AccessTest connects a
// ClientFixture to a test database, points the context at services that record what they are told,
// and stores three hashed roles. A test then acts through real widgets and reads back the level in
// the context, the recorded panel and lock, and the rows that an admin session finds. Where the
// date matters, context.now is replaced so that results do not depend on the day of the run. The
// plain TEST cases need no roles and build their own context or fixture.
class AccessTest : public ::testing::Test {
protected:
    // The mixed case of 'Five' and the inner blank of 'nine nine' are what PasswordFlows relies
    // on. Cost 4 is the lowest that gen_salt accepts for 'bf', which keeps the hashing in each
    // test quick.
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES (1, crypt('one', "
            "gen_salt('bf', 4))), "
            "(5, crypt('Five', gen_salt('bf', 4))), (9, crypt('nine nine', gen_salt('bf', 4)))"));
    }
    // Each attempt gets a window of its own, so only the context, the services and the database
    // carry anything from one attempt to the next. The button is clicked with the mouse, so the
    // window's own click handling runs, and ok = false cancels with the text already typed.
    void enter(const QString& text, bool ok = true) {
        TfrmPassword window(f.context);
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("OvcPassword"))->setText(text);
        QTest::mouseClick(window.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK")
                                                            : QStringLiteral("cmdCancel")),
                          Qt::LeftButton);
    }
    QStringList audit() { return f.auditRows(); }
    ClientFixture f;
    // The context keeps only a pointer to this object. It starts fresh for each test, because
    // gtest builds a new fixture for each one, but within a test it keeps the last panel text and
    // lock it was given.
    RecordingServices services;
};

TEST_F(AccessTest, PasswordFlows) {
    // What must hold after one attempt: level is read from the context, panel and lock from the
    // services, and audit is the text of the newest audit row.
    struct Step {
        const char* what;
        QString text;
        bool ok;
        int level;
        QString panel;
        int lock;
        QString audit;  // empty: none written
    };
    const QString src = QStringLiteral("|TfrmPassword.cmdOKClick");
    // The order matters, because the services keep their last values. The cancel step follows the
    // level 9 step: the level falls to 0, yet panel "9" and lock 0 remain, since cancelling tells
    // the services nothing. Moved behind a failed step, it would have to expect "0" and 1.
    const std::vector<Step> steps = {
        {"trimmed match", QStringLiteral("  Five "), true, 5, QStringLiteral("5"), 0,
         QStringLiteral("5|ENTERED PASSWORD - Verified Level: 5") + src},
        {"wrong after right", QStringLiteral("nope"), true, 0, QStringLiteral("0"), 1,
         QStringLiteral("6|ENTERED PASSWORD - Failed/Missing: 0") + src},
        {"letter case matters", QStringLiteral("five"), true, 0, QStringLiteral("0"), 1,
         QStringLiteral("6|ENTERED PASSWORD - Failed/Missing: 0") + src},
        {"inner blanks kept", QStringLiteral("nine nine"), true, 9, QStringLiteral("9"), 0,
         QStringLiteral("5|ENTERED PASSWORD - Verified Level: 9") + src},
        {"cancel after right", QStringLiteral("one"), false, 0, QStringLiteral("9"), 0, QString()},
        {"level one", QStringLiteral("one"), true, 1, QStringLiteral("1"), 0,
         QStringLiteral("5|ENTERED PASSWORD - Verified Level: 1") + src},
        {"no master password configured", QStringLiteral("quilbo"), true, 0, QStringLiteral("0"), 1,
         QStringLiteral("6|ENTERED PASSWORD - Failed/Missing: 0") + src},
    };
    int expectedRows = 0;
    for (const Step& s : steps) {
        // Counted again for each step, so that one attempt can be held to exactly one new row, or
        // to none.
        const int before = audit().size();
        enter(s.text, s.ok);
        EXPECT_EQ(f.context.values.Password_Level, s.level) << s.what;
        EXPECT_EQ(services.panels[1], s.panel) << s.what;
        EXPECT_EQ(services.lock, s.lock) << s.what;
        const QStringList rows = audit();
        if (s.audit.isEmpty()) {
            EXPECT_EQ(rows.size(), before) << s.what;
        } else {
            // An ASSERT, because rows.last() needs a list that is not empty.
            ASSERT_EQ(rows.size(), before + 1) << s.what;
            EXPECT_EQ(rows.last(), s.audit) << s.what;
            ++expectedRows;
        }
    }
    // Of the seven steps only the cancel writes nothing, so six rows are expected. Read from the
    // table once more, this also catches a row added after a step was checked.
    EXPECT_EQ(audit().size(), expectedRows);
}

TEST_F(AccessTest, MasterPasswordGivesLevel99AndStillLogsAFailure) {
    // The hash is made by the server with the same crypt function as the role passwords. Its salt
    // is random, so the text differs on each run and has to be carried into the file.
    const QString hash = f.database.admin()
                             .exec(QStringLiteral("SELECT crypt('quilbo', gen_salt('bf', 4))"))
                             .text(0, 0);
    f.writeFile(QStringLiteral("workstation.kvx"),
                QStringLiteral("[Session]\nUser_Name=x\n[Access]\nMaster_Password_Hash=%1\n")
                    .arg(hash)
                    .toUtf8());
    // The file holds the hash only; the password itself must not be found in it.
    EXPECT_FALSE(
        QFile(f.folder.filePath(QStringLiteral("workstation.kvx"))).readAll().contains("quilbo"));
    // The blanks around the text are trimmed before the comparison, as they are for role
    // passwords.
    enter(QStringLiteral(" quilbo "));
    EXPECT_EQ(f.context.values.Password_Level, 99);
    // The panel, the lock and the audit row are the same as after a wrong password. Only the level
    // in the context tells the two apart, so code that needs to know must read Password_Level.
    EXPECT_EQ(services.panels[1], QStringLiteral("0"));
    EXPECT_EQ(services.lock, 1);
    EXPECT_EQ(audit().last(),
              QStringLiteral("6|ENTERED PASSWORD - Failed/Missing: 0|TfrmPassword.cmdOKClick"));
    // The level is still 99 from the entry before, so reaching 0 also shows that a failed entry
    // takes an earlier level away.
    enter(QStringLiteral("Quilbo"));
    EXPECT_EQ(f.context.values.Password_Level, 0) << "exact text only";
}

TEST_F(AccessTest, UnreadableRolesAreLoggedAndLeaveLevelZero) {
    // The level is raised to 5 first. Without that, the 0 expected further down could simply be
    // the starting value.
    enter(QStringLiteral("Five"));
    ASSERT_EQ(f.context.values.Password_Level, 5);
    // With the table renamed, the query for the roles fails in the server. That is a different
    // path from a wrong password, which finds the table and no match.
    f.database.admin().exec(QStringLiteral("ALTER TABLE SecurityRole RENAME TO SecurityRole_gone"));
    enter(QStringLiteral("Five"));
    EXPECT_EQ(f.context.values.Password_Level, 0);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    // One failed verification writes one exception row; a second row would mean that the error was
    // logged twice.
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmPassword"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("Password verification Failed"));
}

TEST_F(AccessTest, PasswordFieldTakesAtMostFifteenCharactersAndKeysWork) {
    TfrmPassword window(f.context);
    window.show();
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("OvcPassword"));
    // Eighteen characters are sent as key events, as a user would type them. The field keeps the
    // first fifteen, 0 to 9 and a to e, and drops f, g and h.
    QTest::keyClicks(field, QStringLiteral("0123456789abcdefgh"));
    EXPECT_EQ(field->text(), QStringLiteral("0123456789abcde"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    field->setText(QStringLiteral("Five"));
    // Return in the field has to act like cmdOK: the password is checked and the dialog ends as
    // accepted.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(f.context.values.Password_Level, 5);
    EXPECT_EQ(window.result(), QDialog::Accepted);

    TfrmPassword second(f.context);
    second.show();
    // Escape acts like cmdCancel, and it takes away the level 5 that the first window gave.
    QTest::keyClick(second.findChild<QLineEdit*>(QStringLiteral("OvcPassword")), Qt::Key_Escape);
    EXPECT_EQ(f.context.values.Password_Level, 0);
    EXPECT_EQ(second.result(), QDialog::Rejected);

    // Enter on a focused button presses that button.
    for (const char* button : {"cmdCancel", "cmdOK"}) {
        // Level 9 is neither of the two possible results, 5 for cmdOK and 0 for cmdCancel, so both
        // prove that the window changed it.
        f.context.values.Password_Level = 9;
        TfrmPassword window(f.context);
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("OvcPassword"))
            ->setText(QStringLiteral("Five"));
        auto* focused = window.findChild<QPushButton*>(QString::fromLatin1(button));
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Return);
        const bool ok = QLatin1String(button) == QLatin1String("cmdOK");
        EXPECT_EQ(window.result(), ok ? QDialog::Accepted : QDialog::Rejected) << button;
        EXPECT_EQ(f.context.values.Password_Level, ok ? 5 : 0) << button;
    }
}

TEST_F(AccessTest, AuditTrailDateChoicesAtTheirBoundaries) {
    // Fixes the current day to 21 December 2026. The choices are worked out from this clock, so
    // the rows below stay at their boundaries whenever the test is run.
    f.context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(10, 0, 0)); };
    // The rows sit on the edges of the periods: the last second of the year before, the first
    // second of the year, the month and the day, the last second of the day and the first second
    // after it.
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO AuditTrails (AuditType, ItemID, ItemName, AuditSource, AuditDateTime) VALUES "
        "(0, 1, 'last year', 's', '2025-12-31 23:59:59'), (0, 2, 'first of month', 's', "
        "'2026-12-01 00:00:00'), "
        "(0, 3, 'start of today', 's', '2026-12-21 00:00:00'), (0, 4, 'end of today', 's', "
        "'2026-12-21 23:59:59'), "
        "(0, 5, 'tomorrow', 's', '2026-12-22 00:00:00'), (0, 6, 'first of year', 's', '2026-01-01 "
        "00:00:00')"));
    f.context.values.Password_Level = 9;
    TfrmAuditTrail window(f.context);
    window.show();
    // Joins column 2, the item id, in the order shown, so a comparison checks both which rows are
    // there and how they are sorted. It captures by reference and so reads the model as it is
    // after each choice.
    auto ids = [&] {
        QStringList out;
        for (int r = 0; r < window.model().rowCount(); ++r)
            out << window.model().data(window.model().index(r, 2)).toString();
        return out.join(QLatin1Char(','));
    };
    auto* choice = window.findChild<QComboBox*>(QStringLiteral("cmbLeadsByView"));
    EXPECT_EQ(choice->currentText(), QStringLiteral("Today"));
    EXPECT_EQ(ids(), QStringLiteral("4,3"));
    // The month starts at row 2, on 1 December at midnight, and does not end with today: row 5,
    // dated tomorrow, is in.
    choice->setCurrentIndex(2);
    EXPECT_EQ(ids(), QStringLiteral("5,4,3,2"));
    choice->setCurrentIndex(3);
    // Row 6 is dated 1 January and still comes first, so the list is not sorted by date. The rows
    // inserted later stand above the earlier ones.
    EXPECT_EQ(ids(), QStringLiteral("6,5,4,3,2"));
    choice->setCurrentIndex(0);
    EXPECT_EQ(ids(), QStringLiteral("6,5,4,3,2,1"));
    EXPECT_EQ(window.model().headerData(4, Qt::Horizontal).toString(),
              QStringLiteral("Audit Source"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  Audit Trail"));
}

TEST_F(AccessTest, ALogWindowThatCannotKeepItsPlacementSaysSo) {
    // Placement files of earlier windows exist; on a full disk they stay whole.
    f.context.values.Password_Level = 9;
    { TfrmAuditTrail(f.context).show(); }
    // Forgets anything the first window may have shown, so that the count below covers only the
    // second one.
    f.dialogs.clear();
    {
        auto window = std::make_unique<TfrmAuditTrail>(f.context);
        window->show();
        // The wider window differs from the placement stored by the first one.
        window->resize(window->width() + 40, window->height());
        // The limit is set after the window has been built and shown, so only the closing meets
        // it. It ends with this block, before the messages are examined.
        FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        window.reset();  // the window keeps its placement as it closes
    }
    const QStringList shown = f.dialogs.texts();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    // The message has to name the file and pass on the system's own reason, which for a write
    // beyond the size limit reads "File too large".
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Screen_Audit.ini"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("too large"), Qt::CaseInsensitive))
        << shown[0].toStdString();
}

TEST_F(AccessTest, AuditSourceColumnOnlyAtLevelNine) {
    // Column 4 is the audit source. Column 3 is checked beside it, so that hiding too many columns
    // at level 5 would also fail.
    for (int level : {5, 9}) {
        f.context.values.Password_Level = level;
        TfrmAuditTrail window(f.context);
        window.show();
        auto* grid = window.findChild<QTableView*>(QStringLiteral("cxGrid_AuditTrail"));
        EXPECT_EQ(grid->isColumnHidden(4), level != 9) << level;
        EXPECT_FALSE(grid->isColumnHidden(3)) << level;
    }
}

TEST_F(AccessTest, FailingExceptionTrailLoadShowsAtTopNextTime) {
    db::Session& a = f.database.admin();
    a.exec(
        QStringLiteral("INSERT INTO Exceptions (Source, Message, ExceptionType) VALUES ('frmMain', "
                       "'older', 'x')"));
    // A workstation login that may add exceptions but not read their messages.
    const QString role = QStringLiteral("ws_") + f.database.name();
    // PostgreSQL roles belong to the whole server and not to one database. Carrying the database
    // name keeps this role apart from those of tests that use other databases.
    a.exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw-%1'").arg(role));
    a.exec(QStringLiteral("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO %1").arg(role));
    a.exec(QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role));
    a.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION Exceptions_Write(text, text, text) TO %1")
               .arg(role));
    // A SELECT right on the whole table covers all its columns, so it has to go before rights on
    // single columns mean anything. The grant that follows leaves out Message, and a query that
    // reads this column then fails.
    a.exec(QStringLiteral("REVOKE SELECT ON Exceptions FROM %1").arg(role));
    a.exec(QStringLiteral("GRANT SELECT (ExceptionID, Source, CreatedDateTime, ExceptionType) ON "
                          "Exceptions TO %1")
               .arg(role));
    // The fields are host, port, database, user and password; the stars match any server and
    // database.
    f.writeFile(QStringLiteral("pgpass"), QStringLiteral("*:*:*:%1:pw-%1\n").arg(role).toUtf8());
    // On Unix, libpq ignores a password file that the group or others may read, so the login would
    // fail without these permissions.
    QFile(f.folder.filePath(QStringLiteral("pgpass")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    db::ConnectOptions limited = f.database.options();
    limited.user = role;
    limited.passFile = f.folder.filePath(QStringLiteral("pgpass"));
    // Only the context's session changes its login. The admin session keeps full rights and can
    // still clean up at the end.
    f.context.session().open(limited);
    {
        TfrmExceptions window(f.context);
        window.show();
        EXPECT_EQ(window.model().rowCount(), 0);
    }
    // Back to the full login, which may read the messages, so this time the list loads.
    f.context.session().open(f.database.options());
    TfrmExceptions window(f.context);
    window.show();
    // One row is the 'older' one inserted above, the other was written when the load failed. The
    // newer one is at index 0.
    ASSERT_EQ(window.model().rowCount(), 2)
        << "opening itself writes nothing; the failed load wrote one row";
    EXPECT_EQ(window.model().data(window.model().index(0, 2)).toString(),
              QStringLiteral("frmExceptions"));
    EXPECT_EQ(window.model().data(window.model().index(0, 4)).toString(),
              QStringLiteral("SQL Query Failed: Populate_Excpetion_List_SQL"));
    EXPECT_EQ(window.model().headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("Exception Message"));
    f.context.session().close();
    // The server refuses to drop a role that still holds rights. DROP OWNED takes the grants back
    // first.
    a.exec(QStringLiteral("DROP OWNED BY %1").arg(role));
    a.exec(QStringLiteral("DROP ROLE %1").arg(role));
}

TEST_F(AccessTest, SupportWindowShowsTheLoadedRecord) {
    // The record is set in memory only, so what the window shows can come from nowhere but the
    // context.
    f.context.Support_Record.SupportName = QStringLiteral("Acme");
    f.context.Support_Record.WebSite = QStringLiteral("acme.example");
    TfrmHelp window(f.context);
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  Help Details"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edtSupportName"))->text(),
              QStringLiteral("Acme"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edtWebSite"))->text(),
              QStringLiteral("acme.example"));
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("edtContact"))->text().isEmpty());
}

TEST(SharedRoutines, FormatDuration) {
    struct Case {
        qint64 seconds;
        int mode;
        const char* text;
    };
    // Mode 0 writes hours, minutes and seconds with at least two digits each. Mode 1 leaves out
    // hours that are zero and does not pad the first part: 75 gives 1:15, and 3675, one hour, one
    // minute and 15 seconds, gives 1:01:15. A negative length counts as zero, and 360000 seconds
    // show that hours may run to three digits.
    const Case cases[] = {
        {0, 0, "00:00:00"},       {-5, 0, "00:00:00"},    {0, 1, "0:00"},
        {59, 0, "00:00:59"},      {5, 1, "0:05"},         {75, 1, "1:15"},
        {75, 0, "00:01:15"},      {600, 1, "10:00"},      {3600, 1, "1:00:00"},
        {3675, 1, "1:01:15"},     {36000, 1, "10:00:00"}, {360000, 0, "100:00:00"},
        {360000, 1, "100:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format_Duration(c.seconds, c.mode), QString::fromLatin1(c.text))
            << c.seconds << " mode " << c.mode;
}

TEST(SharedRoutines, GenerateBccId) {
    AppContext context;
    context.now = [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); };
    // The id is a head, the time as fourteen digits and a number, joined by underscores. With the
    // clock fixed, the middle part is known and only the number varies.
    const QRegularExpression shape(QStringLiteral("^(.*)_20260304050607_([0-9]+)$"));
    struct Case {
        QString text;
        int limit;
        QString head;
    };
    const QString fifty = QStringLiteral("ABCDEFGHIJ").repeated(5);
    // With limit 40 the fifty characters are cut to the first forty. With limit 30 the head is
    // empty although the text has only ten characters, and an empty text gives an empty head too;
    // the id then starts with the underscore.
    const Case cases[] = {{QStringLiteral("7064JoSoap"), 40, QStringLiteral("7064JoSoap")},
                          {fifty, 40, fifty.left(40)},
                          {QStringLiteral("7064JoSoap"), 30, QString()},
                          {QString(), 40, QString()}};
    for (const Case& c : cases) {
        const auto m = shape.match(Generate_BCC_ID(context, c.text, c.limit));
        ASSERT_TRUE(m.hasMatch()) << c.text.toStdString();
        EXPECT_EQ(m.captured(1), c.head);
        const int n = m.captured(2).toInt();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 99998);
    }
    // The head and the clock are the same for all fifty ids, so only the number can tell them
    // apart. Being random it may repeat, and the set drops repeats, which is why a few are
    // allowed.
    QSet<QString> keys;
    for (int i = 0; i < 50; ++i) keys.insert(Generate_BCC_ID(context, QStringLiteral("x"), 40));
    EXPECT_GE(keys.size(), 45) << "keys made in the same second differ in their random part";
}

TEST(SharedRoutines, ExtensionNumberCheckIsExactAndIgnoresCase) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number) VALUES "
                       "('e1', 'Jo', 'Soap', '7064'), ('e2', 'Al', 'Lee', 'ab12')"));
    struct Case {
        const char* number;
        bool free;
    };
    // "AB12" is taken because 'ab12' is stored. "7_64", "%" and "70%" would all match 7064 as LIKE
    // patterns; they count as free, so the text is compared as it stands. "706" shows that the
    // beginning of a used number is not enough.
    const Case cases[] = {{"7064", false}, {"AB12", false}, {"706", true}, {"7_64", true},
                          {"%", true},     {"70%", true},   {"8000", true}};
    for (const Case& c : cases)
        EXPECT_EQ(Check_Extension_Number_Valid(f.context, QString::fromLatin1(c.number)), c.free)
            << c.number;
    f.database.admin().exec(QStringLiteral("ALTER TABLE Extensions RENAME TO Extensions_gone"));
    // 9999 is not in use, but when the query fails the answer is false: a number that could not be
    // checked is not given out.
    EXPECT_FALSE(Check_Extension_Number_Valid(f.context, QStringLiteral("9999")));
    EXPECT_EQ(
        f.database.admin().exec(QStringLiteral("SELECT ExceptionType FROM Exceptions")).text(0, 0),
        QStringLiteral("SQL Query Failed: Check_Extension_Number_Valid"));
}

}  // namespace

namespace {

TEST(AboutWindow, VersionAndTheYearOfTheDay) {
    AppContext context;
    context.now = [] { return QDateTime(QDate(2031, 5, 4), QTime(12, 0)); };
    TfrmAbout window(context);
    // isVisibleTo leaves aside whether the window itself is on screen. The label must therefore be
    // hidden in its own right until the window is shown.
    EXPECT_FALSE(window.findChild<QLabel*>(QStringLiteral("lblWebAddress"))->isVisibleTo(&window))
        << "hidden until shown";
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kalvo Remote:  About"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
              QStringLiteral("Y2020.06-1 {16}"));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("lblCopyright"))
                    ->text()
                    .contains(QStringLiteral("2031")));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("lblWebAddress"))->isVisibleTo(&window));
    EXPECT_FALSE(
        window.findChild<QPlainTextEdit*>(QStringLiteral("memLicence"))->toPlainText().isEmpty());
}

}  // namespace
