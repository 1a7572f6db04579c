// Alert rules evaluated by the server: every kind against calls that should
// and should not fire it, written both as one batch and one call at a time;
// the re-arming of windowed rules; budgets crossing their percentage; the
// rules' constraints; the NOTIFY of each alert; and what the workstation
// login may and may not do with alerts.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>
#include <functional>
#include <vector>

#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// One telephone call as a test writes it. Except for the time, the fields have defaults, so a case
// names just what it is about: an outbound call of 60 seconds at 1.00 from 7001 on trunk T1, with
// no PIN. Designated initialisers must follow the order of declaration, so moving a field breaks
// the cases that set it along with its neighbours. The fields are bare pointers, so their texts
// must outlive the Call.
struct Call {
    const char* at;  // "YYYY-MM-DD HH:MM:SS"
    const char* type = "O";
    const char* extension = "7001";
    const char* number = "0115550100";
    int duration = 60;
    const char* cost = "1.00";
    const char* pin = "";
    const char* trunk = "T1";
};

// Gives the row of one call for an INSERT. Each arg() fills the lowest marks still open: the first
// takes %1 to %4, the duration %5, the last %6 to %8. Cost goes in without quotes as a number, so
// "-500.00" is a refund. The defaults at 10:00 give ('2027-01-04 10:00:00', 'O', '7001',
// '0115550100', 60, 1.00, '', 'T1').
QString Values(const Call& c) {
    return QStringLiteral("('%1', '%2', '%3', '%4', %5, %6, '%7', '%8')")
        .arg(QLatin1String(c.at), QLatin1String(c.type), QLatin1String(c.extension),
             QLatin1String(c.number))
        .arg(c.duration)
        .arg(QLatin1String(c.cost), QLatin1String(c.pin), QLatin1String(c.trunk));
}

// The columns stand in the same order as the marks in Values(); a change to one needs the same
// change to the other.
const QString Insert_Head = QStringLiteral(
    "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, NumberOut, Duration, "
    "CallCost, PinCode, TrunkNumber) VALUES ");

// Batch makes the server judge many new calls together, Single judges each against those already
// stored. Both must lead to the same number of alerts, which is why Run_Cases goes through the two
// of them.
enum class Mode { Batch, Single };

// Writes the calls as the rating program would: all in one statement, or
// one statement each.
void Write_Calls(db::Session& s, const std::vector<Call>& calls, Mode mode) {
    // Without a call, Batch would send an INSERT that ends at VALUES, which is a syntax error.
    if (calls.empty()) return;
    if (mode == Mode::Batch) {
        QStringList rows;
        for (const Call& c : calls) rows << Values(c);
        s.exec(Insert_Head + rows.join(QStringLiteral(", ")));
    } else {
        for (const Call& c : calls) s.exec(Insert_Head + Values(c));
    }
}

// Each test gets a fixture of its own and with it a new TestDatabase. Tests write calls through
// the admin session and then simply read Alerts, since the server has evaluated the rules by the
// time the writing statement returns. Tests about rights open a second session as the workstation
// login.
class AlertsTest : public ::testing::Test {
protected:
    TestDatabase db;
    db::Session& admin() { return db.admin(); }

    std::unique_ptr<db::Session> workstation() { return db.connectWorkstation(); }

    // Empties what one case leaves behind but keeps AlertRules, so a rule set up once serves the
    // cases that follow. Tests that want other rules delete or switch off the old ones themselves.
    void Reset() {
        admin().execScript(
            QStringLiteral("TRUNCATE TelephoneCalls; DELETE FROM Alerts; DELETE FROM Budgets;"));
    }
    // The alerts' calls in time order: "ruleName@CallDateTime key figure".
    QStringList Fired() {
        // AlertID settles the order of alerts with the same call time. In SQL || gives NULL as
        // soon as one part is NULL, so this suits alerts that have a call time, a key and a
        // figure; the budget test builds its own text without the time.
        const db::Result r = admin().exec(QStringLiteral(
            "SELECT RuleName || '@' || to_char(CallDateTime, 'YYYY-MM-DD HH24:MI:SS') || ' ' || "
            "AlertKey || ' ' || Figure FROM Alerts ORDER BY CallDateTime, AlertID"));
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out;
    }
    // Counts the alerts of all rules together, so a count says something about one rule only while
    // no other rule can fire.
    int Alert_Count() {
        return admin().exec(QStringLiteral("SELECT count(*) FROM Alerts")).toInt(0, 0);
    }
};

// One set of calls and the total of alerts it must leave. For windowed rules that is not the
// number of calls past the limit: 40 calls in one long burst are expected to give 2.
struct Case {
    const char* what;
    std::vector<Call> calls;
    int fires;
};

// Runs each case on empty tables, in both modes, with the one rule given.
void Run_Cases(db::Session& admin, const QString& rule, const std::vector<Case>& cases,
               const std::function<int()>& count, const std::function<void()>& reset) {
    // A test runs several rules one after another, and count() does not tell them apart, so the
    // rule before must go first.
    admin.exec(QStringLiteral("DELETE FROM AlertRules"));
    admin.exec(rule);
    for (const Mode mode : {Mode::Batch, Mode::Single}) {
        for (const Case& c : cases) {
            // Calls of the case before could fall into this case's window, and its alerts could
            // hold back a new one, so both are cleared before each run, also between the two
            // modes.
            reset();
            Write_Calls(admin, c.calls, mode);
            // EXPECT lets the remaining cases run after a miss; the message names the case and the
            // mode, as the line number is the same for all of them.
            EXPECT_EQ(count(), c.fires)
                << c.what << (mode == Mode::Batch ? " (one statement)" : " (a statement a call)");
        }
    }
}

// A macro because QStringLiteral needs the literal itself, and because the lambdas capture the
// fixture to reach its protected members. Callers wrap the vector in parentheses: the preprocessor
// does not see braces as grouping and would split the cases at their commas.
#define RUN_CASES(rule, cases)                                                  \
    Run_Cases(                                                                  \
        admin(), QStringLiteral(rule), cases, [this] { return Alert_Count(); }, \
        [this] { Reset(); })

TEST_F(AlertsTest, CostDurationAndNumberRules) {
    // The limit itself does not fire: 50.00 gives nothing, 50.01 gives one alert. The rule leaves
    // OutboundOnly out, and the inbound call at 80.00 must stay quiet, so outbound only is the
    // default. In the last case 51.00 and the 'OT' call fire and 5.00 does not, which also shows
    // that 'OT' counts as outbound.
    RUN_CASES("INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)",
              (std::vector<Case>{
                  {"exactly at the amount", {{.at = "2027-01-04 10:00:00", .cost = "50.00"}}, 0},
                  {"a cent more", {{.at = "2027-01-04 10:00:00", .cost = "50.01"}}, 1},
                  {"inbound, outbound only",
                   {{.at = "2027-01-04 10:00:00", .type = "I", .cost = "80.00"}},
                   0},
                  {"two of three in one go",
                   {{.at = "2027-01-04 10:00:00", .cost = "51.00"},
                    {.at = "2027-01-04 10:00:01", .cost = "5.00"},
                    {.at = "2027-01-04 10:00:02", .type = "OT", .cost = "999999.99"}},
                   2},
              }));
    // A rule that is off fires for nothing.
    admin().exec(QStringLiteral("UPDATE AlertRules SET Enabled = false"));
    // The last case above left two alerts behind; without this the count of 0 below could not
    // hold.
    Reset();
    // 500.00 is ten times the rule's amount, so only the switched off rule can explain that no
    // alert comes.
    Write_Calls(admin(), {{.at = "2027-01-04 10:00:00", .cost = "500.00"}}, Mode::Single);
    EXPECT_EQ(Alert_Count(), 0);

    // The limit is again exclusive, 3600 seconds quiet and 3601 firing. With OutboundOnly false
    // the inbound call of 7200 seconds fires as well, the opposite of the inbound case under the
    // cost rule.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, MaxDuration, OutboundOnly) "
        "VALUES ('long', 'Duration', 3600, false)",
        (std::vector<Case>{
            {"exactly at the duration", {{.at = "2027-01-04 10:00:00", .duration = 3600}}, 0},
            {"a second longer", {{.at = "2027-01-04 10:00:00", .duration = 3601}}, 1},
            {"inbound counts when not outbound only",
             {{.at = "2027-01-04 10:00:00", .type = "I", .duration = 7200}},
             1},
        }));

    // A number fires when it starts with one of Prefixes and with none of AllowedNumbers, which
    // are themselves matched as beginnings: 00442079460000 starts with 0044207946 and is let
    // through, while 00442071230000 matches only 00 and fires. 0110090012 holds both 00 and 0900,
    // but further in, so it stays quiet.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, Prefixes, AllowedNumbers) "
        "VALUES ('abroad', 'Number', '{00,0900}', '{00267,0044207946}')",
        (std::vector<Case>{
            {"international", {{.at = "2027-01-04 10:00:00", .number = "0049301234567"}}, 1},
            {"premium rate", {{.at = "2027-01-04 10:00:00", .number = "0900123456"}}, 1},
            {"an allowed country", {{.at = "2027-01-04 10:00:00", .number = "0026771234567"}}, 0},
            {"an allowed number", {{.at = "2027-01-04 10:00:00", .number = "00442079460000"}}, 0},
            {"the same country, not the allowed number",
             {{.at = "2027-01-04 10:00:00", .number = "00442071230000"}},
             1},
            {"national", {{.at = "2027-01-04 10:00:00", .number = "0215550100"}}, 0},
            {"prefix inside, not at the start",
             {{.at = "2027-01-04 10:00:00", .number = "0110090012"}},
             0},
            {"no number", {{.at = "2027-01-04 10:00:00", .number = ""}}, 0},
            {"incoming from abroad",
             {{.at = "2027-01-04 10:00:00", .type = "I", .number = "0049301234567"}},
             0},
        }));
}

// Business hours include their start and exclude their end: 08:00:00 is inside, 16:59:59 is the
// last second inside and 17:00:00 is already outside. Days 1 to 5 are Monday to Friday, so noon on
// Saturday or Sunday fires although the time of day lies within the hours.
TEST_F(AlertsTest, AfterHoursRules) {
    // Monday 4 January 2027 to Friday: 08:00 to 17:00. 2027-01-09 is a Saturday.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo) "
        "VALUES ('night', 'AfterHours', '{1,2,3,4,5}', '08:00', '17:00')",
        (std::vector<Case>{
            {"the last second of the day", {{.at = "2027-01-04 16:59:59"}}, 0},
            {"the minute of the window's end", {{.at = "2027-01-04 17:00:00"}}, 1},
            {"within the end minute", {{.at = "2027-01-04 17:00:30"}}, 1},
            {"the first second of the day", {{.at = "2027-01-04 08:00:00"}}, 0},
            {"a second before", {{.at = "2027-01-04 07:59:59"}}, 1},
            {"midnight", {{.at = "2027-01-05 00:00:00"}}, 1},
            {"Friday noon", {{.at = "2027-01-08 12:00:00"}}, 0},
            {"Saturday noon", {{.at = "2027-01-09 12:00:00"}}, 1},
            {"Sunday noon", {{.at = "2027-01-10 12:00:00"}}, 1},
            {"incoming at night", {{.at = "2027-01-05 02:00:00", .type = "U"}}, 0},
        }));
    // MinCost narrows an after hours rule, it does not add a second way to fire: a call must be
    // outside the hours and above 5.00. So 5.00 at night and 500.00 by day both stay quiet.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo, "
        "MinCost) VALUES ('dear night', 'AfterHours', '{1,2,3,4,5}', '08:00', '17:00', 5.00)",
        (std::vector<Case>{
            {"at night at the amount", {{.at = "2027-01-05 02:00:00", .cost = "5.00"}}, 0},
            {"at night above it", {{.at = "2027-01-05 02:00:00", .cost = "5.01"}}, 1},
            {"by day above it", {{.at = "2027-01-05 10:00:00", .cost = "500.00"}}, 0},
        }));
}

// n calls of one extension, STEP seconds apart from AT.
std::vector<Call> Series(int n, const char* at, int step, Call like = {.at = ""}) {
    // Static, because the returned calls are used after this function has ended. When the vector
    // grows it moves its QByteArray objects, but the characters they own stay where they are, so
    // pointers handed out earlier remain valid.
    static std::vector<QByteArray> texts;  // the calls keep pointers to these
    std::vector<Call> calls;
    QDateTime start =
        QDateTime::fromString(QLatin1String(at), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Keeps the date and time as read and only declares them UTC, where no change to or from
    // summer time can shift the spacing of the calls.
    start.setTimeZone(QTimeZone::utc());
    for (int i = 0; i < n; ++i) {
        // The cast comes before the multiplication, so the product is worked out in 64 bits.
        texts.push_back(start.addSecs(qint64(i) * step)
                            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                            .toLatin1());
        // Only the time is replaced; the other fields stay as the caller gave them in LIKE, which
        // is why callers pass an empty at.
        like.at = texts.back().constData();
        calls.push_back(like);
    }
    return calls;
}

// Puts b behind a without sorting by time. Where the two overlap, Single therefore writes calls
// that are earlier than ones already stored, and the expected counts must hold for that too.
std::vector<Call> Join(std::vector<Call> a, const std::vector<Call>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(AlertsTest, BurstRules) {
    // Fires when more than 5 calls of one extension lie in the 10 minutes up to and including a
    // call, with both ends counted. Six calls 120 s apart span exactly 600 s and fire; at 121 s
    // the first lies 605 s before the last, only five remain in the window and nothing fires.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, WindowMinutes) "
        "VALUES ('burst', 'Burst', 'Extension', 5, 10)",
        (std::vector<Case>{
            {"N calls within the window", Series(5, "2027-01-04 02:00:00", 60), 0},
            {"N + 1 calls within the window", Series(6, "2027-01-04 02:00:00", 60), 1},
            {"N + 1 calls, the first exactly the window before the last",
             Series(6, "2027-01-04 02:00:00", 120), 1},
            {"N + 1 calls over a second more than the window",
             Series(6, "2027-01-04 02:00:00", 121), 0},
            // The window of the last call reaches back into the day before.
            {"N + 1 calls across midnight", Series(6, "2027-01-04 23:56:00", 60), 1},
            {"N + 1 calls of two extensions",
             Join(Series(3, "2027-01-04 02:00:00", 60),
                  Series(3, "2027-01-04 02:00:00", 60, {.at = "", .extension = "7002"})),
             0},
            {"inbound calls do not count",
             Join(Series(5, "2027-01-04 02:00:00", 60),
                  Series(3, "2027-01-04 02:01:00", 60, {.at = "", .type = "I"})),
             0},
            // One burst is one alert however long it goes on; a second burst
            // after the window has passed is another.
            {"a long burst", Series(40, "2027-01-04 02:00:00", 30), 2},
            {"two bursts",
             Join(Series(12, "2027-01-04 02:00:00", 30), Series(12, "2027-01-04 03:00:00", 30)), 2},
        }));
    // The long burst re-arms once its first alert's call is more than the
    // window behind: the calls are 30 s apart, so the 6th (02:02:30) fires
    // and the first call later than 02:12:30 that has a full window again.
    Reset();
    // The 40 calls end at 02:19:30. The call at 02:12:30 is exactly the window behind the first
    // alert and still held back; the one at 02:13:00 looks back to 02:03:00 and finds 21 calls,
    // the figure expected below. A third alert would need a call after 02:23:00.
    Write_Calls(admin(), Series(40, "2027-01-04 02:00:00", 30), Mode::Single);
    EXPECT_EQ(Fired(), (QStringList{"burst@2027-01-04 02:02:30 7001 6",
                                    "burst@2027-01-04 02:13:00 7001 21"}));

    // Calls already on the server count towards a new call's window.
    Reset();
    // These five, 02:00 to 02:04, reach the limit without passing it. The call at 02:09 comes in a
    // statement of its own; its window opens at 01:59, so all five count with it and make six.
    Write_Calls(admin(), Series(5, "2027-01-04 02:00:00", 60), Mode::Batch);
    EXPECT_EQ(Alert_Count(), 0);
    Write_Calls(admin(), Series(1, "2027-01-04 02:09:00", 60), Mode::Single);
    EXPECT_EQ(Alert_Count(), 1);

    // With MaxAmount the window adds up costs instead of counting calls. Four calls at 25.00 make
    // exactly 100.00 and stay quiet; three and one of 25.01 make 100.01 and fire. Five calls
    // without a PIN would make 125.00, but an empty key is not a group. After the refund of 500.00
    // the day's sum is -399.99, yet the window's is still 100.01.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxAmount, WindowMinutes) "
        "VALUES ('spend', 'Burst', 'PinCode', 100.00, 60)",
        (std::vector<Case>{
            {"exactly the amount",
             Series(4, "2027-01-04 02:00:00", 600, {.at = "", .cost = "25.00", .pin = "4411"}), 0},
            {"a cent more",
             Join(Series(3, "2027-01-04 02:00:00", 600, {.at = "", .cost = "25.00", .pin = "4411"}),
                  Series(1, "2027-01-04 02:40:00", 60, {.at = "", .cost = "25.01", .pin = "4411"})),
             1},
            {"the same calls without a PIN",
             Series(5, "2027-01-04 02:00:00", 600, {.at = "", .cost = "25.00", .pin = ""}), 0},
            // A refund earlier that day lowers the day's sum, not the window's.
            {"a cent more after a refund outside the window",
             Join(
                 Series(1, "2027-01-04 00:10:00", 60, {.at = "", .cost = "-500.00", .pin = "4411"}),
                 Join(Series(3, "2027-01-04 02:00:00", 600,
                             {.at = "", .cost = "25.00", .pin = "4411"}),
                      Series(1, "2027-01-04 02:40:00", 60,
                             {.at = "", .cost = "25.01", .pin = "4411"}))),
             1},
        }));

    // An extension's amount, whose single calls are first bounded by the
    // costs above zero of the call's day and the day before: a refund
    // inside the window passes that bound but not the window's sum, and a
    // window across midnight or a month's end holds calls of the day before.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxAmount, WindowMinutes) "
        "VALUES ('ext spend', 'Burst', 'Extension', 100.00, 60)",
        (std::vector<Case>{
            {"a refund inside the window keeps it at the amount",
             {{.at = "2027-01-04 10:00:00", .cost = "50.00"},
              {.at = "2027-01-04 10:10:00", .cost = "50.00"},
              {.at = "2027-01-04 10:20:00", .cost = "-10.00"},
              {.at = "2027-01-04 10:30:00", .cost = "10.00"}},
             0},
            {"a cent more after a refund inside the window",
             {{.at = "2027-01-04 10:00:00", .cost = "50.00"},
              {.at = "2027-01-04 10:10:00", .cost = "50.00"},
              {.at = "2027-01-04 10:20:00", .cost = "-10.00"},
              {.at = "2027-01-04 10:30:00", .cost = "10.01"}},
             1},
            {"a cent more across midnight",
             {{.at = "2027-01-04 23:30:00", .cost = "60.00"},
              {.at = "2027-01-05 00:10:00", .cost = "40.01"}},
             1},
            {"a cent more across a month's end",
             {{.at = "2027-01-31 23:45:00", .cost = "60.00"},
              {.at = "2027-02-01 00:20:00", .cost = "40.01"}},
             1},
            {"across midnight, a second more than the window apart",
             {{.at = "2027-01-04 23:10:00", .cost = "60.00"},
              {.at = "2027-01-05 00:10:01", .cost = "40.01"}},
             0},
            {"the same calls from two extensions",
             {{.at = "2027-01-04 23:30:00", .extension = "7001", .cost = "60.00"},
              {.at = "2027-01-05 00:10:00", .extension = "7002", .cost = "40.01"}},
             0},
        }));

    // The key decides who is counted together: four calls within three minutes pass the limit of 3
    // although each comes from a different extension. Split over T1 and T2 they are two and two,
    // and neither trunk passes it.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, BurstKey, MaxCalls, WindowMinutes) "
        "VALUES ('trunk', 'Burst', 'TrunkNumber', 3, 5)",
        (std::vector<Case>{
            {"four extensions on one trunk",
             {{.at = "2027-01-04 02:00:00", .extension = "7001"},
              {.at = "2027-01-04 02:01:00", .extension = "7002"},
              {.at = "2027-01-04 02:02:00", .extension = "7003"},
              {.at = "2027-01-04 02:03:00", .extension = "7004"}},
             1},
            {"spread over two trunks",
             {{.at = "2027-01-04 02:00:00", .trunk = "T1"},
              {.at = "2027-01-04 02:01:00", .trunk = "T2"},
              {.at = "2027-01-04 02:02:00", .trunk = "T1"},
              {.at = "2027-01-04 02:03:00", .trunk = "T2"}},
             0},
        }));
}

TEST_F(AlertsTest, UnansweredCallsOnACallCentreTab) {
    // The rule below watches page 2 of AB12-CD34, so 7001 and 7002. 7003 on page 1 and 7004 on
    // page 2 of another user are there to be left out. Reset() does not touch this table, so the
    // members stay for every case.
    admin().execScript(QStringLiteral(
        "INSERT INTO MyCalls_CallCenter (UserBcc, PageNumber, Number) VALUES "
        "('AB12-CD34', 2, '7001'), ('AB12-CD34', 2, '7002'), ('AB12-CD34', 1, '7003'), "
        "('EF56-0000', 2, '7004');"));
    // An unanswered call as these cases need it: type 'U', no duration and no cost.
    auto u = [](const char* at, const char* ext) {
        return Call{.at = at, .type = "U", .extension = ext, .duration = 0, .cost = "0.00"};
    };
    // The calls of all the tab's members count together, here 7001 and 7002 with two each. The
    // window includes its start: 10:00:00 to 10:15:00 is exactly 15 minutes and fires, while a
    // last call at 10:15:01 leaves the first outside. In the case with other tabs five calls are
    // unanswered, but only three belong to the watched one.
    RUN_CASES(
        "INSERT INTO AlertRules (RuleName, RuleKind, CallCenterUserBcc, CallCenterPage, "
        "MaxCalls, WindowMinutes) VALUES ('missed', 'Unanswered', 'AB12-CD34', 2, 3, 15)",
        (std::vector<Case>{
            {"N unanswered",
             {u("2027-01-04 10:00:00", "7001"), u("2027-01-04 10:05:00", "7002"),
              u("2027-01-04 10:10:00", "7001")},
             0},
            {"N + 1 over the tab's members",
             {u("2027-01-04 10:00:00", "7001"), u("2027-01-04 10:05:00", "7002"),
              u("2027-01-04 10:10:00", "7001"), u("2027-01-04 10:15:00", "7002")},
             1},
            {"N + 1 over a second more than the window",
             {u("2027-01-04 10:00:00", "7001"), u("2027-01-04 10:05:00", "7002"),
              u("2027-01-04 10:10:00", "7001"), u("2027-01-04 10:15:01", "7002")},
             0},
            {"N + 1 across midnight",
             {u("2027-01-04 23:50:00", "7001"), u("2027-01-04 23:55:00", "7002"),
              u("2027-01-05 00:00:00", "7001"), u("2027-01-05 00:05:00", "7002")},
             1},
            {"one on another tab and one on another workstation's",
             {u("2027-01-04 10:00:00", "7001"), u("2027-01-04 10:05:00", "7002"),
              u("2027-01-04 10:06:00", "7003"), u("2027-01-04 10:07:00", "7004"),
              u("2027-01-04 10:10:00", "7001")},
             0},
            {"answered calls do not count",
             {u("2027-01-04 10:00:00", "7001"),
              u("2027-01-04 10:05:00", "7002"),
              {.at = "2027-01-04 10:06:00", .type = "I", .extension = "7001"},
              u("2027-01-04 10:10:00", "7001")},
             0},
        }));
}

TEST_F(AlertsTest, BudgetsPassingTheirPercentage) {
    // Both rules stay active for the whole test, so every update is also a check that a rule looks
    // only at budgets of its own kind: 0 for the E rows, 1 for the P rows.
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, BudgetKind, BudgetPercent) VALUES "
        "('ext 80', 'Budget', 0, 80), ('pin 50', 'Budget', 1, 50)"));
    Reset();
    // All rows start with nothing used, so none has passed a percentage yet. E2 has a budget of 0,
    // of which no percentage can be taken.
    admin().exec(QStringLiteral(
        "INSERT INTO Budgets (Budget_ID, BudgetID, Number, Budget, Used) VALUES "
        "(0, 'E1', '7001', 100.00, 0), (0, 'E2', '7002', 0, 0), (1, 'P1', '4411', 100.00, 0)"));
    // The workstation's own budget window changes these rows too.
    auto ws = workstation();
    db.holdLevel(*ws, 9);  // as one logged in to keep budgets
    // One update and the alerts expected after it. The list is cumulative since Alerts is not
    // cleared between steps, so an unchanged list means that the step fired nothing.
    struct Step {
        const char* what;
        const char* set;
        QStringList fired;  // every alert so far: "rule key figure"
    };
    const QStringList first = {"ext 80 E1 80.00"};
    const QStringList again = {"ext 80 E1 80.00", "ext 80 E1 90.00"};
    // The steps build on one another and must keep their order. Unlike the cost limit, the
    // percentage fires when it is reached: 79.99 is quiet, 80.00 fires. 95.00 adds nothing because
    // the budget was already past it; only the fall to 0 arms the rule again, so 90.00 fires anew.
    // Cutting the budget to 95.00 moves the use from 90 % to about 94.7 %, past 80 % before and
    // after.
    const std::vector<Step> steps = {
        {"79.99 %", "UPDATE Budgets SET Used = 79.99 WHERE BudgetID = 'E1'", {}},
        {"80 %", "UPDATE Budgets SET Used = 80.00 WHERE BudgetID = 'E1'", first},
        {"further use", "UPDATE Budgets SET Used = 95.00 WHERE BudgetID = 'E1'", first},
        {"a budget of 0", "UPDATE Budgets SET Used = 50.00 WHERE BudgetID = 'E2'", first},
        {"a PIN at 49.99 % of an extension rule's 80",
         "UPDATE Budgets SET Used = 49.99 WHERE BudgetID = 'P1'", first},
        {"a reset", "UPDATE Budgets SET Used = 0 WHERE BudgetID = 'E1'", first},
        {"passed again", "UPDATE Budgets SET Used = 90.00 WHERE BudgetID = 'E1'", again},
        {"a smaller budget keeps it passed",
         "UPDATE Budgets SET Budget = 95.00 WHERE BudgetID = 'E1'", again},
    };
    for (const Step& s : steps) {
        ws->exec(QString::fromLatin1(s.set));
        // Only keys starting with E are read here; the alerts for PINs are checked after the loop.
        const db::Result r = admin().exec(
            QStringLiteral("SELECT RuleName || ' ' || AlertKey || ' ' || Figure FROM Alerts "
                           "WHERE RuleKind = 'Budget' AND AlertKey LIKE 'E%' ORDER BY AlertID"));
        QStringList got;
        for (int i = 0; i < r.rows(); ++i) got << r.text(i, 0);
        EXPECT_EQ(got, s.fired) << s.what;
    }
    // The PIN rule: at 50 % of its budget, and a new row already past it.
    ws->exec(QStringLiteral("UPDATE Budgets SET Used = 50.00 WHERE BudgetID = 'P1'"));
    // An alert does not need an update: this row arrives with 9.00 of 10.00 used, 90 %, and must
    // fire on the INSERT.
    admin().exec(
        QStringLiteral("INSERT INTO Budgets (Budget_ID, BudgetID, Number, Budget, Used) "
                       "VALUES (1, 'P2', '4412', 10.00, 9.00)"));
    // Puts all alerts of the rule into one text, in the order they arose. Figure is the percentage
    // reached and Threshold the rule's own, so P2 reads 90.00 against 50.00.
    const db::Result pins = admin().exec(QStringLiteral(
        "SELECT string_agg(AlertKey || ' ' || Figure || ' ' || Threshold, ', ' ORDER BY AlertID) "
        "FROM Alerts WHERE RuleName = 'pin 50'"));
    EXPECT_EQ(pins.text(0, 0), QStringLiteral("P1 50.00 50.00, P2 90.00 50.00"));
}

TEST_F(AlertsTest, RulesHoldOnlyTheirKindsParameters) {
    // The values follow the column list in the loop below: name, kind, MinCost, MaxDuration,
    // Prefixes, BurstKey, MaxCalls, WindowMinutes. Each row is meant to break one rule only, so
    // that a refusal can be put down to it. The empty prefix matters because every number starts
    // with an empty text, so such a rule would match them all.
    const char* const refused[] = {
        "('x', 'Cost', NULL, NULL, NULL, NULL, NULL, NULL)",  // no amount
        "('x', 'Cost', 5, 60, NULL, NULL, NULL, NULL)",       // another kind's duration
        "('x', 'Cost', -1, NULL, NULL, NULL, NULL, NULL)",
        "('x', 'Duration', NULL, NULL, NULL, NULL, NULL, NULL)",
        "('x', 'Number', NULL, NULL, '{}', NULL, NULL, NULL)",
        "('x', 'Number', NULL, NULL, '{00,\"\"}', NULL, NULL, NULL)",
        "('x', 'Burst', NULL, NULL, NULL, 'Extension', NULL, 10)",  // neither limit
        "('x', 'Burst', NULL, NULL, NULL, 'Extension', 5, NULL)",   // no window
        "('x', 'Burst', NULL, NULL, NULL, 'Account', 5, 10)",
        "('x', 'Burst', NULL, NULL, NULL, 'Extension', 5, 0)",
        "('x', 'Gossip', NULL, NULL, NULL, NULL, NULL, NULL)",
        "(' ', 'Cost', 5, NULL, NULL, NULL, NULL, NULL)",
    };
    for (const char* values : refused) {
        try {
            admin().exec(QStringLiteral("INSERT INTO AlertRules (RuleName, RuleKind, MinCost, "
                                        "MaxDuration, Prefixes, BurstKey, MaxCalls, "
                                        "WindowMinutes) VALUES ") +
                         QLatin1String(values));
            // Reached only when the INSERT went through; a refusal leaves the block by the
            // exception.
            ADD_FAILURE() << "accepted " << values;
        } catch (const db::Error& e) {
            // 23514 is PostgreSQL's code for a violated check constraint. Comparing it keeps a
            // mistyped statement or some other error from passing as a refusal.
            EXPECT_EQ(e.sqlState(), QStringLiteral("23514")) << values << ": " << e.what();
        }
    }
    // Whole statements, since these kinds use columns the list above does not have. Refused are a
    // day 7, hours that end before they begin, a start without an end, a budget kind 2, a
    // percentage of 0, a page 5 and a missing MaxCalls.
    const char* const otherRefused[] = {
        "INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo) "
        "VALUES ('x', 'AfterHours', '{1,7}', '08:00', '17:00')",
        "INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom, BusinessTo) "
        "VALUES ('x', 'AfterHours', '{1}', '17:00', '08:00')",
        "INSERT INTO AlertRules (RuleName, RuleKind, BusinessDays, BusinessFrom) "
        "VALUES ('x', 'AfterHours', '{1}', '08:00')",
        "INSERT INTO AlertRules (RuleName, RuleKind, BudgetKind, BudgetPercent) "
        "VALUES ('x', 'Budget', 2, 80)",
        "INSERT INTO AlertRules (RuleName, RuleKind, BudgetKind, BudgetPercent) "
        "VALUES ('x', 'Budget', 0, 0)",
        "INSERT INTO AlertRules (RuleName, RuleKind, CallCenterUserBcc, CallCenterPage, "
        "MaxCalls, WindowMinutes) VALUES ('x', 'Unanswered', 'AB12-CD34', 5, 3, 15)",
        "INSERT INTO AlertRules (RuleName, RuleKind, CallCenterUserBcc, CallCenterPage, "
        "WindowMinutes) VALUES ('x', 'Unanswered', 'AB12-CD34', 1, 15)",
    };
    for (const char* sql : otherRefused) {
        try {
            admin().exec(QLatin1String(sql));
            ADD_FAILURE() << "accepted " << sql;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("23514")) << sql << ": " << e.what();
        }
    }
    // Money is exact: a call at the limit does not pass it, a cent more does.
    admin().exec(QStringLiteral(
        "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('cents', 'Cost', 0.1)"));
    // The limit 0.1 equals 0.10, so the first call must not fire and the second, at 0.11, must. No
    // rule from the loops above was stored, so 'cents' alone makes the count.
    Write_Calls(admin(), {{.at = "2027-01-04 10:00:00", .cost = "0.10"}}, Mode::Single);
    Write_Calls(admin(), {{.at = "2027-01-04 10:00:01", .cost = "0.11"}}, Mode::Single);
    EXPECT_EQ(Alert_Count(), 1);
}

// Notifications waiting on a listening connection: their payloads.
QStringList Drain(PGconn* conn) {
    QStringList payloads;
    // PQnotifies only hands out what has already been read from the socket. PQconsumeInput reads
    // what is there without waiting, so an empty result means nothing has arrived yet, not that
    // nothing will.
    PQconsumeInput(conn);
    while (PGnotify* n = PQnotifies(conn)) {
        EXPECT_STREQ(n->relname, "kalvo_alerts");
        payloads << QString::fromUtf8(n->extra);
        // libpq leaves each notification to the caller to free; the payload has been copied into
        // the list by now.
        PQfreemem(n);
        PQconsumeInput(conn);
    }
    return payloads;
}

TEST_F(AlertsTest, EachAlertIsNotifiedAtCommitWithItsId) {
    // A plain connection of the workstation login, listening.
    const db::ConnectOptions o = db.workstationOptions();
    const QByteArray info = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
                                .arg(o.host)
                                .arg(o.port)
                                .arg(o.database, o.user)
                                .toUtf8();
    // PQfinish as the deleter closes the connection even when one of the ASSERTs below leaves the
    // test early.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(info.constData()), &PQfinish);
    ASSERT_EQ(PQstatus(conn.get()), CONNECTION_OK) << PQerrorMessage(conn.get());
    PGconn* listener = conn.get();
    // Must come before the calls are written, as a connection gets no notifications sent before it
    // began to listen.
    PGresult* res = PQexec(listener, "LISTEN kalvo_alerts");
    ASSERT_EQ(PQresultStatus(res), PGRES_COMMAND_OK);
    PQclear(res);
    admin().exec(
        QStringLiteral("INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', "
                       "'Cost', 50.00)"));
    // An open transaction keeps the moment of writing apart from the commit, so the test can look
    // at the listener in between.
    admin().begin();
    Write_Calls(admin(),
                {{.at = "2027-01-04 10:00:00", .cost = "60.00"},
                 {.at = "2027-01-04 10:00:01", .cost = "1.00"},
                 {.at = "2027-01-04 10:00:02", .cost = "70.00"}},
                Mode::Batch);
    // Gives a notification sent too early the time to arrive; checking at once could miss it and
    // pass.
    QThread::msleep(100);
    EXPECT_TRUE(Drain(listener).isEmpty()) << "notified before the commit";
    admin().commit();
    const db::Result ids =
        admin().exec(QStringLiteral("SELECT AlertID::text FROM Alerts ORDER BY AlertID"));
    // ASSERT, because both rows are read below. The calls at 60.00 and 70.00 fire, the one at 1.00
    // does not.
    ASSERT_EQ(ids.rows(), 2);
    QStringList got;
    QElapsedTimer waited;
    waited.start();
    // Notifications arrive some time after the commit, so the loop asks every 5 ms and stops as
    // soon as two are in, or after 5 seconds with whatever came, which the comparison then
    // reports.
    while (got.size() < 2 && waited.elapsed() < 5000) {
        got += Drain(listener);
        QThread::msleep(5);
    }
    EXPECT_EQ(got, (QStringList{ids.text(0, 0), ids.text(1, 0)}));
}

TEST_F(AlertsTest, WorkstationReadsAndAcknowledgesButNeverWritesAlerts) {
    auto ws = workstation();
    // Rules are kept through the table's rights, at password level 9 only.
    const QString keep[] = {
        QStringLiteral(
            "INSERT INTO AlertRules (RuleName, RuleKind, MinCost) VALUES ('dear', 'Cost', 50.00)"),
        QStringLiteral("UPDATE AlertRules SET MinCost = 40.00"),
        QStringLiteral("DELETE FROM AlertRules WHERE RuleName = 'gone'"),
    };
    // At these levels each statement must fail with 42501, insufficient privilege. No rule exists
    // yet, so UPDATE and DELETE have no row to work on and must be refused all the same.
    for (const int level : {0, 1, 5}) {
        db.holdLevel(*ws, level);
        for (const QString& sql : keep) {
            try {
                ws->exec(sql);
                ADD_FAILURE() << "level " << level << " may: " << sql.toStdString();
            } catch (const db::Error& e) {
                EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << level << ": " << e.what();
            }
        }
    }
    db.holdLevel(*ws, 9);
    // The same statements must now succeed, in this order: the rule is added at 50.00 and lowered
    // to 40.00. The DELETE names a rule that does not exist, so 'dear' is still there for the call
    // below.
    for (const QString& sql : keep) ws->exec(sql);
    // 45.00 lies between the old amount and the new one, so an alert appears only if the
    // workstation's UPDATE took effect.
    Write_Calls(admin(), {{.at = "2027-01-04 10:00:00", .cost = "45.00"}}, Mode::Single);
    // Read by the workstation itself, which shows that it may see alerts. The rest of the test
    // works on this one alert, hence the ASSERT that follows.
    const qint64 id = ws->exec(QStringLiteral("SELECT AlertID FROM Alerts")).toInt64(0, 0);
    ASSERT_GT(id, 0);

    const QString ids = QString::number(id);
    // Level 9 is still held here, so these are refused even to a session that may change the
    // rules. Besides direct writes to Alerts the list holds two of the server's own functions, so
    // that the login cannot reach the table through them either.
    const QString refused[] = {
        QStringLiteral("INSERT INTO Alerts (RuleName, RuleKind, Figure, Threshold) VALUES "
                       "('forged', 'Cost', 1, 0)"),
        QStringLiteral("UPDATE Alerts SET AcknowledgedBy = 'someone', AcknowledgedAt = "
                       "localtimestamp WHERE AlertID = ") +
            ids,
        QStringLiteral("UPDATE Alerts SET Figure = 0"),
        QStringLiteral("DELETE FROM Alerts"),
        QStringLiteral("TRUNCATE Alerts"),
        QStringLiteral("SELECT Alerts_Check_Calls()"),
        QStringLiteral("SELECT Alerts_Fire_Windowed(r, '{1}', '{2027-01-04}', '{7001}', '{1}') "
                       "FROM AlertRules r"),
    };
    for (const QString& sql : refused) {
        try {
            ws->exec(sql);
            ADD_FAILURE() << "the workstation login may: " << sql.toStdString();
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501"))
                << sql.toStdString() << ": " << e.what();
        }
    }

    // Acknowledging takes password level 5 or 9; every other level writes as 0.
    for (const int level : {0, 1, 99}) {
        // 99 is among the refused levels to show that the server does not simply compare for 5 or
        // more.
        db.holdLevel(*ws, level);
        try {
            ws->exec(QStringLiteral("SELECT Alerts_Acknowledge($1)"), {id});
            ADD_FAILURE() << "acknowledged at level " << level;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << level << ": " << e.what();
        }
    }
    // Looks at the row itself: a refusal must also have left the alert unacknowledged, or the
    // success below would prove little.
    EXPECT_TRUE(admin()
                    .exec(QStringLiteral("SELECT AcknowledgedAt IS NULL FROM Alerts "
                                         "WHERE AlertID = $1"),
                          {id})
                    .toBool(0, 0));
    db.holdLevel(*ws, 5);
    const db::Result ack =
        ws->exec(QStringLiteral("SELECT Alerts_Acknowledge($1), localtimestamp"), {id});
    // Read back through the admin session, so the row is seen as stored and committed. The time
    // must be the one the function returned and lie within a minute of the server's clock, cut to
    // whole seconds for the comparison.
    const db::Result row = admin().exec(
        QStringLiteral(
            "SELECT AcknowledgedBy, AcknowledgedAt, "
            "abs(extract(epoch FROM AcknowledgedAt - date_trunc('second', localtimestamp))) < 60 "
            "FROM Alerts WHERE AlertID = $1"),
        {id});
    // The function is given only the alert's id, so the name stored is the server's own finding of
    // who is logged in.
    EXPECT_EQ(row.text(0, 0), db.server().workstationUser);
    EXPECT_EQ(row.text(0, 1), ack.text(0, 0));
    EXPECT_TRUE(row.toBool(0, 2));

    // Once only, and only alerts that exist.
    for (const qint64 again : {id, id + 1000}) {
        try {
            ws->exec(QStringLiteral("SELECT Alerts_Acknowledge($1)"), {again});
            ADD_FAILURE() << "acknowledged " << again;
        } catch (const db::Error& e) {
            // The two failures have codes of their own: 55000 for an alert that is already
            // acknowledged, P0002 for an id that is not there. Only one alert was written, so id +
            // 1000 cannot exist.
            EXPECT_EQ(e.sqlState(), again == id ? QStringLiteral("55000") : QStringLiteral("P0002"))
                << e.what();
        }
    }
    // The failed second attempt must leave the first acknowledgement in place.
    EXPECT_EQ(
        admin()
            .exec(QStringLiteral("SELECT AcknowledgedBy FROM Alerts WHERE AlertID = $1"), {id})
            .text(0, 0),
        db.server().workstationUser);
}

}  // namespace
