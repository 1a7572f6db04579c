// The extension, department, PIN-number and account-code reports against the
// real server: the filters as tables of cases at their boundaries, the Top
// ranking and its ties, check lists by password level with masked reports,
// calls without a department, and a failing run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

#include "platform/report/report_document.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_Call_Options.h"
#include "remote_client/report_windows/Report_Call_Types.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Both bounds are inclusive to the second: a call at 2026-12-20 23:59:59 is reported, one at
// 2026-12-21 00:00:00 is not, although the texts stop at the minute.
const QString From = QStringLiteral("2026-12-01 00:00");
const QString To = QStringLiteral("2026-12-20 23:59");

class ReportScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        f.connect();
        f.context.services = &services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // The preview is replaced by a counter, so a run never waits for a dialog to be closed.
        // Each successful run adds one to previews, also when its report is empty, and a failed
        // run adds none. The tests tell the two apart by this count.
        f.context.Show_Modal = [this](QDialog&) {
            ++previews;
            return 0;
        };
        f.installReports();
    }
    // One call: the columns not named keep their defaults.
    void call(const QString& when, const QString& type, const QString& extension,
              const QString& number, const QString& cost, int duration, const QString& more = {}) {
        // The cost travels as text and is cast to numeric in SQL, so 4.99 stays exact and its VAT
        // column becomes round(5.7385, 2) = 5.74. $3 serves twice: extension 7001 gets the name
        // "Name 7001". The text in more adds further columns as Column=value pairs parted by
        // semicolons.
        f.insertCall(QStringLiteral("CallDateTime, CallType, Extension, ExtensionName, NumberOut, "
                                    "CallCost, CallCost_VAT, Duration"),
                     QStringLiteral("$1::timestamp, $2, $3, 'Name ' || $3, $4, $5::numeric, "
                                    "round($5::numeric * 1.15, 2), $6"),
                     {when, type, extension, number, cost, duration}, more);
    }
    // Rows are kept only on request, so setKeepRows has to come before the click or column() would
    // have nothing to read. The click runs the report to its end before it returns, so callers
    // look at rows, pages and audit entries straight away. The button is found by its object name,
    // which must stay "btnRun".
    void run(TReport_Window& window) {
        window.setKeepRows(true);
        window.dateRange()->setRange({From, To});
        window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    }
    // One column of the last run's rows.
    static QStringList column(const TReport_Window& window, const QString& name) {
        // The rows stay in the order the report gave them, so a comparison with a list checks the
        // report's sorting as well as its selection.
        QStringList out;
        const db::Result& r = window.lastRows();
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, name);
        return out;
    }
    static QString pages(const TReport_Window& window) {
        return window.lastDocument() ? window.lastDocument()->dump() : QString();
    }
    // setChecked() emits no clicked signal, so the click handler is called by hand after it. The
    // check list is read from the database at this point, not when the window is made: the tests
    // insert extensions with the window already open and find them here. Insert the rows before
    // calling this.
    static void tickFilter(Report_Check_List* list) {
        list->filterBox()->setChecked(true);
        list->chkBoxFilterClick();
    }
    static QStringList lines(const Report_Check_List* list) {
        QStringList out;
        for (int i = 0; i < list->list()->count(); ++i) out << list->list()->item(i)->text();
        return out;
    }
    ClientFixture f;
    RecordingServices services;
    int previews = 0;
};

// The first three calls each sit on or one step below the two limits of R 5.00 and 60 seconds:
// call 1 misses the cost by a cent, call 2 the duration by a second, call 3 meets both exactly.
// Call 5 meets either limit with ease but lies a second past the range, so it would turn up in the
// OR cases if the date condition were not kept apart from the OR.
TEST_F(ReportScriptsTest, DetailCostAndDurationConditionsAtTheirBounds) {
    call("2026-12-01 00:00:00", "O", "7001", "1", "4.99", 60);
    call("2026-12-02 00:00:00", "O", "7001", "2", "5.00", 59);
    call("2026-12-03 00:00:00", "O", "7001", "3", "5.00", 60);
    call("2026-12-20 23:59:59", "O", "7001", "4", "0.00", 0);
    call("2026-12-21 00:00:00", "O", "7001", "5", "9.00", 900);  // outside the range
    struct Case {
        bool orChosen;
        const char* cost;
        const char* h;
        const char* m;
        const char* s;
        QStringList numbers;
    };
    // Both limits mean "at least". With AND, R 5.00 and 00:01:00 leave call 3 alone; with OR they
    // take call 1 for its 60 seconds, call 2 for its 5.00 and call 3 for both. The currency symbol
    // may be left out, and 60 in the seconds box equals one minute. Zero limits let even the call
    // of no cost and no duration through, under either choice.
    const QList<Case> cases = {
        {false, "R 5.00", "00", "01", "00", {"3"}},
        {false, "5", "00", "00", "60", {"3"}},
        {true, "R 5.00", "00", "01", "00", {"1", "2", "3"}},
        {true, "R 0.00", "00", "00", "00", {"1", "2", "3", "4"}},
        {false, "R 0.00", "00", "00", "00", {"1", "2", "3", "4"}},
        {false, "R 4.995", "xx", "00", "59", {"2", "3"}},  // 5.00 after rounding; "xx" counts 0
        {true, "R 100", "01", "00", "00", {}},
    };
    // One window serves all the cases, so each case has to set the choice and all four boxes;
    // whatever it left out would carry over from the case before.
    TfrmReport_ExtDetail window(f.context);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cost) + (c.orChosen ? " OR " : " AND ") + c.h + ":" + c.m + ":" +
                     c.s);
        Report_Call_Options* o = window.callOptions();
        (c.orChosen ? o->rdoOR : o->rdoAND)->setChecked(true);
        o->edtCallCost->setText(QString::fromLatin1(c.cost));
        o->ovcHours->setText(QString::fromLatin1(c.h));
        o->ovcMinutes->setText(QString::fromLatin1(c.m));
        o->ovcSeconds->setText(QString::fromLatin1(c.s));
        run(window);
        EXPECT_EQ(column(window, QStringLiteral("NumberOut")), c.numbers);
    }
    EXPECT_EQ(window.lastRows().columnNames().first(), QStringLiteral("CallDateTime"))
        << "the dataset's names keep their case";
}

TEST_F(ReportScriptsTest, NumberSearchIsLiteralExceptForTheStar) {
    // Without a star the typed text must be the end of the number: 0821 finds 1230821 and 0821 but
    // not 0821000000. With a star the part before it must be the beginning, and what follows the
    // star is ignored, so 0821*9 finds the same as 0821*. The numbers holding % and _ are there
    // because LIKE treats these as wildcards: unescaped, a lone % would return every number.
    const QStringList numbers = {"0821000000", "1230821", "0821", "12%", "12_", "0821%1", "9999"};
    // Each number gets a later day than the one before it, from 01 to 07, so the report's time
    // order equals the order of this list and the expected lists can be written in it.
    int day = 1;
    for (const QString& n : numbers)
        call(QStringLiteral("2026-12-%1 10:00:00").arg(day++, 2, 10, QLatin1Char('0')), "O", "7001",
             n, "1.00", 10);
    const QList<std::pair<QString, QStringList>> cases = {
        {"0821", {"1230821", "0821"}},
        {" 0821 ", {"1230821", "0821"}},
        {"0821*", {"0821000000", "0821", "0821%1"}},
        {"0821*9", {"0821000000", "0821", "0821%1"}},
        {"*", numbers},
        {"", numbers},
        {"%", {"12%"}},
        {"_", {"12_"}},
        {"%1", {"0821%1"}},
    };
    TfrmReport_ExtDetail window(f.context);
    for (const auto& [typed, want] : cases) {
        SCOPED_TRACE(typed.toStdString());
        window.numberSearch()->setText(typed);
        run(window);
        EXPECT_EQ(column(window, QStringLiteral("NumberOut")), want);
    }
}

TEST_F(ReportScriptsTest, CallTypeBoxesWithNoneTickedMeaningAll) {
    int day = 1;
    // The type is used as the dialled number too, and the days rise with the list, so the expected
    // order is I, IT, O, OT, U.
    for (const char* type : {"I", "IT", "O", "OT", "U"})
        call(QStringLiteral("2026-12-0%1 10:00:00").arg(day++), QString::fromLatin1(type), "7001",
             QString::fromLatin1(type), "0.00", 0);
    TfrmReport_ExtDetail window(f.context);
    Report_Call_Types* t = window.callTypes();
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("CallType")).size(), 5) << "all ticked at first";
    for (QCheckBox* b : {t->chkIn, t->chkInTrf, t->chkOut, t->chkOutTrf, t->chkUn})
        b->setChecked(false);
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("CallType")), (QStringList{"I", "IT", "O", "OT", "U"}))
        << "none ticked: every type";
    // Unanswered only: the footers count no inbound and no outbound calls.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName) VALUES "
                       "('a', '7001', 'Jo', 'Soap')"));
    tickFilter(window.extensions());
    ASSERT_EQ(window.extensions()->list()->count(), 1);
    window.extensions()->list()->item(0)->setCheckState(Qt::Checked);
    // The other four boxes are still unticked from the loop above, so this leaves unanswered calls
    // as the only type chosen.
    t->chkUn->setChecked(true);
    EXPECT_EQ(window.extensions()->Checked_Keys(), QStringList{"7001"})
        << "the call-type boxes leave the list alone";
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("CallType")), QStringList{"U"});
    const QString dump = pages(window);
    // The number=... parts are the values behind the printed texts. With a single U call left, the
    // counts are one 1 and two 0s; looking for the exact count of zeros below shows that neither
    // the inbound nor the outbound footer picked up the unanswered call.
    EXPECT_TRUE(dump.contains(QStringLiteral("R number=0 \"0\"\n")) &&
                dump.contains(QStringLiteral("R number=1 \"1\"\n")))
        << dump.toStdString();
    EXPECT_EQ(dump.count(QStringLiteral("number=0 \"0\"")), 2) << "inbound 0, outbound 0";
    // Ticked boxes add up: O and OT join U. The extension filter ticked earlier still applies, and
    // it leaves these rows in since they all belong to 7001.
    t->chkOut->setChecked(true);
    t->chkOutTrf->setChecked(true);
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("CallType")), (QStringList{"O", "OT", "U"}));
}

TEST_F(ReportScriptsTest, TopRanksWithinEachExtensionAndBreaksTiesByNumber) {
    // Three numbers tie at 7 calls for the two places left after 0800000001. They are taken by
    // number, so 0800000002 and 0800000003 get in and 0800000005 does not. It is inserted before
    // 0800000003 on purpose for the check: an order of arrival would have let it in instead.
    const QList<std::pair<QString, int>> dialled = {{"0800000002", 7},
                                                    {"0800000001", 9},
                                                    {"0800000005", 7},
                                                    {"0800000003", 7},
                                                    {"0800000004", 2}};
    for (const auto& [number, times] : dialled)
        for (int i = 0; i < times; ++i) call("2026-12-05 10:00:00", "O", "7001", number, "1.25", 5);
    call("2026-12-05 11:00:00", "I", "7001", "0211111111", "0", 5);  // incoming: never listed
    call("2026-12-05 11:00:00", "OT", "7002", "0211111111", "2.50", 5);
    call("2026-12-25 11:00:00", "O", "7003", "0211111111", "2.50", 5);  // outside the range

    TfrmReport_ExtSummary window(f.context);
    // The limit applies to each extension by itself: 7001 fills its three places and 7002 starts
    // again at rank 1 with its single call.
    window.rangeBox()->setValue(3);
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("NumberOut")),
              (QStringList{"0800000001", "0800000002", "0800000003", "0211111111"}));
    // Tied numbers get ranks of their own, 2 and 3, not a shared 2; with shared ranks the limit of
    // three would let all the tied numbers through.
    EXPECT_EQ(column(window, QStringLiteral("Rank")), (QStringList{"1", "2", "3", "1"}));
    EXPECT_EQ(column(window, QStringLiteral("Total1")), (QStringList{"9", "7", "7", "1"}));
    // Nine calls at 1.25 make 11.25, so the cost is summed over the group and not taken from one
    // call.
    EXPECT_EQ(column(window, QStringLiteral("CallCost1")).first(), QStringLiteral("11.25"));
    EXPECT_EQ(window.lastRows().columnNames(),
              (QStringList{"Extension", "ExtensionName", "Total1", "CallCost1", "NumberOut",
                           "DestinationName", "Rank"}));
    EXPECT_EQ(f.auditRows().last(),
              QStringLiteral("814|Report: Extension Top Frequently Dialled Generated OK. "
                             "|frmReport_TopExtension.ReportRun(...)"));

    // The second preview proves the run finished: it counts this run and the one before it.
    window.rangeBox()->setValue(0);
    run(window);
    EXPECT_EQ(window.lastRows().rows(), 0);
    EXPECT_EQ(previews, 2) << "N = 0 is an empty report, not a failure";

    // The filter keeps one extension.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO Extensions (ExtensionID, Number, FirstName, LastName) VALUES "
                       "('a', '7001', 'Jo', 'Soap'), ('b', '7002', 'Al', 'Lee')"));
    // The limit has to be raised again, as the 0 set above would hide every row whatever the
    // filter does. Item 1 is extension 7002, and its one number is the only row expected.
    window.rangeBox()->setValue(50);
    tickFilter(window.extensions());
    window.extensions()->list()->item(1)->setCheckState(Qt::Checked);
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("Extension")), QStringList{"7002"});
}

// The list length arrives as text and ends up inside the SQL itself, not as a parameter, so
// anything but a whole number of zero or more has to be refused while the script is built. Spaces
// around it are dropped: " 7 " becomes "<= 7 " in the last statement, once. The space at the end
// of the searched text keeps a longer number such as 70 from matching.
TEST_F(ReportScriptsTest, TopListLengthThatIsNotAWholeNumberFails) {
    EXPECT_THROW(Top_Rank_Script({"a", "b", "Extension", "ExtensionName"}, QStringLiteral("3x"),
                                 QStringLiteral("true"), {}),
                 Report_Build_Error);
    EXPECT_THROW(Top_Rank_Script({"a", "b", "Extension", "ExtensionName"}, QStringLiteral("-1"),
                                 QStringLiteral("true"), {}),
                 Report_Build_Error);
    EXPECT_EQ(Top_Rank_Script({"a", "b", "Extension", "ExtensionName"}, QStringLiteral(" 7 "),
                              QStringLiteral("true"), {})
                  .last()
                  .sql.count(QStringLiteral("<= 7 ")),
              1);
}

// PIN check list and reports by password level: the line texts, the real
// PIN behind a masked line, the masked report.
TEST_F(ReportScriptsTest, PinListsAndReportsByLevel) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO PinNumbers (PinNumberID, Number, FirstName, LastName) VALUES "
        "('p1', '4321', 'Jo', 'Soap'), ('p2', '1234', '', ''), ('p3', '5555', 'Al', 'Lee')"));
    call("2026-12-02 10:00:00", "O", "7001", "0821", "1.00", 10, "PinCode=1234;PinName=Nobody");
    call("2026-12-03 10:00:00", "O", "7001", "0822", "2.00", 10, "PinCode=4321;PinName=Jo Soap");
    call("2026-12-04 10:00:00", "O", "7001", "0823", "3.00", 10);  // no PIN
    // Levels 5 and 9 show codes in clear, 0 and 1 mask them, and 7 gets no lines at all. With no
    // lines nothing can be ticked, so the run at level 7 is unfiltered and returns both calls that
    // have a PIN.
    const QList<std::pair<int, QStringList>> cases = {
        {0, {"**** - ???? ????", "**** - Jo Soap", "**** - Al Lee"}},
        {1, {"**** - ???? ????", "**** - Jo Soap", "**** - Al Lee"}},
        {5, {"1234 - ???? ????", "4321 - Jo Soap", "5555 - Al Lee"}},
        {9, {"1234 - ???? ????", "4321 - Jo Soap", "5555 - Al Lee"}},
        {7, {}},
    };
    for (const auto& [level, want] : cases) {
        SCOPED_TRACE(level);
        // The level is set before the window is made, and each level gets a window of its own, so
        // neither lines nor ticks pass from one level to the next.
        f.holdLevel(level);
        TfrmReport_PinDetail window(f.context);
        tickFilter(window.pinNumbers());
        EXPECT_EQ(lines(window.pinNumbers()), want);
        if (!want.isEmpty()) window.pinNumbers()->list()->item(1)->setCheckState(Qt::Checked);
        run(window);
        const QStringList codes = column(window, QStringLiteral("PinCode"));
        // codesAsShown turns the real codes into what the given level gets to see, so the same
        // expectation fits clear and masked levels. The call without a PIN is missing at each
        // level, also in the unfiltered run.
        const QStringList expected = f.database.codesAsShown(
            "pin", want.isEmpty() ? QStringList{"1234", "4321"} : QStringList{"4321"}, level);
        EXPECT_EQ(codes, expected)
            << "a masked line filters on the real PIN; no line, no filter; no empty PIN";
        const QString dump = pages(window);
        // Level 7 has no lines but still prints a report, and that one is masked. The pages must
        // show either the real PIN or the mask, never both, which is why the two checks below are
        // opposites.
        const bool clear = level == 5 || level == 9;
        EXPECT_EQ(dump.contains(QStringLiteral("\"4321\"")), clear) << dump.toStdString();
        EXPECT_EQ(dump.contains(QStringLiteral("\"*****\"")), !clear);
    }
    // The overview leaves out calls without a PIN; the Top report keeps them
    // as one empty group.
    f.holdLevel(1);
    TfrmReport_PinOverview overview(f.context);
    run(overview);
    EXPECT_EQ(column(overview, QStringLiteral("PinCode")),
              f.database.codesAsShown("pin", {"1234", "4321"}, 1));
    EXPECT_FALSE(pages(overview).contains(QStringLiteral("\"1234\"")));
    TfrmReport_TopPin top(f.context);
    run(top);
    // The call of 2026-12-04 has no PIN and appears here as the empty code in front of the others;
    // the overview above, over the same calls, has two rows only.
    EXPECT_EQ(column(top, QStringLiteral("PinCode")),
              f.database.codesAsShown("pin", {"", "1234", "4321"}, 1));
    EXPECT_EQ(f.auditRows().last(),
              QStringLiteral("827|Report: Top Pin Frequently Dialled Generated OK. "
                             "|frmReport_TopReport.ReportRun(...)"));
}

TEST_F(ReportScriptsTest, AccountCodesFilteredByKeptCodeAndMasked) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName) VALUES "
        "('a1', '100', 'Sales', 'Team'), ('a2', '200', 'Legal', ''), ('a3', '300', 'Ops', '')"));
    // The costs double from call to call, so each set of calls has a sum of its own. A total of
    // 7.00 can only be 1 + 2 + 4, which shows that exactly the call without a code was left out.
    call("2026-12-02 10:00:00", "O", "7001", "1", "1.00", 10, "AccountCode=100;AccountName=Sales");
    call("2026-12-03 10:00:00", "O", "7001", "2", "2.00", 10, "AccountCode=200;AccountName=Legal");
    call("2026-12-04 10:00:00", "O", "7001", "3", "4.00", 10, "AccountCode=300;AccountName=Ops");
    call("2026-12-05 10:00:00", "O", "7001", "4", "8.00", 10);  // no code
    f.holdLevel(0);
    TfrmReport_AccDetail window(f.context);
    tickFilter(window.accountCodes());
    EXPECT_EQ(lines(window.accountCodes()).first(), QStringLiteral("**** - Sales Team"));
    // The first and third lines are ticked with 200 between them left alone. The lines show masks
    // only, so finding 100 and 300 means the filter used the codes kept behind them.
    window.accountCodes()->list()->item(0)->setCheckState(Qt::Checked);
    window.accountCodes()->list()->item(2)->setCheckState(Qt::Checked);
    run(window);
    EXPECT_EQ(column(window, QStringLiteral("AccountCode")),
              f.database.codesAsShown("account", {"100", "300"}, 0));
    EXPECT_FALSE(pages(window).contains(QStringLiteral("\"100\"")));

    f.holdLevel(5);
    TfrmReport_AccOverview overview(f.context);
    run(overview);
    EXPECT_EQ(column(overview, QStringLiteral("AccountCode")), (QStringList{"100", "200", "300"}));
    EXPECT_TRUE(pages(overview).contains(QStringLiteral("\"200\"")));
    EXPECT_TRUE(pages(overview).contains(QStringLiteral("\"R7.00\""))) << "8.00 has no code";
}

TEST_F(ReportScriptsTest, DepartmentsWithoutAndWithCalls) {
    f.database.admin().exec(QStringLiteral(
        "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, "
        "Division_Name) VALUES ('d1', '10', 'Finance', 'North'), ('d2', '20', '', 'North'), "
        "('d3', '30', 'Idle', 'South')"));
    // Finance gets an outbound, an inbound and an unanswered call, two of them at the same time on
    // different extensions. That gives the later order checks a tie to break, and extension 7001 a
    // count of two.
    call("2026-12-02 10:00:00", "O", "7001", "1", "1.00", 10,
         "DepartmentID=d1;Department_Number=10;Department_Name=Finance");
    call("2026-12-02 09:00:00", "I", "7002", "2", "0.00", 20,
         "DepartmentID=d1;Department_Number=10;Department_Name=Finance");
    call("2026-12-02 09:00:00", "U", "7001", "3", "0.00", 0,
         "DepartmentID=d1;Department_Number=10;Department_Name=Finance");
    call("2026-12-03 10:00:00", "O", "7003", "4", "2.00", 10,
         "DepartmentID=d2;Department_Number=20");
    call("2026-12-04 10:00:00", "O", "7009", "5", "4.00", 10);  // no department

    TfrmReport_DepSummary summary(f.context);
    run(summary);
    // The order is by department name, then by ID. The call without a department and d2 both have
    // an empty name and so come before Finance, with the empty ID first of the two.
    EXPECT_EQ(column(summary, QStringLiteral("DepartmentID")), (QStringList{"", "d2", "d1"}));
    EXPECT_EQ(summary.lastRows().text(2, QStringLiteral("COUNT(CallType)")), QStringLiteral("3"));
    const QString s = pages(summary);
    EXPECT_EQ(s.count(QStringLiteral("No Department Assigned")), 2)
        << "no department and an unnamed one";
    EXPECT_FALSE(s.contains(QStringLiteral("Idle"))) << "a department without calls is absent";

    TfrmReport_DepDetailed detailed(f.context);
    tickFilter(detailed.departments());
    EXPECT_EQ(
        lines(detailed.departments()),
        (QStringList{"[North] - 10 - Finance", "[North] - 20 - ????", "[South] - 30 - Idle"}));
    // The filter box is ticked but no line is, and that filters nothing: all five calls come back,
    // also the one without a department, which has no line to tick.
    run(detailed);
    EXPECT_EQ(column(detailed, QStringLiteral("NumberOut")), (QStringList{"5", "3", "2", "1", "4"}))
        << "by department, then time, then extension";
    EXPECT_TRUE(pages(detailed).contains(QStringLiteral("\"None...\"")));
    // Of the two departments ticked, d2 has one call and d3 none, so only call 4 remains and the
    // idle department adds no row.
    detailed.departments()->list()->item(1)->setCheckState(Qt::Checked);
    detailed.departments()->list()->item(2)->setCheckState(Qt::Checked);
    run(detailed);
    EXPECT_EQ(column(detailed, QStringLiteral("NumberOut")), QStringList{"4"});

    TfrmReport_DepOverview overview(f.context);
    run(overview);
    // The rows follow the departments, with the unnamed ones first, and only then the extensions,
    // which is why 7009 and 7003 stand before 7001. Row 2 is Finance's 7001, with its outbound and
    // its unanswered call.
    EXPECT_EQ(column(overview, QStringLiteral("Extension")),
              (QStringList{"7009", "7003", "7001", "7002"}));
    EXPECT_EQ(overview.lastRows().text(2, QStringLiteral("COUNT(Extension)")), QStringLiteral("2"));
    EXPECT_FALSE(pages(overview).contains(QStringLiteral("Idle")));
}

TEST_F(ReportScriptsTest, FailingDetailWritesBothEntriesAndStaysUsable) {
    call("2026-12-02 10:00:00", "O", "7001", "1", "1.00", 10);
    TfrmReport_ExtDetail window(f.context);
    // An empty From is what makes this run fail. The helper run() would put a full range back, so
    // the button is clicked directly here.
    window.dateRange()->setRange({QString(), To});
    window.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    EXPECT_EQ(previews, 0);
    // One failed run leaves an audit entry and a row in Exceptions, each worded in its own way,
    // and opens neither a preview nor a message box.
    EXPECT_EQ(f.auditRows(),
              QStringList{QStringLiteral("803|Report: Extension Detail report Generated Failed. "
                                         "|frmReport_ExtDetail.ReportRun(...)")});
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmReport_ExtDetail"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("803: Report Detail Extension Failed."));
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    // The same window is used again with a good range: the failure must not block the next run,
    // which previews once and logs the success entry 802.
    run(window);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(f.auditRows().last().startsWith(QStringLiteral("802|")));
}

// What each window keeps, item by item, and the To text of today on show.
TEST_F(ReportScriptsTest, KeptSettingsItemByItem) {
    {
        // The inner block destroys these windows before the second set is made, so what the second
        // set shows can only come from the kept settings.
        TfrmReport_TopPin top(f.context);
        top.dateRange()->setRange(
            {QStringLiteral("2026-02-01 08:00"), QStringLiteral("2026-02-28 17:00")});
        top.rangeBox()->setValue(7);
        top.pageBreakBox()->setChecked(true);
        TfrmReport_ExtSummary ext(f.context);
        ext.dateRange()->setRange(
            {QStringLiteral("2026-02-01 08:00"), QStringLiteral("2026-02-28 17:00")});
        ext.rangeBox()->setValue(7);
        TfrmReport_PinDetail detail(f.context);
        detail.pageBreakBox()->setChecked(true);
        detail.dateRange()->setRange(
            {QStringLiteral("2026-03-01 08:00"), QStringLiteral("2026-03-02 17:00")});
    }
    TfrmReport_TopPin top(f.context);
    EXPECT_EQ(top.rangeBox()->value(), 7);
    EXPECT_FALSE(top.pageBreakBox()->isChecked()) << "the Top window keeps no page-break box";
    EXPECT_EQ(top.dateRange()->range().From, QStringLiteral("2026-02-01 08:00"));
    top.show();
    EXPECT_EQ(top.dateRange()->range().To, QStringLiteral("2026-02-28 17:00"))
        << "it sets no To text on show";
    TfrmReport_ExtSummary ext(f.context);
    // 50 is the value a new window starts with; the 7 set above is gone.
    EXPECT_EQ(ext.rangeBox()->value(), 50) << "the extension Top keeps nothing";
    TfrmReport_PinDetail detail(f.context);
    EXPECT_TRUE(detail.pageBreakBox()->isChecked());
    EXPECT_EQ(detail.dateRange()->range().To, QStringLiteral("2026-03-02 17:00"));
    // The ticked box reaches the template as the text "1". VATValue is no variable of this report,
    // and asking for it gives an invalid QVariant.
    EXPECT_EQ(detail.Report_Variable(QStringLiteral("page_split")), QVariant(QStringLiteral("1")));
    EXPECT_FALSE(detail.Report_Variable(QStringLiteral("VATValue")).isValid());
}

// A window that picks its template, audit entries and variables per run.
class Per_Run_Window : public TReport_Window {
public:
    // The numbers 1 and 2 are the audit IDs of a good and a failed run, each followed by its text
    // and source; a good run is logged as "1|one|src".
    explicit Per_Run_Window(AppContext& c)
        : TReport_Window(c, Report_Info("frmPerRun", "Per Run", "Report_ExtTopFD.fr3",
                                        "DateTimeRange", 1, "one", "src", 2, "one failed", "src")) {
    }
    bool second = false;

protected:
    // This works on a copy of info(), so the changes for a second run never reach the window's own
    // settings. The failure entry is left as it was.
    Report_Window_Info Run_Info() const override {
        Report_Window_Info i = info();
        if (second) {
            i.templateFile = QStringLiteral("Report_PinTopFD.fr3");
            i.variables << QStringLiteral("level");
            i.okItemID = 3;
            i.okItemName = QStringLiteral("two");
        }
        return i;
    }
    // The script is one constant row that needs neither calls nor the date range, so the two runs
    // can differ only in what Run_Info() returns.
    QList<Report_Statement> Build_Script() override {
        return {{QStringLiteral("SELECT '1'::text AS \"PinCode\", 1 AS \"Rank\""), {}}};
    }
};

TEST_F(ReportScriptsTest, TemplateAuditAndVariablesChosenPerRun) {
    f.holdLevel(9);
    Per_Run_Window window(f.context);
    run(window);
    // The level is held from the start, but the first run's info does not list it as a variable,
    // so it is not available. The second run adds it as "level" and it is found as "Level":
    // variable names ignore case.
    EXPECT_FALSE(window.Report_Variable(QStringLiteral("Level")).isValid());
    EXPECT_TRUE(pages(window).contains(QStringLiteral("Extension Frequently Dialled")));
    window.second = true;
    run(window);
    EXPECT_EQ(window.Report_Variable(QStringLiteral("Level")), QVariant(QStringLiteral("9")));
    EXPECT_TRUE(pages(window).contains(QStringLiteral("PinCode Frequently Dialled")));
    // Each run logs the entry chosen for that run, so the window must not settle on one when it is
    // made.
    EXPECT_EQ(f.auditRows(), (QStringList{"1|one|src", "3|two|src"}));
}

}  // namespace
