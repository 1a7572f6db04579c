// address_tool: records the database server's address beside the programs.

#include <QApplication>

#include "address_tool/Main.h"
#include "platform/widgets/message_dialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Same configuration folder as the workstation program: the window's
    // placement file sits beside the workstation's own.
    QApplication::setOrganizationName(QStringLiteral("Tavik"));
    QApplication::setApplicationName(QStringLiteral("Kalvo"));
    const QString title = QStringLiteral("Ostra Server Address");
    QApplication::setApplicationDisplayName(title);
    MessageDialogs dialogs(title);

    address_tool::TfrmMain window(QCoreApplication::applicationDirPath(), dialogs);
    window.show();
    return app.exec();
}
