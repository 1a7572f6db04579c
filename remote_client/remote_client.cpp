// remote_client: the call-accounting workstation.

#include <QApplication>

#include "platform/os/single_instance.h"
#include "platform/widgets/message_dialogs.h"
#include "remote_client/Program_Windows.h"
#include "remote_client/mail/Alert_Watcher.h"
#include "remote_client/main/Init_Application.h"
#include "remote_client/main/Main.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/main/ProgressDelay.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Start_Connection.h"
#include "remote_client/startup/Startup.h"

int main(int argc, char** argv) {
    // The report runner: the same program without its windows on screen, so
    // a scheduled report reads the settings and templates the windows read.
    // The alert watcher, the same way: alerts by e-mail from a machine that
    // runs all the time.
    if (Is_Watch_Command(argc, argv)) return Alert_Watcher_Main(argc, argv);
    if (Is_Report_Command(argc, argv)) return Report_Runner_Main(argc, argv);
    QApplication app(argc, argv);
    Init_Application();
    MessageDialogs dialogs(QString::fromLatin1(startup::Application_Title));

    os::SingleInstanceGuard guard(QString::fromLatin1(startup::Instance_Guard_Name));
    if (guard.anotherInstanceRunning()) {
        guard.activateOther();
        dialogs.warning(startup::Second_Copy_Warning());
        return 0;
    }

    AppContext context;
    const Program_Folders folders = Find_Program_Folders();
    // Connecting and the start's reads go on on a thread of their own while
    // the main window is built; the data module takes them up.
    startup::Init_Start(context, folders.settings);
    Start_Connection start(Start_Request_For(context));

    Use_Modal_Windows(context);
    context.dialogs = &dialogs;
    TfrmMain mainWindow(context, folders.settings);
    context.values.Reports_Folder = folders.reports;
    Register_Program_Windows(context, mainWindow);
    TDataModule1 dataModule(context);
    dataModule.DataModuleCreate(&start);
    TfrmProgressDelay progress(&mainWindow);
    progress.hide();

    QObject::connect(&guard, &os::SingleInstanceGuard::activationRequested, &mainWindow,
                     &TfrmMain::Bring_To_Front);
    QObject::connect(
        &mainWindow, &TfrmMain::terminateRequested, &app,
        [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    mainWindow.show();
    return app.exec();
}
