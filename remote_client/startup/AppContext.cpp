#include "remote_client/startup/AppContext.h"

#include <QCursor>
#include <QGuiApplication>

#include "platform/widgets/dialog_service.h"

namespace {

// The hourglass while a statement or a reconnect keeps the window waiting
// (input is held back meanwhile).
void Show_Waits(db::Session& session) {
    session.setWaitIndicator([](bool waiting) {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

}  // namespace

AppContext::AppContext() : session_(std::make_unique<db::Session>()), logbook_(*this) {
    Show_Waits(*session_);
}

AppContext::~AppContext() = default;

QString AppContext::appFile(const QString& name) const {
    static const QString reports = QStringLiteral("reports/");
    if (!values.Reports_Folder.isEmpty() && name.startsWith(reports))
        return values.Reports_Folder + name.mid(reports.size());
    return values.App_Folder + name;
}

void AppContext::Set_Report_Server(const db::ConnectOptions& options) {
    if (reportSession_) reportSession_->close();
    reportSession_.reset();
    reportOptions_ = options;
    reportState_ = Report_Server::Configured;
}

void AppContext::Report_Server_Unreachable(const QString& reason) {
    reportState_ = Report_Server::Unreachable;
    QStringList servers;
    for (const db::ServerAddress& a : reportOptions_.serverList())
        servers << QStringLiteral("%1:%2").arg(a.host).arg(a.port);
    const QString server = servers.join(QStringLiteral(", "));
    if (Report_Server_Warning)
        Report_Server_Warning(server, reason);
    else if (dialogs)
        dialogs->warning(QStringLiteral("The reporting server %1 cannot be reached.\r\rReports "
                                        "and dashboards read from the main server until the "
                                        "program is restarted.")
                             .arg(server));
}

// Whether the server reads the calls to this login through its code masks
// (the views of the login's own schema); asked once, on the main session.
bool AppContext::Server_Masks_Codes() {
    if (!serverMasksCodes_) {
        try {
            serverMasksCodes_ =
                session_
                    ->exec(QStringLiteral("SELECT to_regclass(format('%I.telephonecalls', "
                                          "current_user)) IS NOT NULL"))
                    .text(0, 0) == QLatin1String("t");
        } catch (const db::Error&) {
            return false;  // asked again next time
        }
    }
    return *serverMasksCodes_;
}

db::Session& AppContext::reportSession() {
    // A standby holds no session's password level, so where the server masks
    // the codes it masks every one there: at the levels that read codes in
    // clear the primary reads.
    if ((values.Password_Level == 5 || values.Password_Level == 9) && Server_Masks_Codes())
        return *session_;
    if (reportState_ == Report_Server::Connected) {
        if (!reportSession_->connectionLost()) return *reportSession_;
        // The replica went away after it answered: said once, as when it
        // never answered, and the main server reads from here on.
        Report_Server_Unreachable(QStringLiteral("the connection was lost"));
        return *session_;
    }
    // A read that comes while the replica connects (a timer's) goes to the
    // primary rather than wait for it.
    if (reportState_ != Report_Server::Configured) return *session_;
    reportState_ = Report_Server::Connecting;
    auto replica = std::make_unique<db::Session>();
    Show_Waits(*replica);
    try {
        replica->open(reportOptions_);
    } catch (const db::Error& e) {
        Report_Server_Unreachable(e.message());
        return *session_;
    }
    reportSession_ = std::move(replica);
    reportState_ = Report_Server::Connected;
    return *reportSession_;
}
