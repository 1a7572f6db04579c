// The reports as data, without a window: every definition's statements for
// a plain value of choices, run on the demo data, give the rows of its
// window with the same choices made through its controls; the window reads
// its controls into that very value. The one list of reports names each
// report once, with a window of its own texts.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <functional>
#include <memory>

#include "remote_client/report_definitions/Report_Definitions.h"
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
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "remote_client/report_windows/Report_Windows.h"
#include "remote_client/startup/Work_Tables.h"
#include "tests/support/client_fixture.h"
#include "tests/support/recording_services.h"

using testing_support::ClientFixture;
using testing_support::RecordingServices;

namespace {

// The three sets gather the keys of each definition as the loop walks the list, so a repeat is
// reported at the definition that brings it in. The second half then walks the registry and holds
// a real window against each definition.
TEST(ReportDefinitions, OneListNamesEveryReportOnceWithAWindowOfItsTexts) {
    QSet<QString> classes, names, objects;
    for (const Report_Definition& d : Report_Definitions()) {
        SCOPED_TRACE(d.windowClass.toStdString());
        // Looked up before the insertion below: a set drops duplicates silently, so asking
        // afterwards would find every name already there.
        EXPECT_FALSE(classes.contains(d.windowClass));
        EXPECT_FALSE(names.contains(d.runnerName));
        classes << d.windowClass;
        names << d.runnerName;
        // Not checked one by one like the two names above; a repeated object name shows only as a
        // set smaller than 16 after the loop.
        objects << d.info.objectName;
        EXPECT_TRUE(d.script) << "a report without statements";
        // Compares addresses, not contents: the lookup must ignore case and return the very
        // element of the list, not a copy of it.
        EXPECT_EQ(Find_Report_Definition(d.runnerName.toUpper()), &d);
        EXPECT_EQ(Find_Report_Definition(d.windowClass), &d);
    }
    EXPECT_EQ(classes.size(), 16);
    EXPECT_EQ(objects.size(), 16) << "each window its own name";
    EXPECT_EQ(Find_Report_Definition(QStringLiteral("TfrmReport_Most")), nullptr);

    // Fatal, because the loop below checks only the entries it finds; equal lengths rule out a
    // definition that has no window.
    ASSERT_EQ(Report_Registry().size(), Report_Definitions().size());
    ClientFixture f;
    for (const Report_Window_Entry& e : Report_Registry()) {
        SCOPED_TRACE(e.definition->windowClass.toStdString());
        EXPECT_EQ(Find_Report_Entry(e.definition->runnerName), &e);
        // Made without a Qt parent, so the unique_ptr is the sole owner and the window is gone
        // before the next entry's is made.
        std::unique_ptr<TReport_Window> w(e.make(f.context, nullptr));
        EXPECT_EQ(w->definition(), e.definition);
        EXPECT_EQ(w->objectName(), e.definition->info.objectName);
        // Both sides are yes or no, so the check works both ways: a box the definition does not
        // announce must be missing, not merely hidden.
        EXPECT_EQ(w->pageBreakBox() != nullptr, e.definition->info.pageBreakBox);
        EXPECT_EQ(w->rangeBox() != nullptr, e.definition->info.rangeBox);
        // A definition without a list skips the block. Within it a list without a caption is
        // checked by its object name alone, as only a captioned one must sit in a
        // Report_Check_List.
        if (const auto& list = e.definition->controls.list) {
            auto* shown = w->findChild<QListWidget*>(list->name);
            // Fatal, since the next step asks this widget for its parent.
            ASSERT_NE(shown, nullptr) << "the window shows the definition's list";
            if (!list->caption.isEmpty()) {
                auto* checkList = qobject_cast<Report_Check_List*>(shown->parentWidget());
                ASSERT_NE(checkList, nullptr);
                EXPECT_EQ(checkList->filterBox()->text(), list->caption);
            }
        }
        // The edits are found by object name, so renaming one in a window fails here although the
        // window still works.
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtNumber")) != nullptr,
                  e.definition->controls.numberSearch);
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("edtCallCost")) != nullptr,
                  e.definition->controls.callOptions);
    }
}

TEST(ReportDefinitions, ThePrintedListsReadTheirRowsForTheirShippedTemplates) {
    ClientFixture f;
    f.connect();
    // Paired by position with Printed_Lists(): entry 0 must give the four columns, entry 1 the
    // three. Reordering either side breaks the pairing.
    const QStringList columns[] = {
        {"Account Code Name", "code", "address", "unknown_acccode"},
        {"destinationname", "phonenumber", "categorydesc"},
    };
    // Must hold before the loop, which indexes both lists with the same fixed bound of 2.
    ASSERT_EQ(Printed_Lists().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Report_Definition& d = Printed_Lists()[i];
        SCOPED_TRACE(d.runnerName.toStdString());
        EXPECT_TRUE(
            QFileInfo::exists(QStringLiteral(KALVO_SOURCE_DIR "/reports/") + d.info.templateFile));
        // Built from default choices: a printed list has no window whose controls could supply
        // others.
        const QList<Report_Statement> script = d.script({});
        ASSERT_EQ(script.size(), 1);
        const db::Result rows = f.context.session().exec(script[0].sql, script[0].params);
        QStringList names;
        for (int c = 0; c < rows.columns(); ++c) names << rows.columnName(c);
        // Compares order and spelling as well as the names themselves. The number of rows plays no
        // part, so empty tables do no harm here.
        EXPECT_EQ(names, columns[i]);
    }
}

TEST(ReportDefinitions, AListLengthThatIsNoWholeNumberFailsTheBuild) {
    struct Case {
        const char* report;
        const char* top;
        bool fails;
    };
    // A sign is refused even before digits, and so is an empty text, while blanks around the
    // number and a plain 0 are accepted.
    const Case cases[] = {
        {"extension-top", "x", true}, {"pin-top", "+5", true},       {"company-top", "-1", true},
        {"company-top", "", true},    {"company-top", " 7 ", false}, {"pin-top", "0", false},
    };
    for (const Case& c : cases) {
        // The quotes make the empty text and the blanks of " 7 " visible in a failure message.
        SCOPED_TRACE(std::string(c.report) + " top \"" + c.top + '"');
        Report_Choices choices;
        // The same valid range in every case, so that the list length alone decides the outcome.
        // The script is only built, never run, and the test needs no database.
        choices.range = {QStringLiteral("2026-01-01 00:00"), QStringLiteral("2026-01-31 23:59")};
        choices.top = QString::fromLatin1(c.top);
        const Report_Definition* d = Find_Report_Definition(QString::fromLatin1(c.report));
        ASSERT_NE(d, nullptr);
        if (c.fails)
            EXPECT_THROW(d->script(choices), Report_Build_Error);
        else
            EXPECT_FALSE(d->script(choices).isEmpty());
    }
}

TEST(ReportDefinitions, TheCompanyTopTypeChoosesTemplateAndAuditTexts) {
    const Report_Definition& d = Report_Definition_Of(QStringLiteral("TfrmReport_TopReport"));
    const char* templates[] = {"Report_LongDuration.fr3", "Report_ExpensiveCall.fr3",
                               "Report_FreqDialNum.fr3", "Report_ActiveExt.fr3",
                               "Report_ActivePin.fr3"};
    // Types count from 1 and the array from 0: type 5 reads templates[4], the active PIN template.
    for (int type = 1; type <= 5; ++type) {
        Report_Choices c;
        c.type = type;
        const Report_Window_Info run = d.Run_Info(c);
        EXPECT_EQ(run.templateFile, QString::fromLatin1(templates[type - 1]));
        // The variable must be there for type 5 and absent for types 1 to 4; a definition that
        // always set it would fail four times.
        EXPECT_EQ(run.variables.contains(QStringLiteral("level")), type == 5);
        EXPECT_EQ(run.okSource, QStringLiteral("frmReport_TopReport.ReportRun(...)"));
    }
    EXPECT_EQ(d.Run_Info({}).templateFile, QStringLiteral("Report_LongDuration.fr3"))
        << "no type chosen: the first";
}

// ---- every report on the demo data ---------------------------------------

std::unique_ptr<ClientFixture> Demo;
// Outside the fixture because the context holds only a pointer to it. TearDownTestSuite drops Demo
// while this object still exists.
RecordingServices Services;

// One fixture serves all the cases, so the demo calls are loaded once. The cases therefore share a
// database, a session and a context, and each must leave them usable for the next.
class ReportDefinitionDemo : public ::testing::TestWithParam<const char*> {
public:
    static void SetUpTestSuite() {
        Demo = std::make_unique<ClientFixture>();
        ClientFixture& f = *Demo;
        f.database.loadDemoData(20000);
        f.connect();
        f.installReports();
        f.context.services = &Services;
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // Must agree with the level 9 in Every_Second_Key and in the test's own choices; otherwise
        // the direct run and the window's run would work at different levels.
        f.context.values.Password_Level = 9;
        // Answers every modal dialog at once with 0, so that a run never waits for a user.
        f.context.Show_Modal = [](QDialog&) { return 0; };
    }
    static void TearDownTestSuite() { Demo.reset(); }
};

// The choices of one case, and the same choices made through the window.
struct Choice_Case {
    // Serves as test parameter and as the visible test name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    const char* windowClass;
    // An empty function here or in `set` means the defaults; the test asks before calling either.
    std::function<void(Report_Choices&)> choose;
    std::function<void(TReport_Window&)> set;
};

// The keys of every second line of a report's list, from its first, as the
// list shows them at the fixture's level.
QStringList Every_Second_Key(const Report_Definition& d) {
    // Reads the optional list without asking, so only reports that have one may be passed in.
    const Report_List_Source& source = d.controls.list->source;
    const QList<Report_List_Line> lines =
        List_Lines(source, Demo->context.session().exec(source.sql, source.params), 9);
    QStringList keys;
    // Steps by position and only then drops empty keys, matching Tick, which also goes by
    // position. With the keys "", "a", "b" the result is "b" alone; filtering first would give
    // "a".
    for (int i = 0; i < lines.size(); i += 2)
        if (!lines[i].key.isEmpty()) keys << lines[i].key;
    return keys;
}

// Ticks every second line of a window's check list, from its first.
void Tick(Report_Check_List* list) {
    // setChecked does not emit clicked, so the click handler is called by hand on the next line.
    list->filterBox()->setChecked(true);
    list->chkBoxFilterClick();
    for (int i = 0; i < list->list()->count(); i += 2)
        list->list()->item(i)->setCheckState(Qt::Checked);
}

// Lets a case work with its own window class while the table stores one common type. The cast is
// unchecked, so W must be the class named in the same case. The setter is captured by copy because
// the returned function outlives the parameter.
template <class W>
std::function<void(TReport_Window&)> With(std::function<void(W&)> set) {
    return [set](TReport_Window& w) { set(static_cast<W&>(w)); };
}

const Choice_Case* Find_Case(const char* name);

// Each case states its choices twice, once as a value and once as control settings, and the two
// must be changed together. The table is built before any test runs, when Demo is still null, so
// keys are read inside the lambdas and not in the table itself.
const Choice_Case Cases[] = {
    {"ExtOverview", "TfrmReport_ExtOverview", {}, {}},
    {"ExtDetail_ListNumberTypes", "TfrmReport_ExtDetail",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_ExtDetail")));
         c.number = QStringLiteral("0*");
         c.callTypes = {QStringLiteral("IT"), QStringLiteral("O"), QStringLiteral("OT")};
         c.pageBreaks = true;
     },
     With<TfrmReport_ExtDetail>([](TfrmReport_ExtDetail& w) {
         Tick(w.extensions());
         w.numberSearch()->setText(QStringLiteral("0*"));
         // Starts from the window's own ticks and removes two, which must leave exactly the three
         // types named in the value above.
         w.callTypes()->chkIn->setChecked(false);
         w.callTypes()->chkUn->setChecked(false);
         w.pageBreakBox()->setChecked(true);
     })},
    {"ExtDetail_CostOrDuration", "TfrmReport_ExtDetail",
     [](Report_Choices& c) {
         c.costOrDuration = true;
         // Kept as typed, with currency symbol and leading zero, since the value is compared with
         // what the window reads from its edits.
         c.cost = QStringLiteral("R 5.00");
         c.minutes = QStringLiteral("05");
     },
     With<TfrmReport_ExtDetail>([](TfrmReport_ExtDetail& w) {
         w.callOptions()->rdoOR->setChecked(true);
         w.callOptions()->edtCallCost->setText(QStringLiteral("R 5.00"));
         w.callOptions()->ovcMinutes->setText(QStringLiteral("05"));
     })},
    {"ExtTop", "TfrmReport_ExtSummary",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_ExtSummary")));
         // Text in the value but a number in the spin box: the window has to turn its 5 into "5".
         c.top = QStringLiteral("5");
     },
     With<TfrmReport_ExtSummary>([](TfrmReport_ExtSummary& w) {
         Tick(w.extensions());
         w.rangeBox()->setValue(5);
     })},
    {"DepSummary", "TfrmReport_DepSummary", {}, {}},
    {"DepDetailed", "TfrmReport_DepDetailed",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_DepDetailed")));
     },
     With<TfrmReport_DepDetailed>([](TfrmReport_DepDetailed& w) { Tick(w.departments()); })},
    {"DepOverview", "TfrmReport_DepOverview", {}, {}},
    {"PinOverview", "TfrmReport_PinOverview", {}, {}},
    {"PinDetail", "TfrmReport_PinDetail",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_PinDetail")));
     },
     With<TfrmReport_PinDetail>([](TfrmReport_PinDetail& w) { Tick(w.pinNumbers()); })},
    {"PinTop", "TfrmReport_TopPin",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_TopPin")));
         c.top = QStringLiteral("3");
     },
     With<TfrmReport_TopPin>([](TfrmReport_TopPin& w) {
         Tick(w.pinNumbers());
         w.rangeBox()->setValue(3);
     })},
    {"AccOverview", "TfrmReport_AccOverview", {}, {}},
    {"AccDetail", "TfrmReport_AccDetail",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_AccDetail")));
     },
     With<TfrmReport_AccDetail>([](TfrmReport_AccDetail& w) { Tick(w.accountCodes()); })},
    {"TrunkUsage", "TfrmReport_TrunkUsage", {}, {}},
    {"TrunkDetail", "TfrmReport_TrunkDetail",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")));
     },
     With<TfrmReport_TrunkDetail>([](TfrmReport_TrunkDetail& w) { Tick(w.trunkLines()); })},
    {"BusyHour", "TfrmReport_BusyHour",
     [](Report_Choices& c) {
         c.keys = Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_BusyHour")));
     },
     With<TfrmReport_BusyHour>([](TfrmReport_BusyHour& w) { Tick(w.trunkLines()); })},
    {"CompanyExpensive", "TfrmReport_TopReport",
     [](Report_Choices& c) {
         c.type = 2;
         c.top = QStringLiteral("10");
     },
     With<TfrmReport_TopReport>([](TfrmReport_TopReport& w) {
         w.typeButton(2)->setChecked(true);
         w.rangeBox()->setValue(10);
     })},
    {"CompanyActivePins", "TfrmReport_TopReport",
     [](Report_Choices& c) {
         c.type = 5;
         c.top = QStringLiteral("10");
     },
     With<TfrmReport_TopReport>([](TfrmReport_TopReport& w) {
         w.typeButton(5)->setChecked(true);
         w.rangeBox()->setValue(10);
     })},
    {"CallDirectory", "TfrmReport_CallDirectory",
     [](Report_Choices& c) {
         c.keys =
             Every_Second_Key(Report_Definition_Of(QStringLiteral("TfrmReport_CallDirectory")));
         c.number = QStringLiteral("0");
     },
     With<TfrmReport_CallDirectory>([](TfrmReport_CallDirectory& w) {
         w.chkBoxFilterClick();  // every entry
         QListWidget* list = w.destinations();
         // The same step of two as Tick, written out because this window hands over a plain
         // QListWidget.
         for (int i = 0; i < list->count(); i += 2) list->item(i)->setCheckState(Qt::Checked);
         w.numberSearch()->setText(QStringLiteral("0"));
     })},
};

const Choice_Case* Find_Case(const char* name) {
    for (const Choice_Case& c : Cases)
        if (qstrcmp(c.name, name) == 0) return &c;
    // The test dereferences the result unasked, which holds because its parameters are taken from
    // the names in Cases.
    return nullptr;
}

// The script run statement by statement, its work tables stored.
db::Result Run_Stored(AppContext& context, const QList<Report_Statement>& script) {
    // Overwritten by each statement, so the caller gets the rows of the last one; the earlier ones
    // only prepare for it.
    db::Result rows;
    for (const Report_Statement& s : script) {
        QString sql = s.sql;
        static const QRegularExpression marker(QStringLiteral("\\{WORK:([A-Za-z0-9_]+)\\}"));
        QRegularExpressionMatch m;
        // Searches again from the start after each replacement, because the new name shifts all
        // later positions. A statement may thus name several work tables, or one of them twice.
        while ((m = marker.match(sql)).hasMatch())
            sql.replace(m.capturedStart(), m.capturedLength(),
                        Work_Table_Name(context, m.captured(1)));
        rows = context.session().exec(sql, s.params);
    }
    return rows;
}

TEST(ReportDefinitions, EveryReportHasADemoCase) {
    for (const Report_Definition& d : Report_Definitions()) {
        bool found = false;
        // Compares window classes, not counts: TfrmReport_TopReport has two cases, which would
        // hide a missing report in a mere total.
        for (const Choice_Case& c : Cases) found = found || d.windowClass == c.windowClass;
        EXPECT_TRUE(found) << d.windowClass.toStdString();
    }
}

// Runs the definition's script directly for the expected rows, then makes the same choices in a
// fresh window and presses its button. Comparing the choices before the rows tells a misread
// control from a differing run.
TEST_P(ReportDefinitionDemo, ChoicesGiveTheWindowsRows) {
    ClientFixture& f = *Demo;
    const Choice_Case& c = *Find_Case(GetParam());
    const Report_Definition& d = Report_Definition_Of(QString::fromLatin1(c.windowClass));

    // The demo's thirteen months up to today.
    const QDate today = QDate::currentDate();
    Report_Choices choices;
    choices.range = {
        today.addMonths(-13).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00"),
        today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59")};
    choices.level = 9;
    // Comes after the range and level, so a case changes only what it names.
    if (c.choose) c.choose(choices);
    const QStringList want = Result_Rows(Run_Stored(f.context, d.script(choices)));
    // The result's first line is not a data row, so a size of 1 would mean no rows. Without this
    // check two empty results would count as agreement.
    EXPECT_GT(want.size(), 1) << "the case shows some rows";
    // Stands between the two runs because both use one context, from which the work table names
    // are derived.
    Report_CleanUp(f.context);

    const Report_Window_Entry* entry = Find_Report_Entry(d.windowClass);
    ASSERT_NE(entry, nullptr);
    std::unique_ptr<TReport_Window> window(entry->make(f.context, nullptr));
    // Asked for before the click, as the rows are read back from the window after the run.
    window->setKeepRows(true);
    window->dateRange()->setRange(choices.range);
    if (window->pageBreakBox()) window->pageBreakBox()->setChecked(false);
    // A known start for the controls, set before the case's own settings; the other way round, the
    // 5 of ExtTop would be overwritten by the default.
    if (window->rangeBox()) window->rangeBox()->setValue(d.info.rangeDefault);
    if (c.set) c.set(*window);
    EXPECT_TRUE(window->Choices() == choices) << "the window reads its controls into the value";
    // click() calls directly connected slots before it returns, so the rows can be read on the
    // next line without an event loop.
    window->findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
    EXPECT_EQ(Result_Rows(window->lastRows()), want) << "the window's own run";
}

INSTANTIATE_TEST_SUITE_P(EveryReport, ReportDefinitionDemo, ::testing::ValuesIn([] {
                             std::vector<const char*> names;
                             // The pointers lead to string literals, which last as long as the
                             // program, so they outlive this temporary vector.
                             for (const Choice_Case& c : Cases) names.push_back(c.name);
                             return names;
                         }()),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
