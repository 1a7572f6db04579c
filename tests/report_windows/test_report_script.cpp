// A report's script as one statement: the transformation itself over a
// table of scripts, then every report window over the demo data, its rows
// through the single statement on a read-only session against the rows of
// the stored work-table run.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Call_Options.h"
#include "remote_client/report_windows/Report_Call_Types.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_Script.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "remote_client/startup/Work_Tables.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// Lets the table below write a script as nested braces, one inner pair for each statement in
// running order. Each statement carries its own parameters, numbered from $1 again, which is the
// form Single_Statement has to merge.
QList<Report_Statement> Script(std::initializer_list<std::pair<const char*, db::Params>> list) {
    QList<Report_Statement> out;
    for (const auto& [sql, params] : list) out << Report_Statement{QString::fromUtf8(sql), params};
    return out;
}

// Exact comparison, statement by statement: a change in order, spacing or a parameter counts as a
// difference. The size check comes first so that b[i] stays in range.
bool Same(const QList<Report_Statement>& a, const QList<Report_Statement>& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].sql != b[i].sql || a[i].params != b[i].params) return false;
    return true;
}

// Works on text alone, with no database. A case either gives the merged statement and its merged
// parameters, or leaves sql empty to say that the script cannot become one statement and has to
// come back untouched.
TEST(SingleStatement, WorkTablesBecomeCommonTableExpressions) {
    struct Case {
        const char* what;
        QList<Report_Statement> script;
        QString sql;  // empty: the script comes back as written
        // The parameters of all statements joined in script order; not looked at when sql is
        // empty.
        db::Params params;
    };
    // In the first case the first table keeps $1 and $2 (values 1, 2), the second table's $1
    // becomes $3, and both uses of $1 in the last SELECT become $4. DROP, CREATE INDEX and ANALYZE
    // leave no trace, and closing semicolons go. In the second case the last statement's $1
    // becomes $2, because one parameter stands before it, while the '$2' inside the literal stays.
    // From the insert case on, every script is one that must be refused.
    const QList<Case> cases = {
        {"parameters renumbered after the statements before",
         Script(
             {{"DROP TABLE IF EXISTS {WORK:a}, {WORK:b}", {}},
              {"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t WHERE y BETWEEN $1 AND $2", {1, 2}},
              {"CREATE INDEX ON {WORK:a} (x)", {}},
              {"CREATE TEMPORARY TABLE {WORK:b} AS SELECT x FROM {WORK:a} WHERE x > $1;", {3}},
              {"ANALYZE {WORK:b}", {}},
              {"SELECT x, $1::int AS k, $1 || 'x' FROM {WORK:b} ORDER BY x;", {4}}}),
         "WITH \"a\" AS (\nSELECT x FROM t WHERE y BETWEEN $1 AND $2\n),\n"
         "\"b\" AS (\nSELECT x FROM \"a\" WHERE x > $3\n)\n"
         "SELECT x, $4::int AS k, $4 || 'x' FROM \"b\" ORDER BY x",
         {1, 2, 3, 4}},
        {"$n in literals, quoted names, comments and words left alone",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT '$1' AS \"$1\", E'\\'$1' AS e, "
                  "$q$ $1 $q$ AS d, x$1 FROM t -- $1\nWHERE y = $1 /* $1 /* $2 */ $1 */ OR y = $1",
                  {"v"}},
                 {"SELECT * FROM {WORK:a} WHERE '$2' <> $1", {"w"}}}),
         "WITH \"a\" AS (\nSELECT '$1' AS \"$1\", E'\\'$1' AS e, $q$ $1 $q$ AS d, x$1 FROM t -- "
         "$1\nWHERE y = $1 /* $1 /* $2 */ $1 */ OR y = $1\n)\nSELECT * FROM \"a\" WHERE '$2' <> $2",
         {"v", "w"}},
        {"a final statement with a WITH of its own",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT $1::int AS x", {7}},
                 {"WITH c AS (SELECT x FROM {WORK:a}) SELECT x + $1 FROM c", {1}}}),
         "WITH \"a\" AS (\nSELECT $1::int AS x\n),\nc AS (SELECT x FROM \"a\") SELECT x + $2 FROM "
         "c",
         {7, 1}},
        {"an insert into a work table",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t", {}},
                 {"INSERT INTO {WORK:a} SELECT 1", {}},
                 {"SELECT x FROM {WORK:a}", {}}}),
         {},
         {}},
        {"an update of a work table",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t", {}},
                 {"UPDATE {WORK:a} SET x = 1", {}},
                 {"SELECT x FROM {WORK:a}", {}}}),
         {},
         {}},
        {"a work table made by an earlier run",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t", {}},
                 {"SELECT x FROM {WORK:a} JOIN {WORK:old} USING (x)", {}}}),
         {},
         {}},
        {"a work table made twice",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT 1 AS x", {}},
                 {"DROP TABLE IF EXISTS {WORK:a}", {}},
                 {"CREATE TEMP TABLE {WORK:a} AS SELECT 2 AS x", {}},
                 {"SELECT x FROM {WORK:a}", {}}}),
         {},
         {}},
        {"an empty copy",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t WITH NO DATA", {}},
                 {"SELECT x FROM {WORK:a}", {}}}),
         {},
         {}},
        {"a select into",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t", {}},
                 {"SELECT x INTO TEMP b FROM {WORK:a}", {}}}),
         {},
         {}},
        {"a parameter the statement does not have",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT x FROM t WHERE x = $2", {1}},
                 {"SELECT x FROM {WORK:a} WHERE x = $1", {2}}}),
         {},
         {}},
        {"a literal that never ends",
         Script({{"CREATE TEMP TABLE {WORK:a} AS SELECT 'x", {}}, {"SELECT x FROM {WORK:a}", {}}}),
         {},
         {}},
        {"a script ending in a table",
         Script({{"DROP TABLE IF EXISTS {WORK:a}", {}},
                 {"CREATE TEMP TABLE {WORK:a} AS SELECT 1", {}}}),
         {},
         {}},
    };
    for (const Case& c : cases) {
        // All cases share the same assertions, so the trace is what tells which one failed.
        SCOPED_TRACE(c.what);
        const QList<Report_Statement> out = Single_Statement(c.script);
        // A refused script keeps its markers, so Uses_Work_Tables stays true for it; that is how a
        // caller can tell the two outcomes apart.
        if (c.sql.isEmpty()) {
            EXPECT_TRUE(Same(out, c.script));
            EXPECT_TRUE(Uses_Work_Tables(out));
            continue;
        }
        // Has to be an ASSERT, as out[0] is read next. It ends the whole test, so the cases after
        // a failing one do not run.
        ASSERT_EQ(out.size(), 1);
        // Compared as std::string, which GoogleTest prints as readable text when the two differ.
        EXPECT_EQ(out[0].sql.toStdString(), c.sql.toStdString());
        EXPECT_EQ(out[0].params, c.params);
        EXPECT_FALSE(Uses_Work_Tables(out));
    }
}

// A window with its script in reach.
template <class Window>
struct Open : Window {
    using Window::Build_Script;
    using Window::Window;
};

// Hides the window's class behind two functions, so that windows of different classes can be the
// parameters of a single test. Both functions must come from the same Case call, since script
// casts to the class that open made.
struct Report_Case {
    const char* name;
    std::function<std::unique_ptr<TReport_Window>(AppContext&)> open;
    std::function<QList<Report_Statement>(TReport_Window&)> script;
};

// Builds the table entry for one window class. The optional choose function sets the window's
// controls right after construction, before the test sets the date range and asks for the script.
template <class Window>
Report_Case Case(const char* name, std::function<void(Window&)> choose = {}) {
    return {name,
            [choose](AppContext& context) -> std::unique_ptr<TReport_Window> {
                // Made as Open<Window>, not as Window, because the static_cast in the script
                // function relies on exactly that type.
                auto w = std::make_unique<Open<Window>>(context);
                // An empty std::function tests false; calling it would throw, so a case without
                // choices skips the call.
                if (choose) choose(*w);
                return w;
            },
            [](TReport_Window& w) { return static_cast<Open<Window>&>(w).Build_Script(); }};
}

// Ticks every `step`-th line of a check list, from its first.
void Tick(Report_Check_List* list, int step) {
    // The list is filled only while its box is ticked. setChecked does not emit clicked, so the
    // handler is called by hand, and in this order.
    list->filterBox()->setChecked(true);
    list->chkBoxFilterClick();
    // With an empty list nothing would be ticked and the case would quietly test the unfiltered
    // report. The ASSERT leaves only this function; the failure is recorded, but the calling test
    // goes on.
    ASSERT_GT(list->list()->count(), 0);
    for (int i = 0; i < list->list()->count(); i += step)
        list->list()->item(i)->setCheckState(Qt::Checked);
}

// One database for the whole suite, made in SetUpTestSuite and dropped in TearDownTestSuite
// instead of being left to static destruction. Services is a static of its own because the context
// holds its address; it outlives Demo.
std::unique_ptr<ClientFixture> Demo;
RecordingServices Services;

// The cases share the database, the context and its session, so whatever one case leaves behind is
// seen by the next. The test therefore checks that no work table remains.
class ReportScriptDemo : public ::testing::TestWithParam<Report_Case> {
public:
    static void SetUpTestSuite() {
        Demo = std::make_unique<ClientFixture>();
        ClientFixture& f = *Demo;
        f.database.loadDemoData(20000);
        f.connect();
        f.installReports();
        f.context.services = &Services;
        // The same symbol as in the "R 5.00" typed by the cost-or-duration case.
        f.context.values.Currency_Symbol = QStringLiteral("R");
        f.holdLevel(9);
        // Answers at once, so a dialog cannot hold up the run waiting for a user.
        f.context.Show_Modal = [](QDialog&) { return 0; };
    }
    static void TearDownTestSuite() { Demo.reset(); }
};

// Counts the relations in this session's own temporary schema, indexes included. Before the
// session has made a temporary table, pg_my_temp_schema() is 0, which matches no row, so the count
// is 0.
int Work_Tables_Kept(db::Session& session) {
    return session
        .exec(QStringLiteral(
            "SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema()"))
        .toInt(0, 0);
}

// Gets the same report three ways and wants equal rows: the script run statement by statement with
// real work tables, the merged statement on a second session, and the window's own Run button.
TEST_P(ReportScriptDemo, SameRowsAsTheStoredWorkTablesOnAReadOnlySession) {
    ClientFixture& f = *Demo;
    const Report_Case& c = GetParam();
    std::unique_ptr<TReport_Window> window = c.open(f.context);
    // Set before the run, as lastRows() is read after the click at the end.
    window->setKeepRows(true);
    // The demo's thirteen months up to today.
    const QDate today = QDate::currentDate();
    // The last day runs to 23:59, so calls made today are inside the range. Where the day does not
    // exist in the earlier month, addMonths takes that month's last day.
    window->dateRange()->setRange(
        {today.addMonths(-13).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00"),
         today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59")});
    // Built once, after the controls and the range are set, so that both runs below start from the
    // same text and parameters.
    const QList<Report_Statement> script = c.script(*window);

    db::Session& session = f.context.session();
    // Overwritten by each statement; after the loop it holds the result of the last one, the
    // report's SELECT.
    db::Result stored;
    for (const Report_Statement& s : script) {
        QString sql = s.sql;
        static const QRegularExpression marker(QStringLiteral("\\{WORK:([A-Za-z0-9_]+)\\}"));
        QRegularExpressionMatch m;
        // Matches afresh after each replacement, because the new name has another length and older
        // offsets would no longer fit. For {WORK:a} the captured part is just "a".
        while ((m = marker.match(sql)).hasMatch())
            sql.replace(m.capturedStart(), m.capturedLength(),
                        Work_Table_Name(f.context, m.captured(1)));
        // All on one session and in order: a temporary table is visible only to the session that
        // made it.
        stored = session.exec(sql, s.params);
    }
    const QStringList want = Result_Rows(stored);
    // Two empty results would also be equal and prove nothing.
    EXPECT_GT(want.size(), 1) << "the case shows some rows";
    // Removes the tables of the stored run, so that the zero count at the end speaks for the
    // window's run alone.
    Report_CleanUp(f.context);
    ASSERT_EQ(Work_Tables_Kept(session), 0);

    // Takes the script with its markers still in place; the loop above replaced them only in its
    // copies.
    const QList<Report_Statement> single = Single_Statement(script);
    ASSERT_EQ(single.size(), 1);
    EXPECT_FALSE(Uses_Work_Tables(single));
    // A session of its own, so the read-only setting does not touch the shared one.
    std::unique_ptr<db::Session> readOnly = std::make_unique<db::Session>();
    readOnly->open(f.database.workstationOptions());
    // What the server shows depends on the level, for instance masked PINs, so both sessions must
    // hold the same one for the rows to match.
    f.database.holdLevel(*readOnly, f.context.values.Password_Level);
    // Applies to the transactions begun after it. PostgreSQL refuses CREATE TABLE in a read-only
    // transaction, temporary tables included, so a leftover work table would make the report fail
    // here.
    readOnly->exec(QStringLiteral("SET default_transaction_read_only = on"));
    EXPECT_EQ(Result_Rows(readOnly->exec(single[0].sql, single[0].params)), want);

    // click() runs the connected slot before it returns, so the rows can be read on the next line.
    window->findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    EXPECT_EQ(Result_Rows(window->lastRows()), want) << "the window's own run";
    EXPECT_EQ(Work_Tables_Kept(session), 0) << "the run made no table";
}

// Only function objects are built here, at program start; windows are opened in the test body,
// when Demo exists.
const Report_Case Report_Cases[] = {
    Case<TfrmReport_ExtOverview>("ExtOverview"),
    Case<TfrmReport_ExtDetail>("ExtDetail_ListNumberTypes",
                               [](TfrmReport_ExtDetail& w) {
                                   Tick(w.extensions(), 3);
                                   w.numberSearch()->setText(QStringLiteral("0*"));
                                   w.callTypes()->chkIn->setChecked(false);
                                   w.callTypes()->chkUn->setChecked(false);
                               }),
    Case<TfrmReport_ExtDetail>("ExtDetail_CostOrDuration",
                               [](TfrmReport_ExtDetail& w) {
                                   // Both cost and duration are filled in, since the OR choice
                                   // matters only with two conditions to join.
                                   w.callOptions()->rdoOR->setChecked(true);
                                   w.callOptions()->edtCallCost->setText(QStringLiteral("R 5.00"));
                                   w.callOptions()->ovcMinutes->setText(QStringLiteral("05"));
                               }),
    Case<TfrmReport_ExtSummary>("ExtTop",
                                [](TfrmReport_ExtSummary& w) {
                                    Tick(w.extensions(), 2);
                                    w.rangeBox()->setValue(5);
                                }),
    Case<TfrmReport_DepSummary>("DepSummary"),
    Case<TfrmReport_DepDetailed>("DepDetailed",
                                 [](TfrmReport_DepDetailed& w) { Tick(w.departments(), 2); }),
    Case<TfrmReport_DepOverview>("DepOverview"),
    Case<TfrmReport_PinOverview>("PinOverview"),
    Case<TfrmReport_PinDetail>("PinDetail",
                               [](TfrmReport_PinDetail& w) { Tick(w.pinNumbers(), 2); }),
    Case<TfrmReport_TopPin>("PinTop",
                            [](TfrmReport_TopPin& w) {
                                Tick(w.pinNumbers(), 2);
                                w.rangeBox()->setValue(3);
                            }),
    Case<TfrmReport_AccOverview>("AccOverview"),
    Case<TfrmReport_AccDetail>("AccDetail",
                               [](TfrmReport_AccDetail& w) { Tick(w.accountCodes(), 2); }),
    Case<TfrmReport_TrunkUsage>("TrunkUsage"),
    Case<TfrmReport_TrunkDetail>("TrunkDetail",
                                 [](TfrmReport_TrunkDetail& w) { Tick(w.trunkLines(), 2); }),
    Case<TfrmReport_BusyHour>("BusyHour", [](TfrmReport_BusyHour& w) { Tick(w.trunkLines(), 2); }),
    Case<TfrmReport_TopReport>("CompanyLongest",
                               [](TfrmReport_TopReport& w) {
                                   // The five Company cases open the same window with the same
                                   // range value and differ only in the type button, 1 to 5.
                                   w.typeButton(1)->setChecked(true);
                                   w.rangeBox()->setValue(10);
                               }),
    Case<TfrmReport_TopReport>("CompanyExpensive",
                               [](TfrmReport_TopReport& w) {
                                   w.typeButton(2)->setChecked(true);
                                   w.rangeBox()->setValue(10);
                               }),
    Case<TfrmReport_TopReport>("CompanyFrequentNumbers",
                               [](TfrmReport_TopReport& w) {
                                   w.typeButton(3)->setChecked(true);
                                   w.rangeBox()->setValue(10);
                               }),
    Case<TfrmReport_TopReport>("CompanyActiveExtensions",
                               [](TfrmReport_TopReport& w) {
                                   w.typeButton(4)->setChecked(true);
                                   w.rangeBox()->setValue(10);
                               }),
    Case<TfrmReport_TopReport>("CompanyActivePins",
                               [](TfrmReport_TopReport& w) {
                                   w.typeButton(5)->setChecked(true);
                                   w.rangeBox()->setValue(10);
                               }),
    Case<TfrmReport_CallDirectory>("CallDirectory",
                                   [](TfrmReport_CallDirectory& w) {
                                       w.chkBoxFilterClick();  // every entry
                                       QListWidget* list = w.destinations();
                                       ASSERT_GT(list->count(), 0);
                                       for (int i = 0; i < list->count(); i += 2)
                                           list->item(i)->setCheckState(Qt::Checked);
                                   }),
    Case<TfrmReport_CallDirectory>(
        "CallDirectory_NumberSearch",
        [](TfrmReport_CallDirectory& w) { w.numberSearch()->setText(QStringLiteral("1")); }),
};

// The case name becomes the end of the test name, so GoogleTest needs each one to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryReport, ReportScriptDemo, ::testing::ValuesIn(Report_Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
