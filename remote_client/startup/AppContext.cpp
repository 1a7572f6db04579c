#include "remote_client/startup/AppContext.h"

#include <QDialog>
#include <QGuiApplication>

AppContext::AppContext()
    : Show_Modal([](QDialog& dialog) { return dialog.exec(); }),
      session_(std::make_unique<db::Session>()),
      logbook_(*this) {
    // The hourglass while a statement or a reconnect keeps the window
    // waiting (input is held back meanwhile).
    session_->setWaitIndicator([](bool waiting) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

AppContext::~AppContext() = default;

QString AppContext::appFile(const QString& name) const {
    static const QString reports = QStringLiteral("reports/");
    if (!values.Reports_Folder.isEmpty() && name.startsWith(reports))
        return values.Reports_Folder + name.mid(reports.size());
    return values.App_Folder + name;
}
