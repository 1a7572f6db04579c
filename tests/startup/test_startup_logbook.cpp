// The three server logs: values stored unchanged with the server's number and
// time, never raising, a failed audit insert leaving exactly one exception
// row, and every entry the server refused reported, never dropped.

#include <gtest/gtest.h>

#include <QTest>

#include <variant>
#include <vector>

#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Entries are written through the workstation's log calls and read back on the admin session, so
// the comparison is with the stored rows and not with what the client holds. The connection must
// be opened first, because an unconnected log refuses everything with false.
TEST(Logbook, EntriesReachTheServerUnchanged) {
    ClientFixture f;
    f.connect();
    // The program's clock is not the entries' time: the server's is.
    f.context.now = [] { return QDateTime(QDate(2026, 12, 20), QTime(11, 44, 25)); };
    // One second of slack on both sides keeps rounding from failing the test. The program's clock
    // is fixed at a single moment, so a time taken from it would miss this window on a run at
    // another time.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    Logbook& log = f.context.logbook();
    // Quotes and backslashes would spoil a statement built by pasting the text in, the accented
    // letters and the tick need the encoding to survive both ways, and the 10000 characters would
    // show a cut-off value.
    const QStringList texts = {QStringLiteral("can't \"open\" C:\\temp\\x"),
                               QStringLiteral("naïve Ünïcødé ✓"), QString(10000, QLatin1Char('m'))};
    for (const QString& t : texts)
        EXPECT_TRUE(
            log.Log_Exception(QStringLiteral("frmMain"), t, QStringLiteral("Type ") + t.left(5)));
    EXPECT_TRUE(log.Parse_AuditTrail_Table(
        1, 105, QStringLiteral("Deleted Extension Info: O'Neil"),
        QStringLiteral("frmExtensions: cmdDeleteClick(Sender: TObject)")));
    EXPECT_TRUE(log.Log_Remote_Session(1, QStringLiteral("Connect")));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Both bounds are captured by reference, so the lambda has to come after the last write, once
    // the later bound has been taken.
    auto serverTime = [&](const QDateTime& t) {
        EXPECT_LE(before, t) << t.toString(Qt::ISODate).toStdString();
        EXPECT_LE(t, after) << t.toString(Qt::ISODate).toStdString();
    };

    db::Session& a = f.database.admin();
    const db::Result e =
        a.exec(QStringLiteral("SELECT Source, Message, ExceptionType, ExceptionID, CreatedDateTime "
                              "FROM Exceptions ORDER BY ExceptionID"));
    // The loop below indexes the rows by position in texts, so a wrong count must end the test
    // here. Ordering by ExceptionID gives the writing order as long as the server hands out rising
    // numbers.
    ASSERT_EQ(e.rows(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(e.text(i, QStringLiteral("Message")), texts[i]);
        EXPECT_FALSE(e.isNull(i, QStringLiteral("ExceptionID")));
        serverTime(e.toDateTime(i, QStringLiteral("CreatedDateTime")));
    }
    const db::Result t = a.exec(QStringLiteral(
        "SELECT AuditType, ItemID, ItemName, AuditSource, AuditDateTime, Archived FROM "
        "AuditTrails"));
    ASSERT_EQ(t.rows(), 1);
    EXPECT_EQ(t.toInt(0, QStringLiteral("AuditType")), 1);
    EXPECT_EQ(t.toInt(0, QStringLiteral("ItemID")), 105);
    EXPECT_EQ(t.text(0, QStringLiteral("ItemName")),
              QStringLiteral("Deleted Extension Info: O'Neil"));
    EXPECT_EQ(t.text(0, QStringLiteral("AuditSource")),
              QStringLiteral("frmExtensions: cmdDeleteClick(Sender: TObject)"));
    serverTime(t.toDateTime(0, QStringLiteral("AuditDateTime")));
    // PostgreSQL's text form of a boolean false is "f". The caller passes no Archived value, so an
    // entry starts out unarchived without being asked to.
    EXPECT_EQ(t.text(0, QStringLiteral("Archived")), QStringLiteral("f"));
    const db::Result s = a.exec(QStringLiteral(
        "SELECT Connect_User, Connect_DateTime, EventID, EventStr FROM Remote_SessionLog"));
    ASSERT_EQ(s.rows(), 1);
    // Log_Remote_Session was given just a number and a text. The user and host are filled in on
    // the way, here with the fixture's names.
    EXPECT_EQ(s.text(0, 0), QStringLiteral("tester, testhost"));
    serverTime(s.toDateTime(0, 1));
    EXPECT_EQ(s.toInt(0, 2), 1);
    EXPECT_EQ(s.text(0, 3), QStringLiteral("Connect"));
}

// Renaming the table breaks the audit insert while the connection and the Exceptions table go on
// working, so the fallback row has somewhere to go.
TEST(Logbook, FailedAuditInsertLeavesExactlyOneExceptionRow) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(QStringLiteral("ALTER TABLE AuditTrails RENAME TO AuditTrails_gone"));
    f.context.logbook().Parse_AuditTrail_Table(
        0, 5, QStringLiteral("ENTERED PASSWORD - Verified Level: 5"),
        QStringLiteral("TfrmPassword.cmdOKClick"));
    const db::Result e = f.database.admin().exec(
        QStringLiteral("SELECT Source, Message, ExceptionType FROM Exceptions"));
    // One row means that the failure is recorded once and that recording it starts no further
    // entries. Its source is frmMain and not the TfrmPassword.cmdOKClick that the audit call
    // named.
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmMain"));
    // PostgreSQL folds unquoted names to lower case, so its error message speaks of audittrails
    // although the code writes AuditTrails.
    EXPECT_TRUE(e.text(0, 1).contains(QStringLiteral("audittrails"))) << e.text(0, 1).toStdString();
    EXPECT_EQ(e.text(0, 2), QStringLiteral("Parse_AuditTrail_Table SQL Query Failed"));
}

// Three stages share one listener: calls before there is a connection, calls the server refuses,
// and a refused entry written later from the copy the listener kept. The checks on failures depend
// on the order of the calls.
TEST(Logbook, EveryRefusedEntryIsReportedAndCanBeWrittenAgain) {
    ClientFixture f;
    Logbook& log = f.context.logbook();
    std::vector<Log_Failure> failures;
    log.On_Failure = [&](const Log_Failure& failure) { failures.push_back(failure); };
    // No connection yet: every call returns quietly, as start-up needs.
    EXPECT_FALSE(log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("early"),
                                   QStringLiteral("No Global File Present")));
    EXPECT_FALSE(log.Parse_AuditTrail_Table(0, 5, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_FALSE(log.Log_Remote_Session(1, QStringLiteral("Connect")));
    // False alone does not mean that a failure was reported. Without a connection the calls return
    // false and the listener hears nothing, so a caller cannot count on a report for every false.
    EXPECT_TRUE(failures.empty());

    f.connect();
    db::Session& a = f.database.admin();
    // The login loses the right to call the log functions.
    a.exec(QStringLiteral("REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM %1")
               .arg(f.database.server().workstationUser));
    EXPECT_FALSE(
        log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("lost"), QStringLiteral("t")));
    EXPECT_FALSE(log.Parse_AuditTrail_Table(
        0, 800, QStringLiteral("Report: Extension Overview Generated OK. "),
        QStringLiteral("frmReport_ExtOverview.ReportRun(...)")));
    EXPECT_FALSE(log.Log_Remote_Session(2, QStringLiteral("Disconnect")));
    // A refused statement is not a lost connection. If the session were closed on a refusal, the
    // entries after it would fall into the silent unconnected case and would be missing from the
    // count below.
    EXPECT_TRUE(f.context.session().isOpen()) << "the session survives its log failures";

    // The exception entry, the audit entry's exception row, the audit entry,
    // the session entry.
    ASSERT_EQ(failures.size(), 4u);
    // The listener receives the server's own reason, so the same PostgreSQL wording has to appear
    // in all of them, whichever log the entry was meant for.
    for (const Log_Failure& failure : failures)
        EXPECT_TRUE(failure.message.contains(QStringLiteral("permission denied")))
            << failure.message.toStdString();
    // The type is asserted before std::get, which throws std::bad_variant_access when the variant
    // holds something else.
    ASSERT_TRUE(std::holds_alternative<Exception_Entry>(failures[0].entry));
    EXPECT_EQ(std::get<Exception_Entry>(failures[0].entry).Message, QStringLiteral("lost"));
    // A refused audit entry first tries to leave an exception row. That row is refused as well and
    // is reported ahead of the audit entry, which is why one audit call fills places 1 and 2.
    ASSERT_TRUE(std::holds_alternative<Exception_Entry>(failures[1].entry));
    EXPECT_EQ(std::get<Exception_Entry>(failures[1].entry).ExceptionType,
              QStringLiteral("Parse_AuditTrail_Table SQL Query Failed"));
    ASSERT_TRUE(std::holds_alternative<Audit_Entry>(failures[2].entry));
    const Audit_Entry& audit = std::get<Audit_Entry>(failures[2].entry);
    EXPECT_EQ(audit.ItemID, 800);
    EXPECT_EQ(audit.AuditSource, QStringLiteral("frmReport_ExtOverview.ReportRun(...)"));
    ASSERT_TRUE(std::holds_alternative<Session_Entry>(failures[3].entry));
    EXPECT_EQ(std::get<Session_Entry>(failures[3].entry).Connect_User,
              QStringLiteral("tester, testhost"));
    // Counts cannot be negative, so a sum of 0 proves that all three tables are empty.
    EXPECT_EQ(a.exec(QStringLiteral("SELECT (SELECT count(*) FROM Exceptions) + (SELECT count(*) "
                                    "FROM AuditTrails) + (SELECT count(*) FROM Remote_SessionLog)"))
                  .toInt(0, 0),
              0);

    // A refused entry goes in on a session that may write it; one that may
    // not hears of it as db::Error.
    EXPECT_THROW(Logbook::Write(f.context.session(), failures[2].entry), db::Error);
    // The admin session was not touched by the revoke, so the same kept entry that the
    // workstation's session could not write goes in here unchanged, down to the trailing blank of
    // its ItemName.
    Logbook::Write(a, failures[2].entry);
    const db::Result t =
        a.exec(QStringLiteral("SELECT ItemID, ItemName, Archived FROM AuditTrails"));
    ASSERT_EQ(t.rows(), 1);
    EXPECT_EQ(t.toInt(0, 0), 800);
    EXPECT_EQ(t.text(0, 1), QStringLiteral("Report: Extension Overview Generated OK. "));
    EXPECT_EQ(t.text(0, 2), QStringLiteral("f"));
}

// No On_Failure is set, so refusals go to the dialog service. Both audit functions are withdrawn,
// the plain one and the keyed one, while Exceptions_Write stays allowed so that the exception rows
// can still be stored.
TEST(Logbook, WithoutAListenerTheUserHearsOfTheFirstRefusalOnce) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(
        QStringLiteral("REVOKE EXECUTE ON FUNCTION AuditTrails_Write(integer, integer, text, "
                       "text), AuditTrails_Write_Once(uuid, integer, integer, text, text) FROM %1")
            .arg(f.database.server().workstationUser));
    Logbook& log = f.context.logbook();
    EXPECT_FALSE(log.Parse_AuditTrail_Table(0, 5,
                                            QStringLiteral("ENTERED PASSWORD - Verified Level: 5"),
                                            QStringLiteral("TfrmPassword.cmdOKClick")));
    EXPECT_FALSE(log.Parse_AuditTrail_Table(0, 6,
                                            QStringLiteral("ENTERED PASSWORD - Failed/Missing: 0"),
                                            QStringLiteral("TfrmPassword.cmdOKClick")));
    // Two refusals make one box. It describes the first entry, item 5, and the second, item 6,
    // adds nothing to the screen.
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Warning);
    const QString text = f.dialogs.shown()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("audit trail (5, TfrmPassword.cmdOKClick)")) &&
                text.contains(QStringLiteral("permission denied")))
        << text.toStdString();
    // The exception trail still has both.
    EXPECT_EQ(f.database.admin()
                  .exec(QStringLiteral("SELECT count(*) FROM Exceptions WHERE ExceptionType = "
                                       "'Parse_AuditTrail_Table SQL Query Failed'"))
                  .toInt(0, 0),
              2);
}

// With the server gone, the action that failed tells the user; its log
// entries add no box of their own, and a later refusal is still told.
TEST(Logbook, AServerOutOfReachAddsNoBoxOfItsOwn) {
    ClientFixture f;
    f.connect();
    Logbook& log = f.context.logbook();
    f.database.setServerAway(true);
    EXPECT_FALSE(log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("x"),
                                   QStringLiteral("SQL Query Failed")));
    // The call still answers false, so the caller can tell that the entry was not stored even
    // though no box appears.
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    f.database.setServerAway(false);
    QTest::qWait(5200);  // past the session's reconnect throttle
    f.database.admin().exec(
        QStringLiteral("REVOKE EXECUTE ON FUNCTION Exceptions_Write(text, text, text) FROM %1")
            .arg(f.database.server().workstationUser));
    EXPECT_FALSE(log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("y"),
                                   QStringLiteral("SQL Query Failed")));
    // The box appears now, so the silent failure while the server was away did not use up the
    // single warning.
    ASSERT_EQ(f.dialogs.shown().size(), 1);
    EXPECT_TRUE(f.dialogs.shown()[0].text.contains(QStringLiteral("permission denied")))
        << f.dialogs.shown()[0].text.toStdString();
}

// An audit entry sent again with its key (its first answer lost with the
// connection, say) is stored once; the keys themselves are the server's
// alone.
TEST(Logbook, AnAuditEntrySentAgainWithItsKeyIsStoredOnce) {
    ClientFixture f;
    f.connect();
    db::Session& ws = f.context.session();
    // The last member is the key that makes a repeat recognisable. Writing the same entry object
    // twice sends the same key twice.
    const Audit_Entry entry{0, 7, QStringLiteral("Report Run"), QStringLiteral("runner"),
                            QUuid::createUuid()};
    Logbook::Write(ws, entry);
    Logbook::Write(ws, entry);
    // This copy differs in nothing but its key, and it must be stored. Three writes therefore
    // leave two equal rows: repeats are recognised by key, never by content.
    Audit_Entry other = entry;
    other.Key = QUuid::createUuid();
    Logbook::Write(ws, other);
    EXPECT_EQ(f.auditRows(), (QStringList{QStringLiteral("7|Report Run|runner"),
                                          QStringLiteral("7|Report Run|runner")}));
    // Adding, removing and reading keys are each tried on the workstation's session, and each must
    // be refused with db::Error.
    for (const char* sql :
         {"INSERT INTO AuditTrails_Keys VALUES (gen_random_uuid(), 1)",
          "DELETE FROM AuditTrails_Keys", "SELECT count(*) FROM AuditTrails_Keys"})
        EXPECT_THROW(ws.exec(QString::fromLatin1(sql)), db::Error) << sql;

    // A refused entry written again later: once, and only once.
    const QString revoke = QStringLiteral(
        "%1 EXECUTE ON FUNCTION AuditTrails_Write_Once(uuid, integer, integer, text, text) %2 %3");
    const QString login = f.database.server().workstationUser;
    // Only the keyed function is withdrawn, yet the audit call below fails, so that call depends
    // on the keyed function and not on the plain one.
    f.database.admin().exec(revoke.arg(QStringLiteral("REVOKE"), QStringLiteral("FROM"), login));
    Logbook& log = f.context.logbook();
    // An empty listener takes the report, so the refusal raises no dialog.
    log.On_Failure = [](const Log_Failure&) {};
    EXPECT_FALSE(log.Parse_AuditTrail_Table(0, 8, QStringLiteral("Later"), QStringLiteral("w")));
    f.database.admin().exec(revoke.arg(QStringLiteral("GRANT"), QStringLiteral("TO"), login));
    // The log keeps the refused entry itself. True means that something was written, and the
    // second call returns false because the entry was let go after its success.
    EXPECT_TRUE(log.Write_Failed_Audit_Again());
    EXPECT_FALSE(log.Write_Failed_Audit_Again()) << "nothing left to write";
    EXPECT_EQ(f.auditRows().count(QStringLiteral("8|Later|w")), 1);
}

// Server errors end as a false return, but an exception thrown by the listener passes through the
// log call to its caller. The local type Refused ensures that a db::Error escaping by accident
// cannot satisfy the check.
TEST(Logbook, AListenerThatThrowsStopsTheCaller) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(QStringLiteral("ALTER TABLE Exceptions RENAME TO Exceptions_gone"));
    struct Refused {};
    f.context.logbook().On_Failure = [](const Log_Failure&) { throw Refused{}; };
    EXPECT_THROW(f.context.logbook().Log_Exception(QStringLiteral("frmMain"), QStringLiteral("m"),
                                                   QStringLiteral("t")),
                 Refused);
}

}  // namespace
