// One start of the workstation, the same steps as remote_client's entry
// (application set-up, single-instance guard, the connection begun on its
// thread, main window, window registrations, data module taking the
// connection up, main window shown), ended at the loaded main window: when the
// main window's first-show step (release check, loaders, status bar,
// "Connect" entry) has returned. Prints the wall-clock time of that moment
// in microseconds since the epoch, so that the caller, who notes the time
// before it starts the process, measures the whole process: exec, library
// loading, Qt start and connecting included. Then it sends
// "SELECT 'kalvo-bench-end'", which marks the end of the start's statements
// in a server log.
//
//   bench_startup WORKSTATION_FOLDER PORT DATABASE
//
// The port and database replace the program's fixed ones, so that the bench
// server can stand anywhere; the guard's name is this process's own, so that
// a copy of the program running beside the bench does not end the start.

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <chrono>
#include <cstdio>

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

namespace {

long long epochMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The main window's first show is a queued call posted while it is shown;
// this filter delivers that call itself and notes when it has returned
// (nested event loops inside it cannot end the clock early).
class FirstShowClock : public QObject {
public:
    FirstShowClock(QObject* window, QEventLoop& loop) : window_(window), loop_(loop) {}
    long long loadedAt = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::MetaCall || inside_ || loadedAt)
            return false;
        inside_ = true;
        window_->event(event);
        inside_ = false;
        loadedAt = epochMicroseconds();
        loop_.quit();
        return true;
    }

private:
    QObject* window_;
    QEventLoop& loop_;
    bool inside_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup WORKSTATION_FOLDER PORT DATABASE\n");
        return 2;
    }
    // The program's own first steps, on its command line without arguments
    // (the bench's own are not the program's), so that this binary needs
    // every library remote_client needs and its start maps the same ones.
    if (Is_Watch_Command(1, argv)) return Alert_Watcher_Main(1, argv);
    if (Is_Report_Command(1, argv)) return Report_Runner_Main(1, argv);
    QApplication app(argc, argv);
    Init_Application();
    MessageDialogs dialogs(QString::fromLatin1(startup::Application_Title));
    os::SingleInstanceGuard guard(
        QStringLiteral("kalvo-bench-startup-%1").arg(QCoreApplication::applicationPid()));

    AppContext context;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto aimAtBenchServer = [&] {
        context.values.Server_Port = static_cast<quint16>(QByteArray(argv[2]).toInt());
        context.values.Server_Alias = QString::fromLocal8Bit(argv[3]);
    };
    startup::Init_Start(context, folder);
    aimAtBenchServer();
    Start_Connection start(Start_Request_For(context));

    Use_Modal_Windows(context);
    context.dialogs = &dialogs;
    TfrmMain window(context, folder);
    Register_Program_Windows(context, window);
    aimAtBenchServer();  // the window's start set the defaults again
    TDataModule1 dataModule(context);
    dataModule.DataModuleCreate(&start);
    // A start that did not take up the connection begun early is not the
    // program's start.
    if (!start.taken()) return 1;
    if (context.values.Connect_Failed) return 1;
    TfrmProgressDelay progress(&window);
    progress.hide();

    // A loop of our own: the application's quit would close the main window
    // (and send its closing statements) before the end marker.
    QEventLoop loop;
    FirstShowClock clock(&window, loop);
    window.installEventFilter(&clock);
    window.show();
    loop.exec();
    if (!clock.loadedAt || window.panelText(3).isEmpty()) return 1;
    std::printf("%lld\n", clock.loadedAt);
    // For a server that logs statements: what follows is not the start's.
    context.session().exec(QStringLiteral("SELECT 'kalvo-bench-end'"));
    window.close();
    return 0;
}
