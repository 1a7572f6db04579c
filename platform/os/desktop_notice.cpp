/*
 * Shows a message through a single tray icon per owner, found again by its object name instead of
 * being remembered in a variable.
 */
#include "platform/os/desktop_notice.h"

#include <QApplication>
#include <QSystemTrayIcon>

namespace os {

bool Show_Desktop_Notice(QObject* owner, const QString& title, const QString& text) {
    if (!owner || !QSystemTrayIcon::isSystemTrayAvailable()) return false;
    auto* tray = owner->findChild<QSystemTrayIcon*>(QStringLiteral("DesktopNotice"),
                                                    Qt::FindDirectChildrenOnly);
    if (!tray) {
        tray = new QSystemTrayIcon(QApplication::windowIcon(), owner);
        // The lookup above matches this name; without it each message would add another icon.
        tray->setObjectName(QStringLiteral("DesktopNotice"));
        tray->show();
    }
    tray->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

}  // namespace os
