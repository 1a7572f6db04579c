// Alerts at the workstation against the real server: the main window's
// count as another session's call raises an alert, the alerts missed while
// the connection was gone, and acknowledging by password level.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "platform/db/async_query.h"
#include "platform/db/session.h"
#include "remote_client/main/Alerts.h"
#include "remote_client/main/Main.h"
#include "remote_client/startup/Alert_Desk.h"
#include "remote_client/startup/Datamodule.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Each test gets the main window and data module on a client fixture, with one cost rule in the
// database. FormShow is left to the tests, so that they can write calls before the desk starts as
// well as after. Calls come from the admin session, another one than the window's, and reach the
// window through the event loop that waitFor runs.
class AlertDeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TfrmMain>(f.context, f.appFolder());
        f.initGlobals();
        dataModule = std::make_unique<TDataModule1>(f.context);
        dataModule->DataModuleCreate();
        // Answers each modal dialog with 0 at once, since nobody is there to close one and the
        // test would hang.
        f.context.Show_Modal = [](QDialog&) { return 0; };
        admin().exec(QStringLiteral(
            "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)"));
    }
    db::Session& admin() { return f.database.admin(); }
    // One call from another session, committed; `cost` above 50 breaks the rule.
    void call(const char* cost, const char* extension = "2001") {
        // The PIN and account code are stored both in clear and as their masks, so a test can tell
        // from the text shown which of the two was used. The duration of 10 seconds matters to the
        // test that adds a duration rule.
        admin().exec(QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, "
                                    "Extension, TrunkNumber, NumberOut, Duration, CallCost, "
                                    "PinCode, AccountCode, Show_PinDummy, Show_AccDummy) VALUES "
                                    "(localtimestamp(0), 'O', $1, '1', '0115550100', 10, "
                                    "$2::numeric, '4321', '987654', '****', '******')"),
                     {QString::fromLatin1(extension), QString::fromLatin1(cost)});
    }
    // Waits on the event loop until `done`, at most `ms`; the time taken or -1.
    static qint64 waitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        // The condition is tried before the clock, so one that already holds returns at once, and
        // it gets a last try after the final wait. A result of 0 or more means success, which is
        // why callers compare with 0. The wait must run the event loop, or no signal would arrive.
        while (!done()) {
            if (t.elapsed() > ms) return -1;
            QTest::qWait(5);
        }
        return t.elapsed();
    }

    // Declared first and so destroyed last: the window and the data module are built on its
    // context and must go before it.
    ClientFixture f;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TDataModule1> dataModule;
};

TEST_F(AlertDeskTest, AnotherSessionsCallTurnsTheCountRedWithinASecond) {
    call("60.00");  // before the start: counted, not announced
    window->FormShow();
    ASSERT_NE(window->alertDesk(), nullptr);
    QLabel* count = window->alertCount();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("Alerts: 1"));
    EXPECT_TRUE(count->property("unacknowledged").toBool());

    // Connected after FormShow, so the alert from before the start has no part in this list; the
    // one entry expected below is that of the 75.50 call.
    QList<Alert_Row> heard;
    QObject::connect(window->alertDesk(), &Alert_Desk::alertsArrived,
                     [&](const QList<Alert_Row>& rows) { heard += rows; });
    call("10.00");  // breaks nothing
    call("75.50", "2002");
    // The count and the row can arrive at different moments, so both are waited for before either
    // is checked.
    const qint64 ms = waitFor(
        [&] { return count->text() == QStringLiteral("Alerts: 2") && heard.size() == 1; }, 1000);
    EXPECT_GE(ms, 0) << "count still " << count->text().toStdString();
    ASSERT_EQ(heard.size(), 1);
    EXPECT_EQ(heard[0].ruleName, QStringLiteral("dear"));
    // For this cost rule the key is the extension of the call, here the second call's 2002.
    EXPECT_EQ(heard[0].alertKey, QStringLiteral("2002"));
    EXPECT_GT(heard[0].callId, 0);
    EXPECT_TRUE(heard[0].callTime.isValid());
    EXPECT_TRUE(count->property("unacknowledged").toBool());

    // Acknowledged elsewhere, then read again: no longer red.
    admin().exec(
        QStringLiteral("UPDATE Alerts SET AcknowledgedBy = 'x', AcknowledgedAt = "
                       "localtimestamp"));
    // The rows were changed directly in the table, so the desk is told to read its count again.
    // The new text may come later, hence the wait.
    window->alertDesk()->refreshCount();
    EXPECT_GE(waitFor([&] { return count->text() == QStringLiteral("Alerts: 0"); }, 1000), 0);
    EXPECT_FALSE(count->property("unacknowledged").toBool());
}

TEST_F(AlertDeskTest, AlertsWrittenWhileTheConnectionWasGoneArriveOnceAfterTheReconnect) {
    window->FormShow();
    Alert_Desk* desk = window->alertDesk();
    ASSERT_NE(desk, nullptr);
    QList<qint64> heard;
    QObject::connect(desk, &Alert_Desk::alertsArrived, [&](const QList<Alert_Row>& rows) {
        for (const Alert_Row& r : rows) heard << r.alertId;
    });
    int reconnects = 0;
    QObject::connect(&f.context.session(), &db::Session::reconnected, [&] { ++reconnects; });
    // A first alert heard before the cut shows that the desk was listening, and gives it a point
    // from which to catch up.
    call("51.00");
    ASSERT_GE(waitFor([&] { return heard.size() == 1; }, 1000), 0);

    // Asked on the window's own session, as it is that backend, not the admin's, that has to go.
    const int pid = f.context.session().exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
    // With the timeout of 5000 milliseconds the server waits for the backend to end before it
    // answers. The two calls after this are thus committed while nobody listens, and their
    // notifications are lost to the desk.
    admin().exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    call("52.00");
    call("53.00");
    // No other traffic: the desk itself notices the loss and connects again.
    ASSERT_GE(waitFor([&] { return heard.size() >= 3; }, 15000), 0) << heard.size();
    // Exactly one: a second reconnect would mean that the desk dropped a good connection or tried
    // twice.
    EXPECT_EQ(reconnects, 1);
    // Listening again: a call after the reconnect is heard as it commits.
    call("54.00");
    ASSERT_GE(waitFor([&] { return heard.size() >= 4; }, 1000), 0);
    // Leaves time for an alert delivered twice to show up before the lists are compared.
    QTest::qWait(300);
    const db::Result ids = admin().exec(QStringLiteral("SELECT AlertID FROM Alerts ORDER BY 1"));
    QList<qint64> expected;
    for (int i = 0; i < ids.rows(); ++i) expected << ids.toInt64(i, 0);
    // Comparing whole lists catches a missing alert, a repeated one and a wrong order alike.
    EXPECT_EQ(heard, expected) << "each alert once, in order";
    EXPECT_EQ(window->alertCount()->text(), QStringLiteral("Alerts: 4"));
}

TEST_F(AlertDeskTest, AcknowledgingTakesLevelFiveOnTheServer) {
    call("60.00");
    window->FormShow();
    Alert_Desk* desk = window->alertDesk();
    ASSERT_NE(desk, nullptr);
    // The call above raised one alert, so row 0 is the one to acknowledge.
    const qint64 id = admin().exec(QStringLiteral("SELECT AlertID FROM Alerts")).toInt64(0, 0);
    f.holdLevel(1);
    // The desk passes the server's refusal on as an exception, and the open count must still be 1
    // afterwards.
    EXPECT_THROW(desk->acknowledge(id), db::Error);
    EXPECT_EQ(desk->openCount(), 1);
    f.holdLevel(5);
    EXPECT_TRUE(desk->acknowledge(id).isValid());
    EXPECT_GE(
        waitFor([&] { return window->alertCount()->text() == QStringLiteral("Alerts: 0"); }, 1000),
        0);
    // Read through the admin session, so it is the stored row that is checked: it must name the
    // workstation's login.
    EXPECT_EQ(
        admin()
            .exec(QStringLiteral("SELECT AcknowledgedBy FROM Alerts WHERE AlertID = $1"), {id})
            .text(0, 0),
        f.database.server().workstationUser);
}

// Another desk acknowledges: this desk's count follows within a second,
// without a read of its own; and the count shows a new alert as soon as it
// is told of it, ahead of the read of its row.
TEST_F(AlertDeskTest, AnotherDesksAcknowledgementAndNewAlertsMoveTheCountAtOnce) {
    call("60.00");
    call("61.00");
    window->FormShow();
    QLabel* count = window->alertCount();
    ASSERT_EQ(count->text(), QStringLiteral("Alerts: 2"));

    // The other desk: the workstation login on a session of its own, at 5.
    db::Session other;
    // The same login but a session of its own, so its acknowledgements reach the window's desk by
    // way of the server and not within the program.
    other.open(f.database.workstationOptions());
    f.database.holdLevel(other, 5);
    Alert_Desk otherDesk(other);
    otherDesk.start();
    const db::Result ids = admin().exec(QStringLiteral("SELECT AlertID FROM Alerts ORDER BY 1"));
    otherDesk.acknowledge(ids.toInt64(0, 0));
    EXPECT_GE(waitFor([&] { return count->text() == QStringLiteral("Alerts: 1"); }, 1000), 0)
        << count->text().toStdString();
    EXPECT_TRUE(count->property("unacknowledged").toBool());
    otherDesk.acknowledge(ids.toInt64(1, 0));
    EXPECT_GE(waitFor([&] { return count->text() == QStringLiteral("Alerts: 0"); }, 1000), 0);
    EXPECT_FALSE(count->property("unacknowledged").toBool());

    // A new alert: the count moves on its notification, before the read
    // that brings its row, and stays right after it.
    QList<Alert_Row> heard;
    QObject::connect(window->alertDesk(), &Alert_Desk::alertsArrived,
                     [&](const QList<Alert_Row>& rows) { heard += rows; });
    Alert_Desk* desk = window->alertDesk();
    // The value -1 stands for not yet noted. The handler notes lastSeen just once, at the first
    // report of one open alert, so later reports cannot overwrite it.
    qint64 readUpToWhenCounted = -1;
    QObject::connect(desk, &Alert_Desk::openCountChanged, [&](int open) {
        if (open == 1 && readUpToWhenCounted < 0) readUpToWhenCounted = desk->lastSeen();
    });
    call("70.00");
    // Waiting for the session to be idle as well lets the read that brought the row finish before
    // the checks.
    EXPECT_GE(waitFor([&] { return heard.size() == 1 && !f.context.session().busy(); }, 1000), 0);
    ASSERT_EQ(heard.size(), 1);
    EXPECT_GE(readUpToWhenCounted, 0);
    // Had the row been read first, lastSeen would already have reached its number. The check
    // before this one makes sure that the handler ran at all, as -1 would pass here too.
    EXPECT_LT(readUpToWhenCounted, heard[0].alertId) << "counted before its row was read";
    // A little more time, in which an alert counted once for its notification and again for its
    // row would turn the count to 2.
    QTest::qWait(100);
    EXPECT_EQ(count->text(), QStringLiteral("Alerts: 1"));
    EXPECT_EQ(window->alertDesk()->openCount(), 1);
}

TEST_F(AlertDeskTest, TheAlertsWindowListsNewestFirstMasksBelowFiveAndAcknowledgesAtFive) {
    // Each call lasts 10 seconds and breaks this limit of 5. The first also costs 60.00 and breaks
    // both rules, so the two calls make three alerts.
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration) VALUES ('long', 'Duration', 5)"));
    call("60.00", "2001");  // both rules
    call("1.00", "2002");   // 'long' only
    window->FormShow();
    const db::Result ids = admin().exec(
        QStringLiteral("SELECT AlertID, RuleName, AlertRuleID FROM Alerts ORDER BY AlertID DESC"));
    ASSERT_EQ(ids.rows(), 3);

    f.holdLevel(1);
    {
        // The block ends this window before the level changes; the one opened later fills its
        // details under level 5.
        TfrmAlerts w(f.context, window->alertDesk());
        ASSERT_EQ(w.alerts().size(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(w.alerts()[i].alertId, ids.toInt64(i, 0));
        // The newest alert is selected from the start, so the details can be read without a click.
        EXPECT_EQ(w.grid()->currentRow(), 0);
        const QString details = w.details()->text();
        EXPECT_TRUE(details.contains(QStringLiteral("Pin Code: ****   Account Code: ******")))
            << details.toStdString();
        EXPECT_FALSE(details.contains(QStringLiteral("4321")));
        EXPECT_FALSE(w.acknowledgeButton()->isEnabled());
        w.cmdAcknowledgeClick();  // the button's action, were it pressed
        // A disabled button alone would not stop the action when it is called directly, so the
        // table is checked to hold no acknowledgement.
        EXPECT_EQ(admin()
                      .exec(QStringLiteral("SELECT count(*) FROM Alerts WHERE AcknowledgedAt "
                                           "IS NOT NULL"))
                      .toInt(0, 0),
                  0);

        // By rule, then by days that hold none.
        w.rules()->setCurrentIndex(w.rules()->findText(QStringLiteral("long")));
        ASSERT_EQ(w.alerts().size(), 2);
        for (const Alert_Row& a : w.alerts()) EXPECT_EQ(a.ruleName, QStringLiteral("long"));
        // The alerts are of today and were all listed, so the day before the first date lies
        // before them. Moving the end first leaves the range reversed for a moment; setting the
        // start three days before the end puts it right.
        w.to()->setDate(w.from()->date().addDays(-1));
        w.from()->setDate(w.to()->date().addDays(-3));
        EXPECT_TRUE(w.alerts().isEmpty());
    }

    f.holdLevel(5);
    TfrmAlerts w(f.context, window->alertDesk());
    EXPECT_TRUE(
        w.details()->text().contains(QStringLiteral("Pin Code: 4321   Account Code: 987654")))
        << w.details()->text().toStdString();
    ASSERT_TRUE(w.acknowledgeButton()->isEnabled());
    // The selected row is the newest alert, which is also row 0 of the ids read above.
    w.acknowledgeButton()->click();
    EXPECT_FALSE(w.acknowledgeButton()->isEnabled()) << "acknowledged once";
    // The window's own list must show the new state without being opened again.
    EXPECT_EQ(w.alerts()[0].acknowledgedBy, f.database.server().workstationUser);
    // Exactly one audit row, with the alert's number and rule: the attempt at level 1 must have
    // left none.
    EXPECT_EQ(f.auditRows().filter(QStringLiteral("170|")),
              QStringList{QStringLiteral("170|Acknowledged Alert: %1 %2|frmAlerts: "
                                         "cmdAcknowledgeClick(Sender: TObject)")
                              .arg(ids.text(0, 0), ids.text(0, 1))});
    // Three alerts less the one acknowledged leaves two, and the main window must follow without
    // being asked.
    EXPECT_GE(
        waitFor([&] { return window->alertCount()->text() == QStringLiteral("Alerts: 2"); }, 1000),
        0);
}

}  // namespace
