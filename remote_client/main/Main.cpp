/*
 * Builds and runs the program's main window: a ribbon made from a static table, a dashboard area
 * that holds either live calls or graphs, and a status bar with clock, counts and alerts. The
 * constructor lays out the widgets and reads the local setup. The first show queues FormShow,
 * which checks the connection result, logs the session and then starts the listeners, the
 * dashboard and the record count. Clicks pass through the password level in the shared context
 * before they open windows or switch dashboards. The window also registers itself in that context
 * as the services object. Closing undoes the start through FormClose, with running_ marking the
 * time between the two.
 */
#include "remote_client/main/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/db/async_query.h"
#include "platform/os/desktop_notice.h"
#include "platform/os/system_info.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/icons.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/ribbon_application_menu.h"
#include "platform/widgets/ribbon_bar.h"
#include "platform/widgets/ribbon_button.h"
#include "platform/widgets/screen_fit.h"
#include "remote_client/main/Alerts.h"
#include "remote_client/main/AuditTrail.h"
#include "remote_client/main/ExceptionTrail.h"
#include "remote_client/main/Password.h"
#include "remote_client/main/ProgressDelay.h"
#include "remote_client/startup/Alert_Desk.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Live_Calls_Listener.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"
#include "remote_client/startup/Work_Tables.h"

namespace {

// Fixed widths by panel index. The even panels are 5 pixel gaps and the odd ones hold text: 1 a
// dash, 3 the user, 5 the record count, 7 the server and 9 the clock. The 0 of panel 9 means no
// fixed width, and Build_Status_Bar gives that panel the stretch.
const int Panel_Widths[TfrmMain::Panel_Count] = {5, 20, 5, 200, 5, 110, 5, 200, 5, 0};

// The live panel's refresh: every 5 seconds, or, where the server tells of
// new calls, on each notice with this slower refresh as a safety net.
constexpr int Refresh_Interval_Ms = 5000;
constexpr int Refresh_Safety_Ms = 60000;

// Who may press a ribbon button. HiddenAtShow buttons follow the edit levels
// but are hidden once the window is shown.
enum class Rule { Always, Hidden, EditLevels, HiddenAtShow, LevelNine };

// One row of the ribbon table. Page and group are captions rather than indexes, and Build_Ribbon
// compares them with those of the row before to decide where a new page or group begins.
struct Ribbon_Button {
    const char* page;
    const char* group;
    const char* objectName;
    const char* caption;
    // Looked up by name at the click, so a wrong name shows up when the button is pressed and not
    // when the program is built.
    const char* window;  // the window class it opens, empty for none
    const char* icon;
    Rule rule;
};

// Rows appear on the ribbon in this order. Rows of one page, and of one group within it, have to
// stay together: a row placed apart from its page would open a second page with the same caption.
// The object names identify the buttons and an ampersand in a caption marks its shortcut letter.
const Ribbon_Button Ribbon_Buttons[] = {
    {"Basic Reports", "Company", "AdvGlow_Most", "Most", "TfrmReport_Most", "report_most",
     Rule::Hidden},
    {"Basic Reports", "Company", "AdvGlow_TopReport", "Top ", "TfrmReport_TopReport", "report_top",
     Rule::Always},
    {"Basic Reports", "Company", "AdvGlow_CallDirectory", "Call Directory",
     "TfrmReport_CallDirectory", "report_call_directory", Rule::Always},
    {"Basic Reports", "Division / Department", "AdvGlow_DepSummary", "Department Summary",
     "TfrmReport_DepSummary", "report_dep_summary", Rule::Always},
    {"Basic Reports", "Division / Department", "AdvGlow_DepDetailed", "Department Detailed",
     "TfrmReport_DepDetailed", "report_dep_detail", Rule::Always},
    {"Basic Reports", "Division / Department", "AdvGlow_DepOverview", "Department Overview",
     "TfrmReport_DepOverview", "report_dep_overview", Rule::Always},
    {"Basic Reports", "Extension", "AdvGlow_ExtOverview", "Overview", "TfrmReport_ExtOverview",
     "report_ext_overview", Rule::Always},
    {"Basic Reports", "Extension", "AdvGlow_ExtDetail", "Detailed", "TfrmReport_ExtDetail",
     "report_ext_detail", Rule::Always},
    {"Basic Reports", "Extension", "AdvGlow_ExtSummary", "Top", "TfrmReport_ExtSummary",
     "report_ext_top", Rule::Always},
    {"Basic Reports", "Pin Number", "AdvGlow_PinOverview", "Overview", "TfrmReport_PinOverview",
     "report_pin_overview", Rule::Always},
    {"Basic Reports", "Pin Number", "AdvGlow_PinDetail", "Detailed", "TfrmReport_PinDetail",
     "report_pin_detail", Rule::Always},
    {"Basic Reports", "Pin Number", "AdvGlow_TopPin", "Top", "TfrmReport_TopPin", "report_pin_top",
     Rule::Always},
    {"Basic Reports", "Trunk Line", "AdvGlow_TrunkUsage", "Usage", "TfrmReport_TrunkUsage",
     "report_trunk_usage", Rule::Always},
    {"Basic Reports", "Trunk Line", "AdvGlow_TrunkDetail", "Detailed", "TfrmReport_TrunkDetail",
     "report_trunk_detail", Rule::Always},
    {"Basic Reports", "Trunk Line", "AdvGlow_BusyHour", "Busy Hour", "TfrmReport_BusyHour",
     "report_busy_hour", Rule::Always},
    {"Basic Reports", "Account Code", "AdvGlow_AccOverview", "Overview", "TfrmReport_AccOverview",
     "report_acc_overview", Rule::Always},
    {"Basic Reports", "Account Code", "AdvGlow_AccDetail", "Detailed", "TfrmReport_AccDetail",
     "report_acc_detail", Rule::Always},
    {"Edit", "", "AdvGlow_CompanyInfo", "&Company Info", "TfrmCompany", "edit_company",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_Extensions", "&Extension", "TfrmExtensions", "edit_extension",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_Departments", "&Department", "TfrmDepartments", "edit_department",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_Division", "&Division", "TfrmDivision", "edit_division",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_TrunkGroups", "Trunk &Groups", "", "edit_trunk_groups",
     Rule::HiddenAtShow},
    {"Edit", "", "AdvGlow_TrunkLines", "&Trunk Lines", "TfrmTrunkLines", "edit_trunk_lines",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_AccountCodes", "Account Code", "TfrmAccountCodes", "edit_account_code",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_PinNumbers", "Pin Number", "TfrmPinNumbers", "edit_pin_number",
     Rule::EditLevels},
    {"Edit", "", "AdvGlow_Destinations", "Call Directory", "TfrmDestinations",
     "edit_call_directory", Rule::EditLevels},
    {"Edit", "", "AdvGlow_AlertRules", "Alert &Rules", "TfrmAlertRules", "edit_alert_rules",
     Rule::LevelNine},
    {"Edit", "", "AdvGlow_Bills", "Carrier &Bills", "TfrmBills", "edit_bills", Rule::LevelNine},
    {"Edit", "", "AdvGlow_BillFormats", "Bill &Formats", "TfrmBillFormats", "edit_bill_formats",
     Rule::LevelNine},
    {"Budgets", "", "AdvGlow_ExtBudgets", "Extension Budgets", "TfrmExtBudgets", "budget_extension",
     Rule::EditLevels},
    {"Budgets", "", "AdvGlow_PinBudgets", "Pin Numbers Budgets", "TfrmAccBudgets", "budget_pin",
     Rule::LevelNine},
    {"View", "", "AdvGlow_LiveView", " Live Call Records ", "TfrmView_LiveRecords",
     "view_live_records", Rule::EditLevels},
    {"Help", "", "AdvGlow_About", "About", "TfrmAbout", "help_about", Rule::Always},
    {"Help", "", "AdvGlow_Support", "Support", "TfrmHelp", "help_support", Rule::Always},
};

QString text(const char* s) {
    return QString::fromUtf8(s);
}

}  // namespace

// The widgets exist before FormCreate runs, because it restores the stored placement over the
// design geometry and sets the title. Both timers get their interval and their slot here but are
// not started: FormShow starts the clock, and Set_Refresh_Timer starts the refresh.
TfrmMain::TfrmMain(AppContext& context, const QString& appFolder, QWidget* parent)
    : QMainWindow(parent), context_(context) {
    setObjectName(QStringLiteral("frmMain"));
    // From here on, code that holds the context can reach the status bar, progress window and
    // dashboards through this object. The destructor takes the pointer back.
    context_.services = this;
    setMinimumSize(640, 400);
    // The design placement, until a stored one replaces it: centred, and
    // smaller than 1280 x 800 on a smaller screen, so the title bar stays on it.
    setGeometry(centredOnScreen(this, QSize(1280, 800)));

    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    ribbon_ = new RibbonBar(central);
    ribbon_->setObjectName(QStringLiteral("AdvToolBarPager1"));
    centralLayout->addWidget(ribbon_);

    dashboardArea_ = new QWidget(central);
    dashboardArea_->setObjectName(QStringLiteral("Panel_Dashboard"));
    dashboardArea_->setAutoFillBackground(true);
    QPalette palette = dashboardArea_->palette();
    palette.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf9));
    dashboardArea_->setPalette(palette);
    auto* dashLayout = new QVBoxLayout(dashboardArea_);
    dashLayout->setContentsMargins(0, 0, 0, 0);
    Image_TavikLogo = new QLabel(dashboardArea_);
    Image_TavikLogo->setObjectName(QStringLiteral("Image_TavikLogo"));
    Image_TavikLogo->setAlignment(Qt::AlignCenter);
    Image_TavikLogo->setPixmap(kalvoLogoPixmap(420, devicePixelRatioF()));
    // Stays hidden until FormShow has passed its checks, so a start that fails does not show it.
    Image_TavikLogo->setVisible(false);
    dashLayout->addWidget(Image_TavikLogo, 1);
    centralLayout->addWidget(dashboardArea_, 1);
    setCentralWidget(central);

    Build_Ribbon();
    Build_Status_Bar();

    System_Clock.setInterval(1000);
    connect(&System_Clock, &QTimer::timeout, this, &TfrmMain::System_ClockTimer);
    Timer_Refresh.setInterval(Refresh_Interval_Ms);
    connect(&Timer_Refresh, &QTimer::timeout, this, &TfrmMain::Timer_RefreshTimer);

    FormCreate(appFolder);
}

// The panels are deleted here, while the timers and the context reference are still alive. Left to
// the base class, they would go as child widgets after this class's members are gone. After a
// normal close both calls find nothing to free. The services pointer is cleared only if it still
// points here, so another object registered since then keeps its place.
TfrmMain::~TfrmMain() {
    Free_Live_Panel();
    Free_Graph_Panel();
    if (context_.services == this) context_.services = nullptr;
}

void TfrmMain::Build_Ribbon() {
    // Both round buttons open the same menu. They differ in icon and name, and Set_Lock_Indicator
    // shows one of them at a time.
    auto makeRound = [this](const char* name, const char* icon) {
        auto* button = new RibbonApplicationButton(ribbon_);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(kalvoIcon(QString::fromLatin1(icon)));
        button->setToolTip(QStringLiteral("Select Menu Item..."));
        connect(button, &QToolButton::clicked, this, &TfrmMain::AdvPreviewMenuButtonClick);
        ribbon_->addApplicationButton(button);
        return button;
    };
    AdvButton_Closed = makeRound("AdvButton_Closed", "lock_closed");
    AdvButton_Open = makeRound("AdvButton_Open", "lock_open");
    AdvButton_Open->setVisible(false);

    connect(
        ribbon_->addQuickAccessButton(QStringLiteral("AdvGlow_ShowLive"), QStringLiteral("Show"),
                                      kalvoIcon(QStringLiteral("quick_show"))),
        &QToolButton::clicked, this, &TfrmMain::AdvGlow_ShowLiveClick);
    connect(
        ribbon_->addQuickAccessButton(QStringLiteral("AdvGlow_HideLive"), QStringLiteral("Hide"),
                                      kalvoIcon(QStringLiteral("quick_hide"))),
        &QToolButton::clicked, this, &TfrmMain::AdvGlow_HideLiveClick);
    connect(
        ribbon_->addQuickAccessButton(QStringLiteral("AdvGlow_ShowGraphs"), QStringLiteral("Graph"),
                                      kalvoIcon(QStringLiteral("quick_graph"))),
        &QToolButton::clicked, this, &TfrmMain::AdvGlow_ShowGraphsClick);

    RibbonPage* page = nullptr;
    RibbonGroup* group = nullptr;
    // Walks the table once, opening a page or group when its caption changes. From "Company" to
    // "Division / Department" the page stays and a group is added; from "Basic Reports" to "Edit"
    // both are new.
    for (const Ribbon_Button& b : Ribbon_Buttons) {
        if (!page || page->caption() != text(b.page)) {
            page = ribbon_->addPage(text(b.page));
            // Without this reset, the first "Budgets" row would match the unnamed group of "Edit",
            // since both group captions are empty, and its button would land on the wrong page.
            group = nullptr;
        }
        if (!group || group->caption() != text(b.group)) group = page->addGroup(text(b.group));
        QToolButton* button = group->addLargeButton(QString::fromLatin1(b.objectName),
                                                    text(b.caption), kalvoIcon(text(b.icon)));
        const QString window = text(b.window);
        // The window name is captured by value, since the local string is gone by the time of a
        // click. The button of a row without a window, "Trunk &Groups", does nothing.
        connect(button, &QToolButton::clicked, this, [this, window] {
            if (!window.isEmpty()) context_.Windows.Open_Modal(context_, window, this);
        });
        // levelButtons_ takes in the buttons of three rules, and the other two lists are subsets
        // of it. Enable_Edit_Buttons therefore walks one list and asks levelNineButtons_ which
        // test applies.
        switch (b.rule) {
            case Rule::Hidden:
                button->setVisible(false);
                break;
            case Rule::EditLevels:
                levelButtons_ << button;
                break;
            case Rule::HiddenAtShow:
                levelButtons_ << button;
                hiddenAtShow_ << button;
                break;
            case Rule::LevelNine:
                levelButtons_ << button;
                levelNineButtons_ << button;
                break;
            case Rule::Always:
                break;
        }
    }
    ribbon_->setCurrentPage(0);

    menu_ = new RibbonApplicationMenu(this);
    menu_->setObjectName(QStringLiteral("AdvPreviewMenu1"));
    menu_->setTitle(QStringLiteral("Select Menu Item..."));
    // AdvPreviewMenuSubMenuItemClick tells the items apart by index, with 0 for the password, 1
    // for the audit trail and 2 for the exceptions. A changed order here needs the same change
    // there.
    menu_->addItem(QStringLiteral("&Password"), QStringLiteral("&Enter Password"),
                   kalvoIcon(QStringLiteral("menu_password")));
    menu_->addItem(QStringLiteral("&Audit Trail"), QStringLiteral("View Audit Trail"),
                   kalvoIcon(QStringLiteral("menu_audit_trail")));
    menu_->addItem(QStringLiteral("&Exception Trail"), QStringLiteral("View Exceptions"),
                   kalvoIcon(QStringLiteral("menu_exception_trail")));
    menu_->setExitCaption(QStringLiteral("Exit"));
    menu_->setExitIcon(kalvoIcon(QStringLiteral("menu_exit")));
    connect(menu_, &RibbonApplicationMenu::itemChosen, this,
            &TfrmMain::AdvPreviewMenuSubMenuItemClick);
    // Exit takes the same way as the title bar's close button, through closeEvent, so FormClose
    // runs in both cases.
    connect(menu_, &RibbonApplicationMenu::exitChosen, this, &QWidget::close);

    // Level 0 passes neither test of Edit_Button_Enabled, so the program starts with the level
    // buttons disabled until a password is entered.
    Enable_Edit_Buttons(0);
}

// Makes the ten panels in index order, since Set_StatusBar_Panel and panelText address them by
// position in panels_. The alert count is a separate label and not one of the ten.
void TfrmMain::Build_Status_Bar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < Panel_Count; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
        if (Panel_Widths[i] > 0) label->setFixedWidth(Panel_Widths[i] == 5 ? 5 : Panel_Widths[i]);
        if (i == 1 || i == 9) label->setAlignment(Qt::AlignCenter);
        if (i % 2 == 1) label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        bar->addWidget(label, i == 9 ? 1 : 0);
        panels_.append(label);
    }
    alertCount_ = new QLabel(bar);
    alertCount_->setObjectName(QStringLiteral("StatusBar_Alerts"));
    alertCount_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    alertCount_->setMinimumWidth(90);
    alertCount_->setAlignment(Qt::AlignCenter);
    // Shown first by Show_Alert_Count, so it stays out of sight where the alert desk could not
    // start.
    alertCount_->setVisible(false);
    alertCount_->setCursor(Qt::PointingHandCursor);
    alertCount_->setToolTip(QStringLiteral("Alerts not yet acknowledged; click to see the alerts"));
    // A QLabel has no click signal, so eventFilter watches for the mouse release.
    alertCount_->installEventFilter(this);
    bar->addPermanentWidget(alertCount_);
}

// Tries to hear of new calls from the server. If start returns false or throws, the listener is
// deleted, liveCalls_ stays null and the refresh timer keeps its 5 second interval. FormShow calls
// this before it shows a dashboard, so the interval is settled by then.
void TfrmMain::Start_Live_Calls() {
    auto* listener = new Live_Calls_Listener(context_.session(), this);
    try {
        if (!listener->start()) {
            delete listener;
            return;
        }
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(QStringLiteral("frmMain"), QString::fromUtf8(e.what()),
                                         QStringLiteral("Live calls: LISTEN failed"));
        delete listener;
        return;
    }
    liveCalls_ = listener;
    // Told of every new call, the panel needs the timer only as a safety net
    // (calls changed or deleted, a notice lost with its connection).
    Timer_Refresh.setInterval(Refresh_Safety_Ms);
    connect(listener, &Live_Calls_Listener::callsArrived, this, [this] {
        // A stopped timer means the refresh is paused, and a notice must not get round that.
        // Set_Refresh_Timer(false) thus holds back both ways of refreshing.
        if (!livePanel_ || !Timer_Refresh.isActive()) return;
        livePanel_->New_Calls(context_.values.LiveDisplay_Rows);
        Timer_Refresh.start();  // the safety net counts from the last read
    });
}

// Keeps the desk only if it starts; otherwise alertDesk_ stays null and the count stays hidden.
void TfrmMain::Start_Alert_Desk() {
    auto* desk = new Alert_Desk(context_.session(), this);
    try {
        desk->start();
    } catch (const db::Error& e) {
        // A server without alerts, or one that refuses to listen: the
        // workstation works on without them.
        context_.logbook().Log_Exception(QStringLiteral("frmMain"), QString::fromUtf8(e.what()),
                                         QStringLiteral("Alerts: LISTEN failed"));
        delete desk;
        return;
    }
    alertDesk_ = desk;
    connect(desk, &Alert_Desk::openCountChanged, this, &TfrmMain::Show_Alert_Count);
    connect(desk, &Alert_Desk::alertsArrived, this, &TfrmMain::Alerts_Arrived);
    // The signals are connected after start, so a count reported during the start would have
    // reached nobody. It is read once here, which also makes the label visible.
    Show_Alert_Count(desk->openCount());
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == alertCount_ && event->type() == QEvent::MouseButtonRelease) {
        Show_Alerts();
        // Returning true ends the handling of the release; other events go on to the base class.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::Show_Alerts() {
    TfrmAlerts window(context_, alertDesk_, this);
    context_.Show_Modal(window);
}

// Runs at the start and at each change of the count. A count of 0 is shown too, without the red,
// which tells a working desk with no open alerts from a server without alerts.
void TfrmMain::Show_Alert_Count(int open) {
    alertCount_->setText(QStringLiteral("Alerts: ") + QString::number(open));
    // Red while any alert waits for its acknowledgement.
    alertCount_->setStyleSheet(open > 0 ? QStringLiteral("QLabel { background: #d01010; color: "
                                                         "white; font-weight: bold; }")
                                        : QString());
    // Carries the same state as the colour, so it can be read without looking into the style
    // sheet.
    alertCount_->setProperty("unacknowledged", open > 0);
    alertCount_->setVisible(true);
}

// Shows one desktop notice for a whole batch, built from its last row. With three alerts the text
// is that row's rule name and details followed by "(and 2 more)".
void TfrmMain::Alerts_Arrived(const QList<Alert_Row>& alerts) {
    if (alerts.isEmpty()) return;
    const Alert_Row& newest = alerts.back();
    QString text = newest.ruleName + QStringLiteral(": ") + newest.details;
    if (alerts.size() > 1) text += QStringLiteral(" (and %1 more)").arg(alerts.size() - 1);
    os::Show_Desktop_Notice(this, QStringLiteral("Kalvo Remote alert"), text);
}

// Does the part of the start that needs no visible window. The restored placement replaces the
// centred one from the constructor, and the plain caption stands until FormShow sets the full
// title.
void TfrmMain::FormCreate(const QString& appFolder) {
    // Before the data module exists: log calls made here find no connection
    // and are dropped.
    startup::Init_Start(context_, appFolder);
    settings_files::Read_Local_Setup_File(context_);
    context_.values.Session_Tag = startup::Generate_Session_Tag();
    PlacementStore(QStringLiteral("Screen_Main.ini")).restore(this);
    setWindowTitle(QString::fromLatin1(startup::Program_Caption));
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window gets further show events, for instance when it is restored after being minimised.
    // The flag keeps the start from running again.
    if (shown_) return;
    shown_ = true;
    // The first show runs once the window is on screen.
    QMetaObject::invokeMethod(this, &TfrmMain::FormShow, Qt::QueuedConnection);
}

// The flag is set before the signal goes out, so a further call of FormShow returns at once. As
// running_ is still false on this path, FormClose has nothing to undo and logs no disconnect.
void TfrmMain::Terminate(int exitCode) {
    terminationRequested_ = true;
    emit terminateRequested(exitCode);
}

// The real start of the session, run once from the event loop. The two failure checks come first,
// before anything is started or logged. The order after them matters: running_ has to be true
// before the dashboards are shown, and the live listener comes before them.
void TfrmMain::FormShow() {
    if (running_ || terminationRequested_) return;
    Session_Values& v = context_.values;
    if (v.Connect_Failed) {
        Terminate(1);
        return;
    }
    if (v.Release_Too_Old) {
        if (context_.dialogs)
            context_.dialogs->error(
                QStringLiteral("Incorrect Version of Remote Software.\r\rPlease contact your "
                               "software support company for the latest version."),
                this);
        Terminate(1);
        return;
    }
    Image_TavikLogo->setVisible(true);
    Set_Lock_Indicator(1);
    for (QToolButton* b : hiddenAtShow_) b->setVisible(false);
    System_Clock.start();
    // Called by hand so the clock panel is filled now and not after the first second.
    System_ClockTimer();
    v.Connected_User =
        startup::Get_User_Name() + QStringLiteral(", ") + startup::Get_Computer_Name();
    Set_StatusBar_Panel(3, v.Connected_User);
    Set_StatusBar_Panel(1, QStringLiteral(" - "));
    Set_StatusBar_Panel(7, v.Server_Name + QLatin1Char('@') + v.Server_IP);
    // A failover moves the session to another server of the list.
    connect(&context_.session(), &db::Session::serverChanged, this, [this](const QString& server) {
        Set_StatusBar_Panel(7, context_.values.Server_Name + QLatin1Char('@') +
                                   server.left(server.lastIndexOf(QLatin1Char(':'))));
    });
    context_.logbook().Log_Remote_Session(1, QStringLiteral("Connect"));
    // From here a close has work to do: FormClose logs the disconnect and saves the placement only
    // when this is set.
    running_ = true;
    Set_Main_Title();
    // Lets the window paint itself before the statements below take their time.
    QCoreApplication::processEvents();
    Start_Live_Calls();
    // If both dashboards are switched on in the settings, the second call replaces the first, so
    // the graphs are what remains.
    if (v.Dash_Config.Live) Show_Dashboard_Panel(1, 0);
    if (v.Dash_Config.Graph) Show_Dashboard_Panel(0, 1);
    Start_Alert_Desk();
    // Last, so that the statements of the start and of the dashboards' first
    // reads go ahead of it; the figure appears when the count comes back.
    recordCount_ = Request_Database_Records(context_, this, [this](qint64 records) {
        // The callback may come late, so the panel is left alone once the window has closed.
        if (running_)
            Set_StatusBar_Panel(5, QStringLiteral("Records: ") + QString::number(records));
    });
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

// Undoes FormShow. Clearing running_ first makes a second close harmless. The count, the desk and
// the listener go before the panels, so no callback of theirs reaches a panel being freed. The
// placement is saved last, while the window still has its geometry.
void TfrmMain::FormClose() {
    if (!running_) return;
    running_ = false;
    delete recordCount_.data();  // stops a count still running
    delete alertDesk_;
    alertDesk_ = nullptr;
    delete liveCalls_;
    liveCalls_ = nullptr;
    System_Clock.stop();
    Timer_Refresh.stop();
    Free_Live_Panel();
    Free_Graph_Panel();
    context_.logbook().Log_Remote_Session(2, QStringLiteral("Disconnect"));
    Report_CleanUp();
    PlacementStore(QStringLiteral("Screen_Main.ini")).save(this, context_.dialogs);
}

void TfrmMain::Set_Main_Title() {
    // The window manager's title bar shows the caption; the ribbon does not
    // repeat it, so a narrow window does not cut it twice.
    setWindowTitle(startup::Main_Title(context_));
}

void TfrmMain::System_ClockTimer() {
    // English day and month names whatever the machine's language.
    static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    // Takes the time from the context and not from the system directly, so whoever sets the
    // context's clock decides what is shown.
    panels_[9]->setText(
        english.toString(context_.now(), QStringLiteral("ddd, dd MMM yyyy  HH:mm:ss")));
}

void TfrmMain::Timer_RefreshTimer() {
    if (livePanel_) livePanel_->Populate_Live_Data_SQL(context_.values.LiveDisplay_Rows);
}

QString TfrmMain::panelText(int panel) const {
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

// An index outside 0 to 9 is ignored. The repaint draws the text at once, so it can be seen even
// when the caller goes on with long work and does not return to the event loop.
void TfrmMain::Set_StatusBar_Panel(int panel, const QString& text) {
    if (panel < 0 || panel >= panels_.size()) return;
    panels_[panel]->setText(text);
    panels_[panel]->repaint();
}

// Mode 1 opens a fresh progress window, and another mode just closes the one that is open. The old
// window is deleted first in both cases, so there is at most one; deleting an empty pointer does
// nothing.
void TfrmMain::Show_Progress_Delay(int mode, int captionMode, const QString& text) {
    delete progress_.data();
    if (mode != 1) return;
    auto* progress = new TfrmProgressDelay(this);
    if (captionMode == 1)
        progress->setWindowTitle(QStringLiteral("Kalvo Remote: Building Report Data"));
    progress->setText(text);
    // Puts the middle of the progress window over the middle of this one. For a main window
    // centred at (640, 400) and a progress window of 300 x 100, whose own centre is (149, 49), the
    // corner goes to (491, 351).
    progress->move(geometry().center() - progress->rect().center());
    progress->show();
    progress_ = progress;
    // Paints the new window before the caller's work starts. Mouse and keyboard input stays
    // queued, so no click can start something else in between.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// False when no progress window is open, so a caller may ask at any time.
bool TfrmMain::Progress_Cancelled() const {
    return progress_ && progress_->cancelled();
}

// 1 shows the closed lock and 0 the open one. Other values change nothing, so lockState_ keeps its
// last state, or -1 before the first call.
void TfrmMain::Set_Lock_Indicator(int state) {
    if (state != 0 && state != 1) return;
    lockState_ = state;
    AdvButton_Closed->setVisible(state == 1);
    AdvButton_Open->setVisible(state == 0);
}

// The refresh timer stops together with the panel it serves. livePanel_ is a QPointer and becomes
// null by itself on the delete.
void TfrmMain::Free_Live_Panel() {
    if (!livePanel_) return;
    delete livePanel_.data();
    Timer_Refresh.stop();
}

void TfrmMain::Free_Graph_Panel() {
    delete graphPanel_.data();
}

// Turns a panel into a plain child of the dashboard area. Changing the window flags can hide a
// widget, so show() has to come after it. The cast relies on the constructor having given the area
// a QVBoxLayout.
void TfrmMain::Embed_Panel(QWidget* panel) {
    panel->setWindowFlags(Qt::Widget);
    dashboardArea_->layout()->addWidget(panel);
    static_cast<QVBoxLayout*>(dashboardArea_->layout())->setStretchFactor(panel, 1);
    Image_TavikLogo->setVisible(false);
    panel->show();
}

// Shows at most one dashboard. (1, 0) gives the live panel, (0, 1) the graphs and (0, 0) brings
// the logo back. With (1, 1) the live panel is made and then freed again, and the graphs stay.
// Asking for the panel already shown keeps it, with its contents.
void TfrmMain::Show_Dashboard_Panel(int live, int graph) {
    if (live == 1) {
        Free_Graph_Panel();
        if (!livePanel_ && factories_.live) {
            if (Live_Display_Panel* panel = factories_.live(context_, dashboardArea_)) {
                Embed_Panel(panel);
                // Has to be set before the next call, which does nothing while livePanel_ is null.
                livePanel_ = panel;
                Apply_LiveDisplay_Columns();
            }
        }
    } else {
        Free_Live_Panel();
    }
    if (graph == 1) {
        Free_Live_Panel();
        if (!graphPanel_ && factories_.graph) {
            if (Graph_Dashboard_Panel* panel = factories_.graph(context_, dashboardArea_)) {
                Embed_Panel(panel);
                graphPanel_ = panel;
            }
        }
    } else {
        Free_Graph_Panel();
    }
    // Also covers a missing factory or one that returns null: with no panel made, the logo fills
    // the area.
    Image_TavikLogo->setVisible(running_ && !livePanel_ && !graphPanel_);
}

void TfrmMain::Set_Refresh_Timer(bool enabled) {
    if (enabled)
        Timer_Refresh.start();
    else
        Timer_Refresh.stop();
}

// Below level 2 the click has no effect and the settings stay as they are. Otherwise the choice is
// applied first and stored afterwards, so a failed save gives a message but the dashboard still
// switches for this run.
void TfrmMain::Switch_Dashboard(bool live, bool graph) {
    // The dashboard switches need level 2 or more.
    if (context_.values.Password_Level < 2) return;
    context_.values.Dash_Config = {live, graph};
    Show_Dashboard_Panel(live ? 1 : 0, graph ? 1 : 0);
    const QString failed = settings_files::Save_Dash_Config(context_, live, graph);
    if (!failed.isEmpty() && context_.dialogs) context_.dialogs->error(failed, this);
}

void TfrmMain::AdvGlow_ShowLiveClick() {
    Switch_Dashboard(true, false);
}
// Passes false for both, so it closes the graphs as well as the live panel.
void TfrmMain::AdvGlow_HideLiveClick() {
    Switch_Dashboard(false, false);
}
void TfrmMain::AdvGlow_ShowGraphsClick() {
    Switch_Dashboard(false, true);
}

// Level 9 opens everything; levels 1 and 5 open the ordinary buttons but not the level nine ones.
// Level 5 thus gives true for "&Extension" and false for "Carrier &Bills". Level 2 may switch
// dashboards yet gets none of these buttons.
bool Edit_Button_Enabled(int level, bool pinBudgets) {
    return level == 9 || (!pinBudgets && (level == 1 || level == 5));
}

// Changes the enabled state but not the visibility, so the buttons FormShow has hidden stay hidden
// at level 9 too.
void TfrmMain::Enable_Edit_Buttons(int level) {
    for (QToolButton* b : levelButtons_)
        b->setEnabled(Edit_Button_Enabled(level, levelNineButtons_.contains(b)));
}

void TfrmMain::Apply_LiveDisplay_Columns() {
    if (livePanel_) livePanel_->Apply_LiveDisplay_Columns();
}

void TfrmMain::Apply_Code_Masking() {
    if (livePanel_) livePanel_->Apply_Code_Masking();
}

void TfrmMain::Update_Graph_Counters() {
    if (graphPanel_) graphPanel_->Update_Graph_Counters();
}

// The level is read back from the context after the window closes, whatever the user did there. If
// it is unchanged, the two calls just set the same state again. An open live panel is told as
// well, so its code masking is applied anew.
void TfrmMain::Enter_Password() {
    TfrmPassword window(context_, this);
    context_.Show_Modal(window);
    Enable_Edit_Buttons(context_.values.Password_Level);
    Apply_Code_Masking();
}

void TfrmMain::AdvPreviewMenuButtonClick() {
    // The menu opens under whichever lock button is showing, as a hidden one gives no sensible
    // position.
    QWidget* anchor = AdvButton_Closed->isVisible() ? AdvButton_Closed : AdvButton_Open;
    menu_->popupUnder(anchor);
}

// The menu items are not disabled by level, so the check is made here: the audit trail needs level
// 5 or 9 and the exceptions level 9. With a lower level the choice is ignored without a message.
void TfrmMain::AdvPreviewMenuSubMenuItemClick(int index) {
    const int level = context_.values.Password_Level;
    switch (index) {
        case 0:
            Enter_Password();
            break;
        case 1:
            if (level == 5 || level == 9) {
                TfrmAuditTrail window(context_, this);
                context_.Show_Modal(window);
            }
            break;
        case 2:
            if (level == 9) {
                TfrmExceptions window(context_, this);
                context_.Show_Modal(window);
            }
            break;
        default:
            break;
    }
}

// The leading colons pick the free function of the same name; without them the name would mean
// this member.
void TfrmMain::Report_CleanUp() {
    ::Report_CleanUp(context_);
}

void TfrmMain::Bring_To_Front() {
    // Raising a minimised window does not restore it, so that comes first.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}
