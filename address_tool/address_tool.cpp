// address_tool: records the database server's address beside the programs.

#include <QApplication>
#include <QStandardPaths>

#include "address_tool/Main.h"
#include "platform/os/system_info.h"
#include "platform/widgets/message_dialogs.h"

int main(int argc, char** argv) {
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
