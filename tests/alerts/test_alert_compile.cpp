// The alert rules compiled into the calls' trigger function: a change of the
// rules changes what fires at once, in the changing session and in others; a
// rule's text cannot break or reach into the function written from it; the
// workstation login can neither compile nor replace the function; and rules
// changed while calls are written cost no call and no alert.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QString>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// The casts on $1 and $4 let the time and the cost be bound as plain text. Each call comes from
// extension 7001 without a PIN, so a rule keyed on the extension counts all of them together.
const QString Insert_Call = QStringLiteral(
    "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, Duration, CallCost, "
    "PinCode, TrunkNumber) VALUES ($1::timestamp, 'O', '7001', $2, $3, $4::numeric, '', 'T1')");

// A plain libpq connection, for the sessions that run in threads of their own.
class Conn {
public:
    // The two-argument arg() fills database and user in one pass, so a percent sign in the
    // database name is not taken for a place marker. The UTF-8 bytes live until PQconnectdb
    // returns, which is long enough. A failed connection throws nothing: callers ask ok(), or get
    // the error from the first exec().
    explicit Conn(const db::ConnectOptions& o)
        : conn_(PQconnectdb(QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(o.host)
                                .arg(o.port)
                                .arg(o.database, o.user)
                                .toUtf8()
                                .constData()),
                &PQfinish) {}
    bool ok() const { return PQstatus(conn_.get()) == CONNECTION_OK; }
    // The statement's error, or empty.
    std::string exec(const std::string& sql) {
        // A result must be cleared whatever its status, hence the owner. PQexec may return null,
        // which PQresultStatus reports as a fatal error, so that case ends in the error branch
        // too.
        std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(conn_.get(), sql.c_str()), &PQclear);
        const ExecStatusType s = PQresultStatus(r.get());
        // The message belongs to the connection and changes with its next statement; returning a
        // std::string copies it in time.
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK ? std::string()
                                                             : PQerrorMessage(conn_.get());
    }

private:
    // PQfinish is due even for a connection that failed to open. A PGconn must not be used by two
    // threads at once, so each thread makes its own Conn.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

// Calls are written through whichever session a test picks, while alerts are counted through the
// admin session. So a count covers what the admin session can see: the committed work of others
// and its own uncommitted work.
class AlertCompileTest : public ::testing::Test {
protected:
    TestDatabase db;
    db::Session& admin() { return db.admin(); }

    std::unique_ptr<db::Session> workstation() { return db.connectWorkstation(); }
    // Writes one call through SESSION; the alerts it raised.
    int Call(db::Session& session, const char* at, int seconds, const char* cost,
             const QString& number = QStringLiteral("0115550100")) {
        // The result is a difference, so alerts left by earlier calls do not matter. One call may
        // raise several alerts, one for each rule it breaks.
        const int before = Alerts();
        session.exec(Insert_Call,
                     {QString::fromLatin1(at), number, seconds, QString::fromLatin1(cost)});
        return Alerts() - before;
    }
    int Alerts() { return admin().exec(QStringLiteral("SELECT count(*) FROM Alerts")).toInt(0, 0); }
};

TEST_F(AlertCompileTest, ARuleChangeFiresAtOnceInEverySession) {
    // The rules kept by the workstation at level 9, as from the rules window;
    // the calls written by a session open all along, as the rating program's.
    auto ws = workstation();
    db.holdLevel(*ws, 9);
    auto writer = db.connect();
    struct Step {
        const char* what;
        const char* change;
        int seconds;
        const char* cost;
        int fires;
    };
    // The steps build on each other, each change working on the rules left by the one before. A
    // cost of 60.00 breaks the limit of 50.00 but not the raised one of 70.00; with both rules on,
    // 4000 seconds and 100.00 break 3600 and 70.00, so two alerts are due. The first and last
    // steps write that same call with no rules and expect none.
    const std::vector<Step> steps = {
        {"no rule", "DELETE FROM AlertRules", 4000, "100.00", 0},
        {"a rule added",
         "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)", 60,
         "60.00", 1},
        {"its amount raised", "UPDATE AlertRules SET MinCost = 70.00 WHERE RuleName = 'dear'", 60,
         "60.00", 0},
        {"switched off", "UPDATE AlertRules SET Enabled = false WHERE RuleName = 'dear'", 60,
         "100.00", 0},
        {"switched on", "UPDATE AlertRules SET Enabled = true WHERE RuleName = 'dear'", 60,
         "100.00", 1},
        {"a second rule",
         "INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration) VALUES ('long', 'Duration', "
         "3600)",
         4000, "100.00", 2},
        {"the first deleted", "DELETE FROM AlertRules WHERE RuleName = 'dear'", 4000, "100.00", 1},
        {"the last deleted", "DELETE FROM AlertRules", 4000, "100.00", 0},
    };
    int minute = 0;
    for (const Step& s : steps) {
        ws->exec(QString::fromLatin1(s.change));
        // The counter gives each step a minute of its own, padded to two digits: 10:00:00 for the
        // first, 10:07:00 for the eighth. The byte array must outlive the call that takes its
        // pointer.
        const QByteArray at =
            QStringLiteral("2027-01-04 10:%1:00").arg(minute++, 2, 10, QLatin1Char('0')).toLatin1();
        EXPECT_EQ(Call(*writer, at.constData(), s.seconds, s.cost), s.fires) << s.what;
    }

    // A windowed rule made stricter: the calls already written count at once.
    ws->exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, WindowMinutes) "
        "VALUES ('burst', 'Burst', 'Extension', 20, 10)"));
    // The eight calls of the steps ended at 10:07, far outside a ten-minute window at 11:00. This
    // is therefore the first call counted and the next one the second, well below 20.
    EXPECT_EQ(Call(*writer, "2027-01-04 11:00:00", 60, "1.00"), 0);
    EXPECT_EQ(Call(*writer, "2027-01-04 11:01:00", 60, "1.00"), 0);
    ws->exec(QStringLiteral("UPDATE AlertRules SET MaxCalls = 2 WHERE RuleName = 'burst'"));
    // With the limit now 2, this is the third call within ten minutes and breaks it, although the
    // first two were written under the old limit.
    EXPECT_EQ(Call(*writer, "2027-01-04 11:02:00", 60, "1.00"), 1);

    // In the changing transaction itself, and gone again with its rollback.
    admin().begin();
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('tx', 'Cost', 5)"));
    // The alert is counted through the same session, which sees its own uncommitted rows; another
    // session would not see this one yet.
    EXPECT_EQ(Call(admin(), "2027-01-04 12:00:00", 60, "9.00"), 1) << "in the changing transaction";
    admin().rollback();
    // The burst rule with its limit of 2 is still in force. The 12:00 call went with the rollback,
    // so the calls at 12:01 and 12:02 are two in the window and stay within it. An alert here
    // could come from the rolled back cost rule.
    EXPECT_EQ(Call(*writer, "2027-01-04 12:01:00", 60, "9.00"), 0) << "after its rollback";
    EXPECT_EQ(Call(admin(), "2027-01-04 12:02:00", 60, "9.00"), 0) << "after its rollback";
}

// A PIN's burst is counted apart from the call's read (most calls have no
// PIN): one call at a time and in one statement.
TEST_F(AlertCompileTest, APinsBurstIsCountedOfItsOwnCalls) {
    // The extension's limit of 50 is far above the eight calls of this test, so each alert counted
    // below is due to the PIN's rule. Having both rules makes the function count by two keys for
    // the same call.
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, WindowMinutes) VALUES "
        "('pin', 'Burst', 'PinCode', 2, 10), ('ext', 'Burst', 'Extension', 50, 10)"));
    // The text ends at VALUES so that one row or several, joined by commas, can follow.
    const QString pinCall = QStringLiteral(
        "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, PinCode, CallCost) "
        "VALUES ");
    // The texts go into the SQL as they are, so this suits just literals without quotes.
    auto values = [](const char* at, const char* pin) {
        return QStringLiteral("('%1', 'O', '7001', '%2', 1.00)")
            .arg(QLatin1String(at), QLatin1String(pin));
    };
    admin().exec(pinCall + values("2027-01-04 10:00:00", "4411"));
    admin().exec(pinCall + values("2027-01-04 10:01:00", ""));
    admin().exec(pinCall + values("2027-01-04 10:02:00", "4411"));
    EXPECT_EQ(Alerts(), 0) << "two calls of the PIN";
    admin().exec(pinCall + values("2027-01-04 10:03:00", "4412"));
    EXPECT_EQ(Alerts(), 0) << "another PIN";
    // The window now holds 4411 at 10:00, 10:02 and 10:04, three calls against a limit of 2. The
    // call without a PIN and that of 4412 lie between them and must not be added in.
    admin().exec(pinCall + values("2027-01-04 10:04:00", "4411"));
    EXPECT_EQ(Alerts(), 1) << "the third call of the PIN";
    // A new day and a new PIN keep the earlier calls out of the count. Of the three rows just the
    // last goes over the limit, so the total rises by one, from 1 to 2, and not by one for each
    // row.
    admin().exec(pinCall + values("2027-01-05 10:00:00", "4413") + QStringLiteral(", ") +
                 values("2027-01-05 10:01:00", "4413") + QStringLiteral(", ") +
                 values("2027-01-05 10:02:00", "4413"));
    EXPECT_EQ(Alerts(), 2) << "three calls of a PIN in one statement";
}

TEST_F(AlertCompileTest, ARulesTextCannotBreakOrReachIntoTheFunction) {
    // Quotes, backslashes and dollar quotes, in every text a rule gives the
    // function: each must stay a value.
    const QStringList odd = {
        QStringLiteral("0'9"),
        QStringLiteral("0\\9"),
        QStringLiteral("0$$9"),
        QStringLiteral("0$f$9"),
        QStringLiteral("0'); DELETE FROM Alerts; --"),
        QStringLiteral("0$$; DELETE FROM Alerts; $$"),
        QStringLiteral("0\\'); DELETE FROM Alerts; --"),
    };
    for (const QString& text : odd) {
        // The same text serves as part of the rule's name, as prefix, as allowed number and as the
        // call centre's user, so each place where the function holds a rule's text gets the odd
        // characters.
        const QString name = QStringLiteral("rule ") + text;
        admin().exec(QStringLiteral("DELETE FROM AlertRules"));
        admin().exec(QStringLiteral("DELETE FROM Alerts"));
        // All values are bound as parameters, so the insert itself cannot trip over the quotes; a
        // failure points to the function made from the rule. The allowed number is the prefix with
        // a 0 added, which makes it an exception within the prefix.
        admin().exec(QStringLiteral("INSERT INTO AlertRules (RuleName, RuleKind, Prefixes, "
                                    "AllowedNumbers) VALUES ($1, 'Number', ARRAY[$2], ARRAY[$3])"),
                     {name, text, text + QStringLiteral("0")});
        admin().exec(QStringLiteral("INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, Number) "
                                    "VALUES ($1, 1, '7001') ON CONFLICT DO NOTHING"),
                     {text});
        // With MaxCalls at 0 a single unanswered call is already over the limit.
        admin().exec(
            QStringLiteral(
                "INSERT INTO AlertRules (RuleName, RuleKind, CallCenterUserBcc, "
                "CallCenterPage, MaxCalls, WindowMinutes) VALUES ($1, 'Unanswered', $2, 1, 0, 5)"),
            {name, text});
        const std::string what = text.toStdString();
        // For the text 0'9 the number is 0'9123: it begins with the prefix but not with the
        // allowed 0'90, so it fires. The next one, 0'90123, begins with both and must not.
        EXPECT_EQ(Call(admin(), "2027-01-04 10:00:00", 60, "1.00", text + QStringLiteral("123")), 1)
            << what;
        EXPECT_EQ(Call(admin(), "2027-01-04 10:01:00", 60, "1.00", text + QStringLiteral("0123")),
                  0)
            << what << ": an allowed number";
        // This number shares just the leading 0 with the odd texts, so a prefix cut short at its
        // quote or backslash would show up here as an alert.
        EXPECT_EQ(Call(admin(), "2027-01-04 10:02:00", 60, "1.00", QStringLiteral("0115550100")), 0)
            << what;
        // An unanswered call to the tab named by the text.
        admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
                           "VALUES ('2027-01-04 10:03:00', 'U', '7001')"));
        // Joined in the order of AlertID, one comparison checks the kinds, the names and the
        // number of alerts. It also shows that the names came through unchanged and that no DELETE
        // inside a text was run.
        const db::Result r = admin().exec(
            QStringLiteral("SELECT string_agg(RuleKind || ' ' || RuleName, '|' ORDER BY AlertID) "
                           "FROM Alerts"));
        EXPECT_EQ(r.text(0, 0),
                  QStringLiteral("Number ") + name + QStringLiteral("|Unanswered ") + name)
            << what;
    }
}

TEST_F(AlertCompileTest, TheWorkstationCannotCompileOrReplaceTheFunction) {
    auto ws = workstation();
    // Level 9 is held on purpose: the refusals below must come from the rights of the login, not
    // from a password level that is too low.
    db.holdLevel(*ws, 9);
    const QString refused[] = {
        QStringLiteral("SELECT Alerts_Compile_Rules()"),
        QStringLiteral("CREATE OR REPLACE FUNCTION Alerts_Check_Calls() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$"),
        QStringLiteral("ALTER FUNCTION Alerts_Check_Calls() SECURITY INVOKER"),
        QStringLiteral("CREATE OR REPLACE FUNCTION Alerts_Compile_Rules() RETURNS void "
                       "LANGUAGE sql AS 'SELECT'"),
        QStringLiteral("UPDATE AlertRules_Compiled SET Generation = 0"),
        QStringLiteral("ALTER TABLE AlertRules DISABLE TRIGGER AlertRules_Compile"),
        QStringLiteral("ALTER TABLE TelephoneCalls DISABLE TRIGGER TelephoneCalls_Alerts"),
    };
    for (const QString& sql : refused) {
        // ADD_FAILURE records the failure and goes on, so one statement let through does not hide
        // the others.
        try {
            ws->exec(sql);
            ADD_FAILURE() << "the workstation login may: " << sql.toStdString();
        } catch (const db::Error& e) {
            // 42501 is PostgreSQL's insufficient privilege. Checking the code keeps a syntax error
            // or a misspelt name from passing as a refusal.
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501"))
                << sql.toStdString() << ": " << e.what();
        }
    }
    // Its own rule still compiles, with the owner's rights.
    ws->exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)"));
    EXPECT_EQ(Call(admin(), "2027-01-04 10:00:00", 60, "60.00"), 1);
}

TEST_F(AlertCompileTest, RulesChangedWhileCallsAreWrittenCostNoCallAndNoAlert) {
    // One rule stays as it is and fires for every call; two other sessions
    // keep adding, changing, switching and deleting rules meanwhile.
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('steady', 'Cost', 50.00)"));
    const int calls = 300;
    std::atomic<bool> writing{true};
    // Slot 0 belongs to the writer, 1 and 2 to the editors. Each thread touches just its own slot
    // and the test reads them after the joins, so no lock is needed.
    std::vector<std::string> errors(3);
    std::thread writer([&] {
        Conn c(db.options());
        if (!c.ok()) {
            errors[0] = "no connection";
            // Without this the editors would go on for as long as their edits succeed, and the
            // joins below would wait for them.
            writing = false;
            return;
        }
        for (int i = 0; i < calls && errors[0].empty(); ++i) {
            errors[0] = c.exec(
                "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                "CallCost, Duration) VALUES (timestamp '2027-01-04 08:00:00' + " +
                std::to_string(i) + " * interval '1 minute', 'O', '7001', 100, 4000)");
        }
        writing = false;
    });
    std::vector<std::thread> editors;
    for (int e = 1; e <= 2; ++e) {
        // The number is captured by value because the loop changes it while the thread runs. The
        // rest is shared by reference and outlives the threads, which are joined in this test.
        editors.emplace_back([&, e] {
            Conn c(db.options());
            const std::string name = "'churn " + std::to_string(e) + "'";
            for (int i = 0; writing && errors[e].empty(); ++i) {
                // One round of five: add a duration rule that the writer's 4000 seconds break,
                // raise it to 7200 so that they no longer do, switch it off, add a burst rule of
                // the same name, and delete both. The next round thus starts with no rule of that
                // name.
                const char* const edits[] = {
                    "INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration) VALUES (NAME, "
                    "'Duration', 60)",
                    "UPDATE AlertRules SET MaxDuration = 7200 WHERE RuleName = NAME",
                    "UPDATE AlertRules SET Enabled = NOT Enabled WHERE RuleName = NAME",
                    "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, "
                    "WindowMinutes) "
                    "VALUES (NAME, 'Burst', 'Extension', 1, 5)",
                    "DELETE FROM AlertRules WHERE RuleName = NAME",
                };
                std::string sql = edits[i % 5];
                // The search is case-sensitive, so it passes over RuleName and finds the one NAME
                // in each edit.
                sql.replace(sql.find("NAME"), 4, name);
                errors[e] = c.exec(sql);
            }
        });
    }
    writer.join();
    for (std::thread& t : editors) t.join();
    EXPECT_EQ(errors[0], "") << "the calls' writer";
    EXPECT_EQ(errors[1], "") << "an editor";
    EXPECT_EQ(errors[2], "") << "the other editor";
    // Each of the 300 calls costs 100 and breaks the steady rule, so exactly 300 alerts are due:
    // fewer means one was lost, more that one was raised twice. Alerts of the churn rules depend
    // on timing and are left out.
    EXPECT_EQ(admin()
                  .exec(QStringLiteral("SELECT count(*) FROM Alerts WHERE RuleName = 'steady'"))
                  .toInt(0, 0),
              calls);
    // And the function compiled last is that of the rules as they stand.
    admin().exec(QStringLiteral("DELETE FROM AlertRules WHERE RuleName <> 'steady'"));
    // The editors may have stopped in mid-round, hence the delete before this. The call's 4000
    // seconds would break a leftover duration rule of 60, so a function older than the delete
    // could raise a second alert.
    EXPECT_EQ(Call(admin(), "2027-01-05 10:00:00", 4000, "60.00"), 1);
}

}  // namespace
