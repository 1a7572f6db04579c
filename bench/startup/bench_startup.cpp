// One start of the workstation, timed from process start to the main window
// shown with its status bar filled (connection, release check, loaders,
// record count, "Connect" entry). Prints the milliseconds.
//
// Run by scripts/bench with the folder of a workstation (settings files)
// and the port of the bench server as arguments.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "platform/widgets/message_dialogs.h"
#include "remote_client/main/Main.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Startup.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup WORKSTATION_FOLDER PORT DATABASE\n");
        return 2;
    }
    QApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    MessageDialogs dialogs(QStringLiteral("bench"));
    AppContext context;
    context.dialogs = &dialogs;
    TfrmMain window(context, folder);
    // The fixed port and alias point at the bench server instead.
    context.values.Server_Port = static_cast<quint16>(QByteArray(argv[2]).toInt());
    context.values.Server_Alias = QString::fromLocal8Bit(argv[3]);
    TDataModule1 dataModule(context);
    dataModule.DataModuleCreate();
    if (context.values.Connect_Failed) return 1;
    window.show();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (window.panelText(5).startsWith(QStringLiteral("Records: "))) {
            std::printf("%.1f\n", clock.nsecsElapsed() / 1e6);
            window.close();
            app.quit();
        }
    });
    poll.start(1);
    return app.exec();
}
