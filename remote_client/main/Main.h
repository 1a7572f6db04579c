#pragma once

#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "remote_client/main/DashboardPanels.h"
#include "remote_client/main/MainServices.h"

class AppContext;
namespace db {
class AsyncQuery;
}
class QStatusBar;
class QToolButton;
class RibbonApplicationMenu;
class RibbonBar;
class TfrmProgressDelay;
class Alert_Desk;
class Live_Calls_Listener;
struct Alert_Row;

// Whether the password level enables a button of the Edit page, "Extension
// Budgets" and " Live Call Records " (levels 1, 5, 9), or, `pinBudgets`,
// "Pin Numbers Budgets" and "Alert Rules" (level 9 only).
bool Edit_Button_Enabled(int level, bool pinBudgets);

// The shell of remote_client: the ribbon that opens every other window, the
// dashboard area, the status bar and clock, and the services the other
// windows call.
class TfrmMain : public QMainWindow, public MainServices {
    Q_OBJECT
public:
    static constexpr int Panel_Count = 10;

    // Runs FormCreate: the workstation key, the session defaults, the local
    // setup file and the session tag. `appFolder` is the program's folder.
    TfrmMain(AppContext& context, const QString& appFolder, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // How the two embedded dashboards are made (set by the program entry).
    void setDashboardFactories(Dashboard_Factories factories) { factories_ = std::move(factories); }

    QString panelText(int panel) const;
    bool terminationRequested() const { return terminationRequested_; }
    int lockState() const { return lockState_; }
    RibbonBar* ribbon() const { return ribbon_; }
    RibbonApplicationMenu* applicationMenu() const { return menu_; }
    Live_Display_Panel* livePanel() const { return livePanel_; }
    Graph_Dashboard_Panel* graphPanel() const { return graphPanel_; }
    bool refreshTimerActive() const { return Timer_Refresh.isActive(); }
    int refreshInterval() const { return Timer_Refresh.interval(); }
    // The listener for new calls; null where the server does not tell of them
    // (the live panel then refreshes on the short timer).
    Live_Calls_Listener* liveCalls() const { return liveCalls_; }
    // The alerts heard on the session; null before the first show and where
    // the server keeps no alerts.
    Alert_Desk* alertDesk() const { return alertDesk_; }
    // The status bar's count of unacknowledged alerts.
    QLabel* alertCount() const { return alertCount_; }

    // MainServices
    void Set_StatusBar_Panel(int panel, const QString& text) override;
    void Show_Progress_Delay(int mode, int captionMode, const QString& text) override;
    void Set_Lock_Indicator(int state) override;
    bool Progress_Cancelled() const override;
    void Show_Dashboard_Panel(int live, int graph) override;
    void Set_Refresh_Timer(bool enabled) override;
    void Report_CleanUp() override;

    void Enable_Edit_Buttons(int level);
    void Apply_LiveDisplay_Columns();
    void Apply_Code_Masking();
    void Update_Graph_Counters();
    void Enter_Password();
    // Opens the Alerts window (a click on the status bar's count).
    void Show_Alerts();

    // Brings the window forward when a second copy asks for it.
    void Bring_To_Front();

signals:
    // The start cannot go on (no connection, too old a database): the
    // program entry ends the run with this exit code.
    void terminateRequested(int exitCode);

public slots:
    void FormShow();
    void System_ClockTimer();
    void Timer_RefreshTimer();
    void AdvGlow_ShowLiveClick();
    void AdvGlow_HideLiveClick();
    void AdvGlow_ShowGraphsClick();
    void AdvPreviewMenuButtonClick();
    void AdvPreviewMenuSubMenuItemClick(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate(const QString& appFolder);
    void FormClose();
    void Build_Ribbon();
    void Build_Status_Bar();
    void Set_Main_Title();
    void Terminate(int exitCode);
    void Switch_Dashboard(bool live, bool graph);
    void Free_Live_Panel();
    void Free_Graph_Panel();
    void Embed_Panel(QWidget* panel);
    void Start_Alert_Desk();
    void Start_Live_Calls();
    void Show_Alert_Count(int open);
    void Alerts_Arrived(const QList<Alert_Row>& alerts);

    AppContext& context_;
    Dashboard_Factories factories_;
    RibbonBar* ribbon_ = nullptr;
    RibbonApplicationMenu* menu_ = nullptr;
    QToolButton* AdvButton_Closed = nullptr;
    QToolButton* AdvButton_Open = nullptr;
    QList<QToolButton*> levelButtons_;      // the buttons Enable_Edit_Buttons sets
    QList<QToolButton*> levelNineButtons_;  // "Pin Numbers Budgets", "Alert Rules"
    QList<QToolButton*> hiddenAtShow_;      // the buttons FormShow hides
    QList<QLabel*> panels_;
    QLabel* alertCount_ = nullptr;
    Alert_Desk* alertDesk_ = nullptr;
    Live_Calls_Listener* liveCalls_ = nullptr;
    QLabel* Image_TavikLogo = nullptr;
    QWidget* dashboardArea_ = nullptr;
    QPointer<Live_Display_Panel> livePanel_;
    QPointer<Graph_Dashboard_Panel> graphPanel_;
    QTimer System_Clock;
    QTimer Timer_Refresh;
    QPointer<TfrmProgressDelay> progress_;
    QPointer<QObject> recordCount_;  // the status bar's record count, while it runs
    bool shown_ = false;
    bool running_ = false;
    bool terminationRequested_ = false;
    int lockState_ = -1;
};
