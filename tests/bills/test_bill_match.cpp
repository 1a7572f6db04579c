// Matching a carrier's bill against the calls on the server: a table of
// lines and calls at each tolerance's edge and just past it, the pairing
// rule's ties, the reads of the reconciliation (lines with no call and
// duplicates, calls with no line, totals to the cent), matching twice, the
// workstation login below level 9 refused, the months outside the bill left
// alone, and the demo's bill against figures computed here in plain SQL.

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

// A call, `at` seconds after the cases' base time.
struct Call {
    // The label stays in the test: it is not written to the server, but stands for the call's id
    // in the expected texts.
    const char* label;
    int at = 0;
    const char* number = "0115550100";
    int duration = 60;
    // The types used here are "O" and "OT", which a line may match, and "I", which it may not.
    const char* type = "O";
    const char* trunk = "T1";
    const char* cost = "1.00";
};

// A bill line as the import stores it: the time already on the server's clock.
struct Line {
    // The defaults fit those of a Call: "+27 11 555 0100" is "0115550100" in international form
    // under country code 27, with the same duration, trunk and amount. A case therefore spells out
    // just the field it is about.
    int at = 0;
    const char* number = "+27 11 555 0100";
    int duration = 60;
    const char* trunk = "T1";
    const char* amount = "1.00";
};

struct Case {
    const char* what;
    std::vector<Call> calls;
    std::vector<Line> lines;  // numbered from 2 in this order
    const char* pairs;        // "line=call ..." in line order
    const char* unmatched;    // "line:reason[:billed by] ..." in line order
    const char* unbilled;     // the calls with no line, in time order
};

// Noon exactly, so that an offset of a few seconds crosses an hour and 12 * 3600 + 1 lands one
// second into the next day.
const char* const Base = "2026-11-10 12:00:00";

class BillMatchTest : public ::testing::Test {
protected:
    TestDatabase db;
    db::Session& admin() { return db.admin(); }
    // Counts the bills made by this test; New_Bill turns it into a different hash for each of
    // them.
    int bills = 0;

    // The case table is built on these figures: 5 s either way for the start, 2 s either way for
    // the duration, and 27 as the code that "+27" and "0027" are read with. Changing one of them
    // moves the edges the cases stand on.
    void SetUp() override {
        admin().exec(QStringLiteral(
            "INSERT INTO Bill_Formats (Format_Name, Time_Column, Number_Column, "
            "Duration_Column, Amount_Column, Time_Tolerance, Duration_Tolerance, Country_Code) "
            "VALUES ('edge', 'Start', 'Number', 'Seconds', 'Charge', 5, 2, '27')"));
    }

    // The server refuses two bills with the same file hash, and these bills have no file. The hash
    // is therefore taken from the running count, which differs from bill to bill, while the file
    // name can stay the same.
    qint64 New_Bill(const char* trunk = "T1") {
        ++bills;
        return admin()
            .exec(QStringLiteral("INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, "
                                 "File_Hash) VALUES ('edge', $1, 'bill.csv', "
                                 "encode(sha256(convert_to($2, 'UTF8')), 'hex')) "
                                 "RETURNING Bill_ID"),
                  {QString::fromLatin1(trunk), QString::number(bills)})
            .toInt64(0, 0);
    }

    // The calls' ids by label.
    QHash<QString, QString> Write(qint64 bill, const Case& c) {
        // The key is the id the server gave and the value is the label, because the reads below
        // return ids that have to be turned back into labels.
        QHash<QString, QString> ids;
        // Calls go in one by one in the order of the case, which the tie by call id depends on:
        // "p" must have its id before "q". The cost with VAT is set to 1.15 times the cost
        // without.
        for (const Call& call : c.calls) {
            ids.insert(
                admin()
                    .exec(QStringLiteral(
                              "INSERT INTO TelephoneCalls (CallDateTime, CallType, NumberOut, "
                              "Duration, CallCost, CallCost_VAT, TrunkNumber) VALUES "
                              "($1::timestamp + make_interval(secs => $2::integer), $3, $4, $5, "
                              "$6::numeric, $6::numeric * 1.15, $7) RETURNING TelephoneCallID"),
                          {QString::fromLatin1(Base), call.at, QString::fromLatin1(call.type),
                           QString::fromLatin1(call.number), call.duration,
                           QString::fromLatin1(call.cost), QString::fromLatin1(call.trunk)})
                    .text(0, 0),
                QString::fromLatin1(call.label));
        }
        int number = 2;
        for (const Line& l : c.lines)
            admin().exec(
                QStringLiteral(
                    "INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, "
                    "Call_Time, NumberOut, Duration, Amount, TrunkNumber) VALUES ($1, "
                    "$2, $3::timestamp + make_interval(secs => $4::integer), "
                    "$3::timestamp + make_interval(secs => $4::integer), $5, $6, $7, $8)"),
                {bill, number++, QString::fromLatin1(Base), l.at, QString::fromLatin1(l.number),
                 l.duration, QString::fromLatin1(l.amount), QString::fromLatin1(l.trunk)});
        return ids;
    }

    // Writes the stored matches as "line=label" in line order. A match with a call that Write did
    // not make shows as "?", which no expected text contains.
    QString Pairs(qint64 bill, const QHash<QString, QString>& ids) {
        const db::Result r = admin().exec(
            QStringLiteral("SELECT Line_Number, TelephoneCallID FROM Bill_Matches WHERE "
                           "Bill_ID = $1 ORDER BY Line_Number"),
            {bill});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i)
            out << r.text(i, 0) + QLatin1Char('=') + ids.value(r.text(i, 1), QStringLiteral("?"));
        return out.join(QLatin1Char(' '));
    }

    // The part after the reason is left out when Billed_By is null, since joining a text with null
    // gives null and coalesce makes that empty. So a line without a call reads "3:no call", and a
    // duplicate names the line that has its call, "3:duplicate:2".
    QString Unmatched(qint64 bill) {
        const db::Result r = admin().exec(
            QStringLiteral("SELECT Line_Number || ':' || Reason || coalesce(':' || Billed_By, '') "
                           "FROM Bill_Unmatched_Lines($1) ORDER BY Line_Number"),
            {bill});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out.join(QLatin1Char(' '));
    }

    // The id settles the order of calls that start in the same second, so the text does not vary
    // between runs.
    QString Unbilled(qint64 bill, const QHash<QString, QString>& ids) {
        const db::Result r =
            admin().exec(QStringLiteral("SELECT TelephoneCallID FROM Bill_Unbilled_Calls($1) "
                                        "ORDER BY CallDateTime, TelephoneCallID"),
                         {bill});
        QStringList out;
        for (int i = 0; i < r.rows(); ++i) out << ids.value(r.text(i, 0), QStringLiteral("?"));
        return out.join(QLatin1Char(' '));
    }

    // Gives the number of matches the server reports. A refusal by the server comes out as a
    // db::Error, which some tests below wait for.
    int Match(qint64 bill) {
        return admin().exec(QStringLiteral("SELECT Bill_Match($1)"), {bill}).toInt(0, 0);
    }
};

TEST_F(BillMatchTest, EachRuleAtItsEdgeAndJustPast) {
    const std::vector<Case> cases = {
        {"start 5 s late matches, 6 s late does not",
         {{"a", 0}, {"b", 1000}},
         {{.at = 5}, {.at = 1006}},
         "2=a",
         "3:no call",
         "b"},
        {"start 5 s early matches, 6 s early does not",
         {{"a", 0}, {"b", 1000}},
         {{.at = -5}, {.at = 994}},
         "2=a",
         "3:no call",
         "b"},
        // The base time is on the hour: a line and its call on either side of it.
        {"a call in the hour before the line's",
         {{"a", -3}, {"b", 1000}},
         {{.at = 2}, {.at = 1000}},
         "2=a 3=b",
         "",
         ""},
        {"a call in the hour after the line's",
         {{"a", 3}, {"b", 1000}},
         {{.at = -2}, {.at = 1000}},
         "2=a 3=b",
         "",
         ""},
        {"duration 2 s longer matches, 3 s does not",
         {{"a", 0}, {"b", 1000}},
         {{.at = 0, .duration = 62}, {.at = 1000, .duration = 63}},
         "2=a",
         "3:no call",
         "b"},
        {"duration 2 s shorter matches, 3 s does not",
         {{"a", 0}, {"b", 1000}},
         {{.at = 0, .duration = 58}, {.at = 1000, .duration = 57}},
         "2=a",
         "3:no call",
         "b"},
        {"the carrier's international forms against our dialled numbers",
         {{"a", 0, "0115550100"},
          {"b", 100, "00267123456"},
          {"c", 200, "0821234567"},
          {"d", 300, "0115550100"}},
         {{.at = 0, .number = "+27 11 555 0100"},
          {.at = 100, .number = "+267 123 456"},
          {.at = 200, .number = "0027821234567"},
          {.at = 300, .number = "(011) 555-0101"}},
         "2=a 3=b 4=c",
         "5:no call",
         "d"},
        {"only outbound calls of the line's trunk",
         {{"a", 0, "0115550100", 60, "O", "T2"},
          {"b", 100, "0115550100", 60, "I"},
          {"c", 200, "0115550100", 60, "OT"}},
         {{.at = 0}, {.at = 100}, {.at = 200}},
         "4=c",
         "2:no call 3:no call",
         ""},
        {"a second line of the same call is a duplicate",
         {{"a", 0}},
         {{.at = 0}, {.at = 1}},
         "2=a",
         "3:duplicate:2",
         ""},
        {"the nearest call in time wins", {{"a", 0}, {"b", 4}}, {{.at = 3}}, "2=b", "", "a"},
        {"a tie in time goes to the lower line, the other line to its next call",
         {{"x", 2}, {"y", 6}},
         {{.at = 1}, {.at = 3}},
         "2=x 3=y",
         "",
         ""},
        {"the nearer duration breaks a tie in time",
         {{"x", 2}},
         {{.at = 1, .duration = 61}, {.at = 3, .duration = 60}},
         "3=x",
         "2:duplicate:3",
         ""},
        {"a tie in time and duration goes to the lower call id",
         {{"p", 10}, {"q", 10}},
         {{.at = 10}},
         "2=p",
         "",
         "q"},
        {"calls with no line: answered outbound calls of the bill's days only",
         {{"a", 0},
          {"before", -86400},
          {"late", 3600},
          {"unanswered", 7200, "0115550100", 0},
          {"inbound", 7300, "0115550100", 60, "I"},
          {"other trunk", 7400, "0115550100", 60, "O", "T2"},
          {"next day", 12 * 3600 + 1}},
         {{.at = 0}},
         "2=a",
         "",
         "late"},
    };
    for (const Case& c : cases) {
        // A new bill for each case, as the reads are by bill and the bills of earlier cases stay
        // in the database.
        const qint64 bill = New_Bill();
        const QHash<QString, QString> ids = Write(bill, c);
        const int made = Match(bill);
        EXPECT_EQ(Pairs(bill, ids), QString::fromLatin1(c.pairs)) << c.what;
        // The returned count must agree with the rows stored. SkipEmptyParts matters for a case
        // without pairs, where splitting an empty text would otherwise count as one.
        EXPECT_EQ(made, Pairs(bill, ids).split(u' ', Qt::SkipEmptyParts).size()) << c.what;
        // A line is a duplicate when it fits a call that another line has taken and finds no other
        // for itself; if it fits no call at all, the reason is "no call".
        EXPECT_EQ(Unmatched(bill), QString::fromLatin1(c.unmatched)) << c.what;
        // Calls without a line are listed for the days and the trunk of the bill alone. In the
        // last case the single line is of 10 November, so "before", a day earlier, and "next day",
        // at 00:00:01 on the 11th, stay out. So do the call of no duration, the inbound one and
        // the one on T2, which leaves "late" at 13:00.
        EXPECT_EQ(Unbilled(bill, ids), QString::fromLatin1(c.unbilled)) << c.what;
        // All cases share the same base time and mostly the same number, so calls left behind
        // would be matched by the lines of the next case.
        admin().exec(QStringLiteral("TRUNCATE TelephoneCalls"));
    }
}

// The largest tolerance, an hour: its window touches three hours.
TEST_F(BillMatchTest, AnHoursToleranceAtItsEdge) {
    // The tolerance belongs to the format, so this widens it for the bill made next. The database
    // is this test's own, and the other tests keep their 5 s.
    admin().exec(QStringLiteral("UPDATE Bill_Formats SET Time_Tolerance = 3600"));
    const qint64 bill = New_Bill();
    // Lines at 12:30; calls an hour before and after, and a second past.
    const QHash<QString, QString> ids = Write(bill, {"",
                                                     {{"early", 1800 - 3600},
                                                      {"late", 1800 + 3600, "0115550199"},
                                                      {"too early", 1800 - 3601, "0115550177"},
                                                      {"too late", 1800 + 3601, "0115550188"}},
                                                     {{.at = 1800},
                                                      {.at = 1800, .number = "+27115550199"},
                                                      {.at = 1800, .number = "+27115550177"},
                                                      {.at = 1800, .number = "+27115550188"}},
                                                     "",
                                                     "",
                                                     ""});
    EXPECT_EQ(Match(bill), 2);
    EXPECT_EQ(Pairs(bill, ids), QStringLiteral("2=early 3=late"));
    EXPECT_EQ(Unmatched(bill), QStringLiteral("4:no call 5:no call"));
}

TEST_F(BillMatchTest, TotalsAreExactToTheCentPerTrunkAndRate) {
    // The bill's amounts are without VAT for the first part of this test, so they are held against
    // CallCost; the last check turns this round.
    admin().exec(QStringLiteral("UPDATE Bill_Formats SET Amount_Includes_VAT = false"));
    const qint64 bill = New_Bill();
    // The costs are written out as text to keep them exact. The fourth line, at 900, has no call:
    // it adds to what was billed but has no cost of ours beside it.
    const Case c{"",
                 {{"a", 0, "0115550100", 60, "O", "T1", "1.20"},
                  {"b", 100, "0115550100", 60, "O", "T1", "1.90"},
                  {"c", 200, "0115550100", 60, "O", "T1", "0.10"}},
                 {{.at = 0, .amount = "1.2345"},
                  {.at = 100, .amount = "2.0000"},
                  {.at = 200, .amount = "0.2000"},
                  {.at = 900, .amount = "0.4500"}},
                 "",
                 "",
                 ""};
    Write(bill, c);
    admin().exec(
        QStringLiteral("UPDATE Bill_Lines SET Rate_Name = CASE WHEN Line_Number = 3 THEN "
                       "'Mobile' ELSE '' END"));
    ASSERT_EQ(Match(bill), 3);
    const db::Result m =
        admin().exec(QStringLiteral("SELECT Line_Number, Our_Cost, Cost_Difference, Time_Skew FROM "
                                    "Bill_Matched_Lines($1) ORDER BY Line_Number"),
                     {bill});
    EXPECT_EQ(Result_Rows(m),
              (QStringList{"line_number|our_cost|cost_difference|time_skew", "2|1.20|0.0345|0",
                           "3|1.90|0.1000|0", "4|0.10|0.1000|0"}));
    // Rates: the carrier's name, else ours (here the calls have none: '').
    const db::Result t = admin().exec(
        QStringLiteral("SELECT Group_Kind, Group_Name, Lines, Matched, Billed, Our_Cost, "
                       "Difference, Difference_Percent FROM Bill_Totals($1)"),
        {bill});
    // Billed is the sum of all four lines, 1.2345 + 2.0000 + 0.2000 + 0.4500 = 3.8845, against
    // 1.20 + 1.90 + 0.10 = 3.20 for the three that matched. The difference of 0.6845 is 21.39 % of
    // our cost. The two rate groups add up to the same: 1.8845 + 2.0000 billed and 1.30 + 1.90
    // ours.
    EXPECT_EQ(
        Result_Rows(t),
        (QStringList{"group_kind|group_name|lines|matched|billed|our_cost|difference|"
                     "difference_percent",
                     "bill||4|3|3.8845|3.20|0.6845|21.39", "trunk|T1|4|3|3.8845|3.20|0.6845|21.39",
                     "rate||3|2|1.8845|1.30|0.5845|44.96",
                     "rate|Mobile|1|1|2.0000|1.90|0.1000|5.26"}));

    // Amounts with VAT in are held against our cost with VAT.
    admin().exec(QStringLiteral("UPDATE Bill_Formats SET Amount_Includes_VAT = true"));
    // 1.90 * 1.15 = 2.185, shown as 2.19. The bill is not matched again in between: the cost to
    // compare with is chosen when the lines are read.
    EXPECT_EQ(admin()
                  .exec(QStringLiteral("SELECT Our_Cost FROM Bill_Matched_Lines($1) WHERE "
                                       "Line_Number = 3"),
                        {bill})
                  .text(0, 0),
              QStringLiteral("2.19"));
}

TEST_F(BillMatchTest, MatchingAgainGivesTheSameMatches) {
    const qint64 bill = New_Bill();
    Write(bill, {"",
                 {{"a", 0}, {"b", 3}, {"c", 100}, {"d", 104}},
                 {{.at = 1}, {.at = 2}, {.at = 102}, {.at = 500}},
                 "",
                 "",
                 ""});
    const char* rows =
        "SELECT Line_Number, TelephoneCallID, CallDateTime FROM Bill_Matches ORDER BY 1";
    ASSERT_EQ(Match(bill), 3);
    const QStringList first = Result_Rows(admin().exec(QString::fromLatin1(rows)));
    const QString at =
        admin().exec(QStringLiteral("SELECT Period_From, Period_To FROM Bills")).text(0, 0);
    // The second run reports 3 again and not 0: the number is that of the matches the bill now
    // has, not of those added.
    EXPECT_EQ(Match(bill), 3);
    EXPECT_EQ(Result_Rows(admin().exec(QString::fromLatin1(rows))), first);
    EXPECT_EQ(at, QStringLiteral("2026-11-10 00:00:00"));
    EXPECT_FALSE(admin().exec(QStringLiteral("SELECT Matched_At FROM Bills")).isNull(0, 0));

    // A bill whose lines are gone has no matches left, and no days.
    admin().exec(QStringLiteral("DELETE FROM Bill_Lines"));
    // Matching a bill without lines is no error. It clears the period too, and with no period
    // there are no days in which a call could be missing from the bill.
    EXPECT_EQ(Match(bill), 0);
    EXPECT_TRUE(admin().exec(QStringLiteral("SELECT Period_From FROM Bills")).isNull(0, 0));
    EXPECT_EQ(admin()
                  .exec(QStringLiteral("SELECT count(*) FROM Bill_Unbilled_Calls($1)"), {bill})
                  .toInt(0, 0),
              0);
    // ADD_FAILURE is reached only if the server raised nothing. The code P0002 is PostgreSQL's for
    // no data found, so an unknown bill can be told from one that merely has no matches.
    try {
        admin().exec(QStringLiteral("SELECT Bill_Match(-1)"));
        ADD_FAILURE() << "a bill that does not exist was matched";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("P0002")) << e.what();
    }
}

// A match names a line of its bill; the matches leave with their lines and
// with their bill.
TEST_F(BillMatchTest, MatchesNameLinesAndLeaveWithThem) {
    const qint64 bill = New_Bill();
    Write(bill, {"", {{"a", 0}, {"b", 100}}, {{.at = 0}, {.at = 100}}, "", "", ""});
    ASSERT_EQ(Match(bill), 2);
    try {
        admin().exec(QStringLiteral("INSERT INTO Bill_Matches VALUES ($1, 9, 12345, "
                                    "'2026-11-10 12:30:00')"),
                     {bill});
        ADD_FAILURE() << "a match of a line the bill does not have was stored";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23503")) << e.what();
    }
    try {
        admin().exec(
            QStringLiteral("UPDATE Bill_Matches SET Line_Number = 7 WHERE Line_Number = 2"));
        ADD_FAILURE() << "a match was moved to a line the bill does not have";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("23503")) << e.what();
    }
    // Counts over all bills, so it shows both that the right matches went and that the others
    // stayed.
    const auto matches = [&] {
        return admin().exec(QStringLiteral("SELECT count(*) FROM Bill_Matches")).toInt(0, 0);
    };
    admin().exec(QStringLiteral("DELETE FROM Bill_Lines WHERE Line_Number = 2"));
    EXPECT_EQ(matches(), 1);
    const qint64 other = New_Bill();
    Write(other, {"", {{"c", 200}}, {{.at = 200}}, "", "", ""});
    ASSERT_EQ(Match(other), 1);
    admin().exec(QStringLiteral("DELETE FROM Bills WHERE Bill_ID = $1"), {bill});
    EXPECT_EQ(matches(), 1) << "the other bill's match stays";
    EXPECT_EQ(admin().exec(QStringLiteral("SELECT count(*) FROM Bill_Lines")).toInt(0, 0), 1);
}

TEST_F(BillMatchTest, TheWorkstationMatchesAtLevelNineOnly) {
    const qint64 bill = New_Bill();
    Write(bill, {"", {{"a", 0}}, {{.at = 0}}, "", "", ""});
    // The administrator matches first, so that there is a stored match which a refused attempt
    // could damage.
    ASSERT_EQ(Match(bill), 1);
    db::Session ws;
    ws.open(db.workstationOptions());
    // 42501 is PostgreSQL's code for insufficient privilege. The count after each attempt shows
    // that the match already there was neither removed nor doubled.
    for (const int level : {0, 1, 5}) {
        db.holdLevel(ws, level);
        try {
            ws.exec(QStringLiteral("SELECT Bill_Match($1)"), {bill});
            ADD_FAILURE() << "level " << level << " matched a bill";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.sqlState(), QStringLiteral("42501")) << level << ": " << e.what();
        }
        EXPECT_EQ(admin().exec(QStringLiteral("SELECT count(*) FROM Bill_Matches")).toInt(0, 0), 1);
    }
    // The reconciliation is read at every level the login has the tables at.
    EXPECT_EQ(
        ws.exec(QStringLiteral("SELECT count(*) FROM Bill_Matched_Lines($1)"), {bill}).toInt(0, 0),
        1);
    // Up to here the session holds level 5 from the last turn of the loop, at which the matched
    // lines could be read but not made.
    db.holdLevel(ws, 9);
    EXPECT_EQ(ws.exec(QStringLiteral("SELECT Bill_Match($1)"), {bill}).toInt(0, 0), 1);
    // A login that reads the calls through the server's code masks matches
    // and reads the same.
    admin().exec(QStringLiteral("SELECT Masked_Views_Make($1)"), {db.server().workstationUser});
    // A second session of the same login, opened after the views were made for it. The level is
    // held for it separately, as it was for the first.
    db::Session masked;
    masked.open(db.workstationOptions());
    db.holdLevel(masked, 9);
    EXPECT_EQ(masked.exec(QStringLiteral("SELECT Bill_Match($1)"), {bill}).toInt(0, 0), 1);
    EXPECT_EQ(masked.exec(QStringLiteral("SELECT count(*) FROM Bill_Matched_Lines($1)"), {bill})
                  .toInt(0, 0),
              1);
}

// The calls are read in the bill's months only: a month table another
// session holds locked does not stop a bill of another month.
TEST_F(BillMatchTest, MonthsOutsideTheBillAreNotRead) {
    // Makes sure there is a table for October 2026 to lock, while the bill and its call are of
    // November.
    admin().exec(QStringLiteral("SELECT TelephoneCalls_Make_Partitions(date '2026-09-01')"));
    const qint64 bill = New_Bill();
    Write(bill, {"", {{"a", 0}}, {{.at = 0}}, "", "", ""});
    auto other = db.connect();
    // A table lock lasts until its transaction ends, so it has to be taken inside one. ACCESS
    // EXCLUSIVE holds up plain reads as well, which is what makes an unwanted read of October
    // show.
    other->begin();
    other->exec(QStringLiteral("LOCK TABLE TelephoneCalls_202610 IN ACCESS EXCLUSIVE MODE"));
    // Without a limit a match that touches the locked month would wait for ever, as the lock is
    // held by this same test. After 3 s the server gives up with an error instead.
    admin().exec(QStringLiteral("SET lock_timeout = '3s'"));
    EXPECT_EQ(Match(bill), 1);
    // The locked month is the bill's own: the match waits for it.
    admin().exec(
        QStringLiteral("UPDATE Bill_Lines SET Call_Time = Call_Time - interval '1 month'"));
    // This is the counter-check: with the line moved to 10 October the matching needs the locked
    // table and runs into the time limit. It shows that the lock did hold during the match that
    // passed.
    EXPECT_THROW(Match(bill), db::Error);
    other->rollback();
}

// The demo's bill, its figures found here with plain statements: a line and
// a call go together when trunk, number (the last nine digits), start within
// 5 s and duration within 2 s agree, the first line of a call taking it.
TEST(DemoBill, SummaryAgreesWithPlainStatements) {
    // Stands outside the fixture, so the demo's own format and bill are the ones found here and no
    // 'edge' format is present.
    TestDatabase db;
    db.loadDemoData(30000);
    db::Session& s = db.admin();
    // Loading the demo data has to leave one bill that is already matched; this test does not call
    // the matching itself.
    ASSERT_EQ(s.exec(QStringLiteral("SELECT count(*) FROM Bills WHERE Matched_At IS NOT NULL"))
                  .toInt(0, 0),
              1);
    const qint64 bill = s.exec(QStringLiteral("SELECT Bill_ID FROM Bills")).toInt64(0, 0);
    // One row for each line and call that fit together, numbered within the call by line: nth = 1
    // is the line that takes the call, a higher one a duplicate. The figures rest on a line
    // fitting at most one call, for a line that fits two would be counted twice. The table is
    // temporary and seen by this session alone, so the statements after it must use `s` as well.
    s.exec(QStringLiteral(
        "CREATE TEMP TABLE fits AS "
        "SELECT l.Line_Number, l.Amount, c.TelephoneCallID, c.CallCost, "
        "       row_number() OVER (PARTITION BY c.TelephoneCallID ORDER BY l.Line_Number) AS nth "
        "FROM Bill_Lines l JOIN TelephoneCalls c ON c.TrunkNumber = l.TrunkNumber "
        " AND right(regexp_replace(c.NumberOut, '\\D', '', 'g'), 9) = "
        "     right(regexp_replace(l.NumberOut, '\\D', '', 'g'), 9) "
        " AND c.CallDateTime BETWEEN l.Call_Time - interval '5 seconds' "
        "                        AND l.Call_Time + interval '5 seconds' "
        " AND abs(c.Duration - l.Duration) <= 2 AND c.CallType IN ('O', 'OT')"));
    // The columns are read by position below: lines, matched, duplicates, billed, our cost, calls
    // with no line. The last one takes answered outbound calls of the whole of last month on the
    // bill's trunk, by the server's clock.
    const db::Result plain = s.exec(QStringLiteral(
        "SELECT (SELECT count(*) FROM Bill_Lines), "
        "       (SELECT count(*) FROM fits WHERE nth = 1), "
        "       (SELECT count(*) FROM fits WHERE nth > 1), "
        "       (SELECT sum(Amount) FROM Bill_Lines), "
        "       (SELECT sum(CallCost) FROM fits WHERE nth = 1), "
        "       (SELECT count(*) FROM TelephoneCalls c, Bills b "
        "        WHERE c.TrunkNumber = b.TrunkNumber AND c.CallType IN ('O', 'OT') "
        "          AND c.Duration > 0 "
        "          AND c.CallDateTime >= date_trunc('month', localtimestamp) - interval '1 month' "
        "          AND c.CallDateTime < date_trunc('month', localtimestamp) "
        "          AND c.TelephoneCallID NOT IN (SELECT TelephoneCallID FROM fits))"));
    const int lines = plain.toInt(0, 0), matched = plain.toInt(0, 1),
              duplicates = plain.toInt(0, 2);
    // With few lines the planted differences might not all be there and the comparisons would say
    // little, so the test stops here.
    ASSERT_GT(lines, 20) << "too few calls on the demo's trunk last month to plant the differences";
    // The same figures as the server's functions give them, in one row of the whole bill; the
    // trunk and rate groups are left out by Group_Kind.
    const db::Result ours =
        s.exec(QStringLiteral(
                   "SELECT Lines, Matched, Billed, Our_Cost, round(Difference, 2), "
                   "(SELECT count(*) FROM Bill_Unmatched_Lines($1) WHERE Reason = 'duplicate'), "
                   "(SELECT count(*) FROM Bill_Unmatched_Lines($1) WHERE Reason = 'no call'), "
                   "(SELECT count(*) FROM Bill_Unbilled_Calls($1)) "
                   "FROM Bill_Totals($1) WHERE Group_Kind = 'bill'"),
               {bill});
    EXPECT_EQ(ours.toInt(0, 0), lines);
    EXPECT_EQ(ours.toInt(0, 1), matched);
    // Compared as text, so the sums must agree to the last decimal and in the number of decimals.
    EXPECT_EQ(ours.text(0, 2), plain.text(0, 3));
    EXPECT_EQ(ours.text(0, 3), plain.text(0, 4));
    // The subtraction and the rounding are done by the server in numeric, so no binary fraction
    // can put the last cent off.
    EXPECT_EQ(ours.text(0, 4), s.exec(QStringLiteral("SELECT round($1::numeric - $2::numeric, 2)"),
                                      {plain.text(0, 3), plain.text(0, 4)})
                                   .text(0, 0));
    EXPECT_EQ(ours.toInt(0, 5), duplicates);
    // A line is matched, a duplicate or without a call, so the third count is what the other two
    // leave.
    EXPECT_EQ(ours.toInt(0, 6), lines - matched - duplicates);
    EXPECT_EQ(ours.toInt(0, 7), plain.toInt(0, 5));
    // What was planted: one duplicate, the line 6 s late and the call never
    // made with no call, and the late line's call and the call left off with no line.
    EXPECT_EQ(duplicates, 1);
    // The comparisons above would also hold if both sides found nothing; these fixed counts make
    // sure the differences are really there.
    EXPECT_EQ(lines - matched - duplicates, 2);
    EXPECT_EQ(plain.toInt(0, 5), 2);
    // The rate change: one rate dearer by about 10 %, the others as ours
    // but for the lines with no call.
    const db::Result rates =
        s.exec(QStringLiteral("SELECT count(*) FILTER (WHERE Matched_Billed <> Our_Cost) FROM "
                              "Bill_Totals($1) WHERE Group_Kind = 'rate'"),
               {bill});
    // Matched_Billed is used here because a line without a call adds to the amount billed but has
    // no cost of ours, and would make its rate look dearer too.
    EXPECT_EQ(rates.toInt(0, 0), 1);
}

}  // namespace
