// address_tool: records the database server's address beside the programs.

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>
#include <string_view>

#include "address_tool/Main.h"
#include "platform/os/system_info.h"
#include "platform/widgets/message_dialogs.h"

namespace {

const char Usage[] =
    "Usage: address_tool\n"
    "Shows a window that sets the address of the server Kalvo Remote connects to\n"
    "(server_info.kvx, beside the programs or in the user's configuration folder).\n"
    "It needs a display.\n"
    "\n"
    "  -h, --help   this text\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so without a display too: --help with the
    // usage on standard output; a bad argument, and a start with no display
    // to show the window on, in one line on standard error each (not Qt's
    // abort).
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "address_tool: unknown argument \"%s\" (see address_tool --help)\n",
                     argv[i]);
        return 1;
    }
    if (!os::displayAvailable()) {
        std::fputs(
            "address_tool: no display to show the window on; start it on a desktop or with DISPLAY "
            "set\n",
            stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Same configuration folder as the workstation program: the window's
    // placement file sits beside the workstation's own.
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("Kalvo"));
    // The program's title captions its message boxes. It is not set as the
    // application display name, which the platform would append to the
    // window's own caption.
    MessageDialogs dialogs(QStringLiteral("Ostra Server Address"));

    // server_info.kvx goes where the workstation program reads it: beside
    // both programs, or in an installation the user's configuration folder.
    const os::ProgramFolders folders =
        os::programFolders(QCoreApplication::applicationDirPath(), QStringLiteral("reports"),
                           QStringLiteral("kalvo-remote"),
                           QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    address_tool::TfrmMain window(folders.settings, dialogs);
    window.show();
    return app.exec();
}
