#pragma once

#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QTimer>

#include "remote_client/main/MainServices.h"

class AppContext;
class QStatusBar;

// The shell of remote_client: dashboard area, status bar and clock, and the
// services the other windows call.
class TfrmMain : public QMainWindow, public MainServices {
    Q_OBJECT
public:
    static constexpr int Panel_Count = 10;

    // Runs FormCreate: the workstation key, the session defaults, the local
    // setup file and the session tag. `appFolder` is the program's folder.
    TfrmMain(AppContext& context, const QString& appFolder, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The status-bar panel's current text.
    QString panelText(int panel) const;
    bool terminationRequested() const { return terminationRequested_; }
    int lockState() const { return lockState_; }

    void Set_StatusBar_Panel(int panel, const QString& text) override;
    void Show_Progress_Delay(int mode, int captionMode, const QString& text) override;
    void Set_Lock_Indicator(int state) override;
    void Show_Dashboard_Panel(int live, int graph) override;
    void Set_Refresh_Timer(bool enabled) override;
    void Report_CleanUp() override;

    // Brings the window forward when a second copy asks for it.
    void Bring_To_Front();

signals:
    // The start cannot go on (no connection, too old a database): the
    // program entry ends the run with this exit code.
    void terminateRequested(int exitCode);

public slots:
    void FormShow();
    void System_ClockTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QString& appFolder);
    void FormClose();
    void Set_Main_Title();
    void Terminate(int exitCode);

    AppContext& context_;
    QList<QLabel*> panels_;
    QLabel* Image_TavikLogo = nullptr;
    QWidget* dashboardArea_ = nullptr;
    QTimer System_Clock;
    QWidget* progress_ = nullptr;
    bool shown_ = false;
    bool running_ = false;
    bool terminationRequested_ = false;
    int lockState_ = -1;
};
