// The three server logs: values stored unchanged, never raising, a failed
// audit insert leaving exactly one exception row.

#include <gtest/gtest.h>

#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Writes through the Logbook that the context hands out and reads the rows back through the admin
// session, so the checks do not depend on the client's own session. Failures are made by renaming
// a table while the connection stays open, and one test also logs before connect(). A failed audit
// insert is reported as a row in Exceptions; a failed exception insert has nowhere left to go and
// is dropped.
TEST(Logbook, EntriesReachTheServerUnchanged) {
    ClientFixture f;
    f.connect();
    // Fixes the clock so that the session row's Connect_DateTime can be compared exactly; the
    // other tables' times are only checked for being set.
    f.context.now = [] { return QDateTime(QDate(2026, 12, 20), QTime(11, 44, 25)); };
    Logbook& log = f.context.logbook();
    // Quotes, backslashes, letters outside ASCII and 10000 characters: text that could break or be
    // cut if it were pasted into the SQL or squeezed into a short column.
    const QStringList texts = {QStringLiteral("can't \"open\" C:\\temp\\x"),
                               QStringLiteral("naïve Ünïcødé ✓"), QString(10000, QLatin1Char('m'))};
    for (const QString& t : texts)
        log.Log_Exception(QStringLiteral("frmMain"), t, QStringLiteral("Type ") + t.left(5));
    log.Parse_AuditTrail_Table(1, 105, QStringLiteral("Deleted Extension Info: O'Neil"),
                               QStringLiteral("frmExtensions: cmdDeleteClick(Sender: TObject)"));
    log.Log_Remote_Session(1, QStringLiteral("Connect"));

    db::Session& a = f.database.admin();
    const db::Result e =
        a.exec(QStringLiteral("SELECT Source, Message, ExceptionType, ExceptionID, CreatedDateTime "
                              "FROM Exceptions ORDER BY ExceptionID"));
    ASSERT_EQ(e.rows(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(e.text(i, QStringLiteral("Message")), texts[i]);
        EXPECT_FALSE(e.isNull(i, QStringLiteral("ExceptionID")));
        EXPECT_FALSE(e.isNull(i, QStringLiteral("CreatedDateTime")));
    }
    const db::Result t = a.exec(QStringLiteral(
        "SELECT AuditType, ItemID, ItemName, AuditSource, AuditDateTime FROM AuditTrails"));
    ASSERT_EQ(t.rows(), 1);
    EXPECT_EQ(t.toInt(0, QStringLiteral("AuditType")), 1);
    EXPECT_EQ(t.toInt(0, QStringLiteral("ItemID")), 105);
    EXPECT_EQ(t.text(0, QStringLiteral("ItemName")),
              QStringLiteral("Deleted Extension Info: O'Neil"));
    EXPECT_FALSE(t.isNull(0, QStringLiteral("AuditDateTime")));
    const db::Result s = a.exec(QStringLiteral(
        "SELECT Connect_User, Connect_DateTime, EventID, EventStr FROM Remote_SessionLog"));
    ASSERT_EQ(s.rows(), 1);
    EXPECT_EQ(s.text(0, 0), QStringLiteral("tester, testhost"));
    EXPECT_EQ(s.toDateTime(0, 1), QDateTime(QDate(2026, 12, 20), QTime(11, 44, 25)));
    EXPECT_EQ(s.toInt(0, 2), 1);
    EXPECT_EQ(s.text(0, 3), QStringLiteral("Connect"));
}

TEST(Logbook, FailedAuditInsertLeavesExactlyOneExceptionRow) {
    ClientFixture f;
    f.connect();
    f.database.admin().exec(QStringLiteral("ALTER TABLE AuditTrails RENAME TO AuditTrails_gone"));
    f.context.logbook().Parse_AuditTrail_Table(
        0, 5, QStringLiteral("ENTERED PASSWORD - Verified Level: 5"),
        QStringLiteral("TfrmPassword.cmdOKClick"));
    const db::Result e = f.database.admin().exec(
        QStringLiteral("SELECT Source, Message, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    // The source is frmMain, not the one passed with the audit entry.
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmMain"));
    // PostgreSQL folds unquoted names to lower case, so its error text has audittrails for
    // AuditTrails.
    EXPECT_TRUE(e.text(0, 1).contains(QStringLiteral("audittrails"))) << e.text(0, 1).toStdString();
    EXPECT_EQ(e.text(0, 2), QStringLiteral("Parse_AuditTrail_Table SQL Query Failed"));
}

TEST(Logbook, FailuresOfTheLogsThemselvesAreSwallowed) {
    ClientFixture f;
    // The reference is taken before the connection exists and used again after it, so one Logbook
    // has to serve both states.
    Logbook& log = f.context.logbook();
    // No connection yet: every call returns quietly.
    log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("early"),
                      QStringLiteral("No Global File Present"));
    log.Parse_AuditTrail_Table(0, 5, QStringLiteral("x"), QStringLiteral("y"));
    log.Log_Remote_Session(1, QStringLiteral("Connect"));

    f.connect();
    f.database.admin().exec(QStringLiteral("ALTER TABLE Exceptions RENAME TO Exceptions_gone"));
    f.database.admin().exec(
        QStringLiteral("ALTER TABLE Remote_SessionLog RENAME TO Remote_SessionLog_gone"));
    log.Log_Exception(QStringLiteral("frmMain"), QStringLiteral("lost"), QStringLiteral("t"));
    log.Log_Remote_Session(2, QStringLiteral("Disconnect"));
    // Renamed back so that it can be counted; 0 rows show that the early and the lost entry were
    // dropped, not kept for a later try.
    f.database.admin().exec(QStringLiteral("ALTER TABLE Exceptions_gone RENAME TO Exceptions"));
    EXPECT_EQ(
        f.database.admin().exec(QStringLiteral("SELECT count(*) FROM Exceptions")).toInt(0, 0), 0);
    // The audit entry made before connect() was dropped too, not held back until the connection
    // came.
    EXPECT_EQ(
        f.database.admin().exec(QStringLiteral("SELECT count(*) FROM AuditTrails")).toInt(0, 0), 0);
    EXPECT_TRUE(f.context.session().isOpen()) << "the session survives its log failures";
}

}  // namespace
