// `remote_client --report` as a whole process against a server on any port:
// the runner's own entry (the same settings folder files, data module,
// report window, template and output files) with the session values the
// program fixes (port, database) taken from the command line, so a bench
// server on a free port and its streaming replica ([Reports] Host=/Port= in
// the folder's workstation.kvx) can be timed from outside, exec to exit.
//
//   bench_report_command SETTINGS_FOLDER PORT DATABASE -- RUNNER_ARGUMENTS...
// e.g. bench_report_command /tmp/ws 25432 calls -- --report extension-overview
//          --range This-Month --pdf /tmp/o.pdf

#include <QApplication>
#include <cstdio>

#include "remote_client/main/Modal_Windows.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"

int main(int argc, char** argv) {
    if (argc < 6 || QByteArray(argv[4]) != "--") {
        std::fprintf(stderr,
                     "usage: bench_report_command SETTINGS_FOLDER PORT DATABASE -- "
                     "RUNNER_ARGUMENTS...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppContext context;
    Use_Modal_Windows(context);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    startup::Init_Globals(context, folder);
    context.values.Server_Port = static_cast<quint16>(QByteArray(argv[2]).toUInt());
    context.values.Server_Alias = QString::fromLocal8Bit(argv[3]);
    settings_files::Read_Local_Setup_File(context);
    context.values.Session_Tag = startup::Generate_Session_Tag();
    QStringList arguments;
    for (int i = 5; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    Runner_Streams streams;
    streams.out = [](const QString& text) { std::fputs(text.toLocal8Bit().constData(), stdout); };
    streams.err = [](const QString& line) {
        std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    };
    return Run_Report_Command(context, arguments, streams);
}
