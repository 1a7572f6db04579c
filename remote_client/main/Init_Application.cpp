/*
 * Names the application for Qt and finds its settings and reports folders; the names must be set
 * first, as AppConfigLocation contains them.
 */
#include "remote_client/main/Init_Application.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include "platform/os/system_info.h"

void Init_Application() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavik"));
    QCoreApplication::setApplicationName(QStringLiteral("Kalvo"));
}

Program_Folders Find_Program_Folders() {
    const os::ProgramFolders f =
        os::programFolders(QCoreApplication::applicationDirPath(), QStringLiteral("reports"),
                           QString::fromLatin1(Package_Name),
                           QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    // Joined without a separator, so f.data has to end in a slash.
    return {f.settings, f.data + QStringLiteral("reports/")};
}
