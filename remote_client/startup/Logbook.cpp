#include "remote_client/startup/Logbook.h"

#include "remote_client/startup/AppContext.h"

namespace {
// Without a connection the entry is dropped, as any other failure of a log
// call is.
bool usable(db::Session& session) {
    return session.isOpen() || session.connectionLost();
}
}  // namespace

void Logbook::Log_Exception(const QString& Source, const QString& Message,
                            const QString& ExceptionType) {
    db::Session& session = context_.session();
    if (!usable(session)) return;
    try {
        session.exec(
            QStringLiteral(
                "INSERT INTO Exceptions (Source, Message, ExceptionType) VALUES ($1, $2, $3)"),
            {Source, Message, ExceptionType});
    } catch (const db::Error&) {
        // Nowhere left to report it.
    }
}

bool Logbook::Audit_Failed(const QString& reason) {
    ++auditFailures_;
    lastAuditFailure_ = reason;
    return false;
}

bool Logbook::Parse_AuditTrail_Table(int AuditType, int ItemID, const QString& ItemName,
                                     const QString& AuditSource) {
    db::Session& session = context_.session();
    if (!usable(session)) return Audit_Failed(QStringLiteral("not connected to the server"));
    try {
        session.exec(
            QStringLiteral("INSERT INTO AuditTrails (AuditType, ItemID, ItemName, AuditSource) "
                           "VALUES ($1::integer, $2::integer, $3, $4)"),
            {AuditType, ItemID, ItemName, AuditSource});
    } catch (const db::Error& e) {
        Log_Exception(QStringLiteral("frmMain"), e.message(),
                      QStringLiteral("Parse_AuditTrail_Table SQL Query Failed"));
        return Audit_Failed(e.message());
    }
    return true;
}

void Logbook::Log_Remote_Session(int EventID, const QString& EventStr) {
    db::Session& session = context_.session();
    if (!usable(session)) return;
    try {
        session.exec(
            QStringLiteral(
                "INSERT INTO Remote_SessionLog (Connect_User, Connect_DateTime, EventID, EventStr) "
                "VALUES ($1, $2::timestamp, $3::integer, $4)"),
            {context_.values.Connected_User,
             context_.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), EventID, EventStr});
    } catch (const db::Error&) {
        // Session entries are informative only.
    }
}
