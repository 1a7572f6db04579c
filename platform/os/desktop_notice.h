#pragma once

#include <QObject>
#include <QString>

namespace os {

// A short message in the desktop's own notification area, where the desktop
// has one (a system tray); nothing where it has none. The tray icon is made
// on the first message and lives as long as `owner`. True when shown.
bool Show_Desktop_Notice(QObject* owner, const QString& title, const QString& text);

}  // namespace os
