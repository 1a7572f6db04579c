// The main window by password level: which ribbon buttons work, what the
// quick-access buttons do, which application-menu items open, and the
// embedded dashboards.

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/widgets/ribbon_application_menu.h"
#include "platform/widgets/ribbon_bar.h"
#include "remote_client/main/Main.h"
#include "remote_client/main/Main_Windows.h"
#include "remote_client/startup/Datamodule.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// Checks what the main window allows at each password level, how its dashboards come and go, and
// how the live panel learns of new calls. MainWindowTest starts the window against a test database
// with two fake panels and a Show_Modal that records a dialog's name instead of running it. Tests
// set a level, click ribbon buttons and compare the recorded names, the panel pointers and the
// fakes' static counters. Later tests let a second session write calls or cut the connection, and
// wait on the event loop for the refresh. Those that need another kind of start build a second
// window.
struct FakeLive : Live_Display_Panel {
    // Static, because the window creates and destroys the panels through factories and the counts
    // must outlast them. alive falls again when a panel goes, while the others only grow until
    // SetUp clears them.
    static inline int created = 0, alive = 0, columnsApplied = 0, masked = 0, refreshed = 0;
    FakeLive(QWidget* parent) : Live_Display_Panel(parent) { ++created, ++alive; }
    ~FakeLive() override { --alive; }
    void Populate_Live_Data_SQL(int) override { ++refreshed; }
    void Apply_LiveDisplay_Columns() override { ++columnsApplied; }
    void Apply_Code_Masking() override { ++masked; }
};

struct FakeGraph : Graph_Dashboard_Panel {
    static inline int alive = 0;
    FakeGraph(QWidget* parent) : Graph_Dashboard_Panel(parent) { ++alive; }
    ~FakeGraph() override { --alive; }
    void Update_Graph_Counters() override {}
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static counters keep their values from one test to the next within a run, so each test
        // has to start them at zero.
        FakeLive::created = FakeLive::alive = FakeLive::columnsApplied = FakeLive::masked =
            FakeLive::refreshed = 0;
        FakeGraph::alive = 0;
        window = std::make_unique<TfrmMain>(f.context, f.appFolder());
        f.initGlobals();
        dataModule = std::make_unique<TDataModule1>(f.context);
        dataModule->DataModuleCreate();
        // The factories must be known before FormShow, which may already build a panel from a
        // stored choice.
        window->setDashboardFactories({[](AppContext&, QWidget* p) { return new FakeLive(p); },
                                       [](AppContext&, QWidget* p) { return new FakeGraph(p); }});
        // Every modal window is recorded and closed at once.
        f.context.Show_Modal = [this](QDialog& d) {
            // Returns without running the dialog, as a real modal loop would wait for a user and
            // stop the test. The name goes into opened, and 0 is the result of a rejected dialog.
            opened << d.objectName();
            return 0;
        };
        for (const char* w : {"TfrmExtensions", "TfrmExtBudgets", "TfrmAccBudgets",
                              "TfrmView_LiveRecords", "TfrmReport_ExtOverview", "TfrmCompany"}) {
            const QString name = QString::fromLatin1(w);
            // An empty dialog takes the place of the real window and carries the registered name,
            // so opened shows which entry was used. name is captured by value because the factory
            // runs long after this loop has ended.
            f.context.Windows.add(name, [name](AppContext&, QWidget* p) {
                auto* d = new QDialog(p);
                d->setObjectName(name);
                return d;
            });
        }
        window->FormShow();
    }
    QToolButton* button(const char* name) {
        return window->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    // Sets both the level in the context and the state of the buttons. Changing only one would
    // leave what a button shows and what a click may do at odds.
    void setLevel(int level) {
        f.context.values.Password_Level = level;
        window->Enable_Edit_Buttons(level);
    }

    ClientFixture f;
    std::unique_ptr<TfrmMain> window;
    std::unique_ptr<TDataModule1> dataModule;
    QStringList opened;
};

TEST_F(MainWindowTest, RibbonPagesAndCaptions) {
    RibbonBar* ribbon = window->ribbon();
    // Checked with ASSERT, because the loop below asks for each of the five pages by its index.
    ASSERT_EQ(ribbon->pageCount(), 5);
    const QStringList pages = {QStringLiteral("Basic Reports"), QStringLiteral("Edit"),
                               QStringLiteral("Budgets"), QStringLiteral("View"),
                               QStringLiteral("Help")};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ribbon->page(i)->caption(), pages[i]);
    EXPECT_EQ(ribbon->currentIndex(), 0);
    QStringList groups;
    for (RibbonGroup* g : ribbon->page(0)->groups()) groups << g->caption();
    EXPECT_EQ(groups,
              (QStringList{QStringLiteral("Company"), QStringLiteral("Division / Department"),
                           QStringLiteral("Extension"), QStringLiteral("Pin Number"),
                           QStringLiteral("Trunk Line"), QStringLiteral("Account Code")}));
    EXPECT_EQ(button("AdvGlow_TopReport")->text(), QStringLiteral("Top "));
    EXPECT_EQ(button("AdvGlow_LiveView")->text(), QStringLiteral(" Live Call Records "));
    EXPECT_EQ(button("AdvGlow_TrunkGroups")->text(), QStringLiteral("Trunk &Groups"));
    // isVisibleTo asks for the button's own state, so being on a ribbon page that is not in front
    // does not decide the answer by the window alone.
    EXPECT_FALSE(button("AdvGlow_Most")->isVisibleTo(window.get()));
    EXPECT_FALSE(button("AdvGlow_TrunkGroups")->isVisibleTo(window.get()))
        << "hidden when the window is shown";
    EXPECT_EQ(window->applicationMenu()->title(), QStringLiteral("Select Menu Item..."));
}

TEST_F(MainWindowTest, WhatEachLevelMayDo) {
    struct Row {
        int level;
        bool edit, extBudgets, pinBudgets, liveRecords, quickAccess, audit, exceptions;
    };
    // A higher number does not always allow more. Levels 1, 5 and 9 add rights step by step, but
    // 99 allows only the quick-access buttons and none of the edit, budget or trail entries. A
    // rule written as "at least 5" would therefore be wrong for most columns.
    const Row rows[] = {
        {0, false, false, false, false, false, false, false},
        {1, true, true, false, true, false, false, false},
        {5, true, true, false, true, true, true, false},
        {9, true, true, true, true, true, true, true},
        {99, false, false, false, false, true, false, false},
    };
    for (const Row& r : rows) {
        // One window serves all rows, so each row also tests the change from the one before. Going
        // from 9 to 99, for example, has to disable the edit buttons again.
        setLevel(r.level);
        opened.clear();
        for (const char* edit : {"AdvGlow_CompanyInfo", "AdvGlow_Extensions", "AdvGlow_Departments",
                                 "AdvGlow_Division", "AdvGlow_TrunkLines", "AdvGlow_AccountCodes",
                                 "AdvGlow_PinNumbers", "AdvGlow_Destinations"})
            EXPECT_EQ(button(edit)->isEnabled(), r.edit) << edit << " at " << r.level;
        EXPECT_EQ(button("AdvGlow_ExtBudgets")->isEnabled(), r.extBudgets) << r.level;
        EXPECT_EQ(button("AdvGlow_PinBudgets")->isEnabled(), r.pinBudgets) << r.level;
        EXPECT_EQ(button("AdvGlow_LiveView")->isEnabled(), r.liveRecords) << r.level;
        EXPECT_TRUE(button("AdvGlow_ExtOverview")->isEnabled()) << r.level;
        EXPECT_TRUE(button("AdvGlow_About")->isEnabled()) << r.level;

        // A click on a disabled button opens nothing; an enabled one opens its window.
        QTest::mouseClick(button("AdvGlow_Extensions"), Qt::LeftButton);
        QTest::mouseClick(button("AdvGlow_PinBudgets"), Qt::LeftButton);
        QTest::mouseClick(button("AdvGlow_ExtOverview"), Qt::LeftButton);
        // Built in the order of the clicks. Level 5 gives TfrmExtensions and
        // TfrmReport_ExtOverview, level 9 puts TfrmAccBudgets between them, and levels 0 and 99
        // leave only the overview.
        QStringList expected;
        if (r.edit) expected << QStringLiteral("TfrmExtensions");
        if (r.pinBudgets) expected << QStringLiteral("TfrmAccBudgets");
        expected << QStringLiteral("TfrmReport_ExtOverview");
        EXPECT_EQ(opened, expected) << r.level;

        // Quick access: Show, Graph, Hide.
        f.context.values.Dash_Config = {};
        QFile::remove(f.folder.filePath(QStringLiteral("w_dashconfig.kvx")));
        QTest::mouseClick(button("AdvGlow_ShowLive"), Qt::LeftButton);
        EXPECT_EQ(window->livePanel() != nullptr, r.quickAccess) << r.level;
        EXPECT_EQ(f.context.values.Dash_Config.Live, r.quickAccess) << r.level;
        EXPECT_EQ(QFile::exists(f.folder.filePath(QStringLiteral("w_dashconfig.kvx"))),
                  r.quickAccess)
            << r.level;
        QTest::mouseClick(button("AdvGlow_ShowGraphs"), Qt::LeftButton);
        EXPECT_EQ(window->graphPanel() != nullptr, r.quickAccess) << r.level;
        // Showing the graphs takes the live panel away, as only one dashboard is up at a time. At
        // levels without quick access there was none to begin with, so the check holds for each
        // row.
        EXPECT_EQ(window->livePanel(), nullptr) << r.level;
        QTest::mouseClick(button("AdvGlow_HideLive"), Qt::LeftButton);
        EXPECT_EQ(window->graphPanel(), nullptr);
        // The counts fall as soon as the click returns, so the panels are really destroyed and not
        // just hidden or left for later.
        EXPECT_EQ(FakeLive::alive + FakeGraph::alive, 0);

        // Application menu: audit trail and exception trail.
        opened.clear();
        // Items 1 and 2 are the audit trail and the exception trail; item 0 is the password entry
        // used in the last test. The level is checked inside this call, since there is no button
        // that could be disabled.
        window->AdvPreviewMenuSubMenuItemClick(1);
        window->AdvPreviewMenuSubMenuItemClick(2);
        QStringList menu;
        if (r.audit) menu << QStringLiteral("frmAuditTrail");
        if (r.exceptions) menu << QStringLiteral("frmExceptions");
        EXPECT_EQ(opened, menu) << r.level;
    }
}

TEST_F(MainWindowTest, HelpPageOpensTheWindowsItsFolderRegisters) {
    // Nothing is registered under this window's name yet, so an enabled button opens nothing and
    // reports no failure.
    QTest::mouseClick(button("AdvGlow_About"), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << "the main window registers no window itself";
    Register_Main_Windows(f.context);
    QTest::mouseClick(button("AdvGlow_About"), Qt::LeftButton);
    QTest::mouseClick(button("AdvGlow_Support"), Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("frmAbout"), QStringLiteral("frmHelp")}));
}

TEST_F(MainWindowTest, ShowTwiceKeepsOnePanelAndRefreshDrivesIt) {
    setLevel(5);
    QTest::mouseClick(button("AdvGlow_ShowLive"), Qt::LeftButton);
    Live_Display_Panel* first = window->livePanel();
    ASSERT_NE(first, nullptr);
    // The second click must keep the panel that is there. The same pointer, one creation and one
    // column setup together show that it was neither rebuilt nor set up twice.
    QTest::mouseClick(button("AdvGlow_ShowLive"), Qt::LeftButton);
    EXPECT_EQ(window->livePanel(), first);
    EXPECT_EQ(FakeLive::created, 1);
    EXPECT_EQ(FakeLive::columnsApplied, 1);
    window->Set_Refresh_Timer(true);
    EXPECT_TRUE(window->refreshTimerActive());
    // The tick is called directly, so exactly one refresh is expected and no real interval has to
    // pass.
    window->Timer_RefreshTimer();
    EXPECT_EQ(FakeLive::refreshed, 1);
    QTest::mouseClick(button("AdvGlow_HideLive"), Qt::LeftButton);
    EXPECT_FALSE(window->refreshTimerActive()) << "no refresh without the panel";
    EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("Image_TavikLogo"))->isHidden());
}

// Waits on the event loop until `done`, at most `ms`; the time taken or -1.
qint64 waitFor(const std::function<bool()>& done, int ms) {
    // The condition is tested before the clock, so one that already holds returns at once with 0
    // or little more. Callers compare with >= 0, because -1 is the only value that means the time
    // ran out.
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return -1;
        QTest::qWait(5);
    }
    return t.elapsed();
}

// The live panel is read when another session writes calls, not on the
// timer, which is left as a slow safety net; after a reconnect the window
// listens again.
TEST_F(MainWindowTest, NewCallsFromAnotherSessionRefreshTheLivePanelAtOnce) {
    // Not null means that the server tells this window of new calls. The refreshes below depend on
    // it.
    ASSERT_NE(window->liveCalls(), nullptr);
    setLevel(5);
    QTest::mouseClick(button("AdvGlow_ShowLive"), Qt::LeftButton);
    ASSERT_NE(window->livePanel(), nullptr);
    window->Set_Refresh_Timer(true);  // as the shown panel does
    EXPECT_GE(window->refreshInterval(), 60000) << "no 5-second poll while told of new calls";
    db::Session& admin = f.database.admin();
    const auto insertCall = [&] {
        admin.exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
                           "VALUES (localtimestamp(0), 'O', '2001')"));
    };
    // Lets notices that are still on their way arrive before the counter is cleared, so that they
    // are not taken for the effect of the insert.
    QTest::qWait(100);
    FakeLive::refreshed = 0;
    insertCall();
    EXPECT_GE(waitFor([] { return FakeLive::refreshed > 0; }, 1000), 0);
    // A statement that wrote nothing, or a transaction rolled back, tells nobody.
    QTest::qWait(100);
    FakeLive::refreshed = 0;
    // WHERE false makes this a valid insert of no rows. PostgreSQL runs a statement trigger even
    // then, so the silence has to come from looking at whether anything was written.
    admin.exec(
        QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType) "
                       "SELECT localtimestamp(0), 'O' WHERE false"));
    admin.begin();
    insertCall();
    admin.rollback();
    // Nothing can be waited for when nothing should happen, so the test gives a wrong notice 300
    // ms to show itself.
    QTest::qWait(300);
    EXPECT_EQ(FakeLive::refreshed, 0);

    // The connection is cut while idle; the window notices, connects again
    // and listens again.
    int reconnects = 0;
    QObject::connect(&f.context.session(), &db::Session::reconnected, [&] { ++reconnects; });
    // The process number names the connection to cut. The admin session ends it from the server's
    // side, so the client is not told by any call of its own.
    const int pid = f.context.session().exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
    admin.exec(QStringLiteral("SELECT pg_terminate_backend($1::int, 5000)"), {pid});
    // Both conditions are needed: the session has come back exactly once, and it has finished the
    // work that follows a reconnect. An insert made earlier could fall before the window listens
    // again.
    ASSERT_GE(waitFor([&] { return reconnects == 1 && !f.context.session().busy(); }, 15000), 0);
    // No call has been written since the counter was cleared, so this refresh comes from the
    // reconnect itself and picks up whatever was missed.
    EXPECT_GE(waitFor([] { return FakeLive::refreshed > 0; }, 1000), 0)
        << "calls of the time away are read soon";
    QTest::qWait(100);
    FakeLive::refreshed = 0;
    // A fresh insert after the catch-up shows that the listening was really set up again on the
    // new connection.
    insertCall();
    EXPECT_GE(waitFor([] { return FakeLive::refreshed > 0; }, 1000), 0);
}

// Where the server does not tell of new calls the panel keeps its 5-second
// refresh.
TEST_F(MainWindowTest, WithoutTheServersNoticeTheRefreshStaysAtFiveSeconds) {
    f.database.admin().exec(
        QStringLiteral("DROP TRIGGER TelephoneCalls_Notify_Live ON TelephoneCalls"));
    // The window from SetUp started while the trigger still existed, so a second one is needed to
    // start without it.
    TfrmMain second(f.context, f.appFolder());
    second.setDashboardFactories({[](AppContext&, QWidget* p) { return new FakeLive(p); },
                                  [](AppContext&, QWidget* p) { return new FakeGraph(p); }});
    second.FormShow();
    EXPECT_EQ(second.liveCalls(), nullptr);
    EXPECT_EQ(second.refreshInterval(), 5000);
}

TEST_F(MainWindowTest, StoredChoiceRestoredAtStartGraphWinsOverLive) {
    // Written before the data module and FormShow run, so that the start finds it. The length is
    // given explicitly and the array holds exactly these two bytes.
    f.writeFile(QStringLiteral("w_dashconfig.kvx"), QByteArray("\x01\x01", 2));
    TfrmMain second(f.context, f.appFolder());
    f.initGlobals();
    TDataModule1 dm(f.context);
    dm.DataModuleCreate();
    second.setDashboardFactories({[](AppContext&, QWidget* p) { return new FakeLive(p); },
                                  [](AppContext&, QWidget* p) { return new FakeGraph(p); }});
    // No click and no setLevel comes before this, so the graph panel can only stem from the stored
    // choice. The live panel stays away because a start shows one dashboard at most.
    second.FormShow();
    EXPECT_EQ(second.livePanel(), nullptr);
    EXPECT_NE(second.graphPanel(), nullptr) << "restored whatever the level";
}

TEST_F(MainWindowTest, EnterPasswordUnlocksAndMasks) {
    f.database.admin().exec(
        QStringLiteral("INSERT INTO SecurityRole (SecurityRoleID, Password) VALUES "
                       "(9, crypt('nine', gen_salt('bf', 4)))"));
    // Replaces the recorder from SetUp. This one fills in the password and clicks cmdOK, then
    // hands back the dialog's own result, so the real check against the database runs.
    f.context.Show_Modal = [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("OvcPassword"))->setText(QStringLiteral("nine"));
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
    // Starts from level 5 with the live panel up. Level 5 may not use the pin budgets, so the
    // button enabled below proves that the rights were worked out again.
    f.context.values.Password_Level = 5;
    window->Show_Dashboard_Panel(1, 0);
    window->AdvPreviewMenuSubMenuItemClick(0);
    EXPECT_EQ(f.context.values.Password_Level, 9);
    EXPECT_EQ(window->panelText(1), QStringLiteral("9"));
    EXPECT_EQ(window->lockState(), 0);
    EXPECT_TRUE(button("AdvButton_Open")->isVisibleTo(window.get()));
    EXPECT_FALSE(button("AdvButton_Closed")->isVisibleTo(window.get()));
    EXPECT_TRUE(button("AdvGlow_PinBudgets")->isEnabled());
    // The panel was already open when the level changed, so it has to be told once to apply the
    // masking for the new level.
    EXPECT_EQ(FakeLive::masked, 1);
}

}  // namespace
