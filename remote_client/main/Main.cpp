#include "remote_client/main/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLocale>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/os/system_info.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "remote_client/main/ProgressDelay.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/SettingsFiles.h"
#include "remote_client/startup/Startup.h"
#include "remote_client/startup/WorkTables.h"

namespace {
const int Panel_Widths[TfrmMain::Panel_Count] = {5, 20, 5, 200, 5, 110, 5, 200, 5, 0};
}

TfrmMain::TfrmMain(AppContext& context, const QString& appFolder, QWidget* parent)
    : QMainWindow(parent), context_(context) {
    setObjectName(QStringLiteral("frmMain"));
    context_.services = this;
    resize(1200, 760);

    dashboardArea_ = new QWidget(this);
    dashboardArea_->setObjectName(QStringLiteral("Panel_Dashboard"));
    auto* layout = new QVBoxLayout(dashboardArea_);
    Image_TavikLogo = new QLabel(dashboardArea_);
    Image_TavikLogo->setObjectName(QStringLiteral("Image_TavikLogo"));
    Image_TavikLogo->setAlignment(Qt::AlignCenter);
    Image_TavikLogo->setText(QStringLiteral("<span style='font-size:28pt; color:#1f4e79; font-weight:600'>Kalvo</span>"
                                            "<span style='font-size:28pt; color:#7f7f7f'> Remote</span>"));
    Image_TavikLogo->setVisible(false);
    layout->addWidget(Image_TavikLogo);
    setCentralWidget(dashboardArea_);

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    for (int i = 0; i < Panel_Count; ++i) {
        auto* label = new QLabel(bar);
        label->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
        if (Panel_Widths[i] > 0) label->setFixedWidth(Panel_Widths[i]);
        if (i == 1 || i == 9) label->setAlignment(Qt::AlignCenter);
        if (i == 9)
            bar->addWidget(label, 1);
        else
            bar->addWidget(label);
        panels_.append(label);
    }

    System_Clock.setInterval(1000);
    connect(&System_Clock, &QTimer::timeout, this, &TfrmMain::System_ClockTimer);

    FormCreate(appFolder);
}

TfrmMain::~TfrmMain() {
    if (context_.services == this) context_.services = nullptr;
}

void TfrmMain::FormCreate(const QString& appFolder) {
    // Before the data module exists: log calls made here find no connection
    // and are dropped.
    context_.values.User_Bcc = startup::Find_Volume_Serial(context_, os::systemRoot());
    startup::Init_Globals(context_, appFolder);
    settings_files::Read_Local_Setup_File(context_);
    context_.values.Session_Tag = startup::Generate_Session_Tag();
    PlacementStore(QStringLiteral("Screen_Main.ini")).restore(this);
    setWindowTitle(QString::fromLatin1(startup::Program_Caption));
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // The first show runs once the window is on screen.
    QMetaObject::invokeMethod(this, &TfrmMain::FormShow, Qt::QueuedConnection);
}

void TfrmMain::Terminate(int exitCode) {
    terminationRequested_ = true;
    emit terminateRequested(exitCode);
}

void TfrmMain::FormShow() {
    Session_Values& v = context_.values;
    if (v.Connect_Failed) {
        Terminate(1);
        return;
    }
    if (v.Release_Too_Old) {
        if (context_.dialogs)
            context_.dialogs->error(QStringLiteral("Incorrect Version of Remote Software.\r\rPlease contact your "
                                                   "software support company for the latest version."),
                                    this);
        Terminate(1);
        return;
    }
    Image_TavikLogo->setVisible(true);
    Set_Lock_Indicator(1);
    System_Clock.start();
    System_ClockTimer();
    v.Connected_User = startup::Get_User_Name() + QStringLiteral(", ") + startup::Get_Computer_Name();
    Set_StatusBar_Panel(3, v.Connected_User);
    Set_StatusBar_Panel(1, QStringLiteral(" - "));
    Set_StatusBar_Panel(7, v.Server_Name + QLatin1Char('@') + v.Server_IP);
    Set_StatusBar_Panel(5, QStringLiteral("Records: ") + QString::number(Get_Database_Records(context_)));
    context_.logbook().Log_Remote_Session(1, QStringLiteral("Connect"));
    running_ = true;
    Set_Main_Title();
    QCoreApplication::processEvents();
    if (v.Dash_Config.Live) Show_Dashboard_Panel(1, 0);
    if (v.Dash_Config.Graph) Show_Dashboard_Panel(0, 1);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

void TfrmMain::FormClose() {
    if (!running_) return;
    running_ = false;
    System_Clock.stop();
    context_.logbook().Log_Remote_Session(2, QStringLiteral("Disconnect"));
    Report_CleanUp();
    PlacementStore(QStringLiteral("Screen_Main.ini")).save(this);
}

void TfrmMain::Set_Main_Title() { setWindowTitle(startup::Main_Title(context_)); }

void TfrmMain::System_ClockTimer() {
    // English day and month names whatever the machine's language.
    static const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    panels_[9]->setText(english.toString(context_.now(), QStringLiteral("ddd, dd MMM yyyy  HH:mm:ss")));
}

QString TfrmMain::panelText(int panel) const {
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

void TfrmMain::Set_StatusBar_Panel(int panel, const QString& text) {
    if (panel < 0 || panel >= panels_.size()) return;
    panels_[panel]->setText(text);
    panels_[panel]->repaint();
}

void TfrmMain::Show_Progress_Delay(int mode, int captionMode, const QString& text) {
    delete progress_;
    progress_ = nullptr;
    if (mode != 1) return;
    auto* progress = new TfrmProgressDelay(this);
    if (captionMode == 1) progress->setWindowTitle(QStringLiteral("Kalvo Remote: Building Report Data"));
    progress->setText(text);
    progress->show();
    progress_ = progress;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmMain::Set_Lock_Indicator(int state) {
    if (state != 0 && state != 1) return;
    lockState_ = state;
}

void TfrmMain::Show_Dashboard_Panel(int live, int graph) {
    // The embedded dashboards plug in here.
    Q_UNUSED(live);
    Q_UNUSED(graph);
}

void TfrmMain::Set_Refresh_Timer(bool enabled) { Q_UNUSED(enabled); }

void TfrmMain::Report_CleanUp() { ::Report_CleanUp(context_); }

void TfrmMain::Bring_To_Front() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}
