/*
 * Stores exception, audit and session entries through functions on the server and reports those it
 * could not store. The logging calls build a Log_Entry, and Write picks the statement by the
 * entry's type. Exception and session entries are sent once through write(); audit entries go
 * through Write_Audit, which may send an entry a second time under the same key. A db::Error ends
 * here as a false result and a report, and the last failed audit entry is kept for another try.
 */
#include "remote_client/startup/Logbook.h"

#include <QtGlobal>

#include "platform/widgets/dialog_service.h"
#include "remote_client/startup/AppContext.h"

namespace {
// Without a connection the entry is dropped: nothing has been connected yet.
bool usable(db::Session& session) {
    // A session that lost its connection still counts as usable: the write is tried, and its
    // failure is then reported and not silently dropped.
    return session.isOpen() || session.connectionLost();
}

QString describe(const Log_Entry& entry) {
    struct {
        QString operator()(const Exception_Entry& e) const {
            return QStringLiteral("exception log (%1, %2): %3")
                .arg(e.Source, e.ExceptionType, e.Message);
        }
        QString operator()(const Audit_Entry& a) const {
            // The number is filled in first and both texts in one call, so a "%2" inside a source
            // or item name is not taken for a place marker.
            return QStringLiteral("audit trail (%1, %2): %3")
                .arg(a.ItemID)
                .arg(a.AuditSource, a.ItemName);
        }
        QString operator()(const Session_Entry& s) const {
            return QStringLiteral("session log (%1): %2").arg(s.Connect_User, s.EventStr);
        }
    } text;
    return std::visit(text, entry);
}
}  // namespace

// Lets db::Error through; the callers turn it into a result. A new kind of entry needs an overload
// here and in describe(), or std::visit does not compile.
void Logbook::Write(db::Session& session, const Log_Entry& entry) {
    struct {
        db::Session& session;
        void operator()(const Exception_Entry& e) const {
            session.exec(QStringLiteral("SELECT Exceptions_Write($1, $2, $3)"),
                         {e.Source, e.Message, e.ExceptionType});
        }
        void operator()(const Audit_Entry& a) const {
            // An entry with a key goes to the write-once function, which is what lets Write_Audit
            // send it again.
            if (a.Key.isNull())
                session.exec(
                    QStringLiteral("SELECT AuditTrails_Write($1::integer, $2::integer, $3, $4)"),
                    {a.AuditType, a.ItemID, a.ItemName, a.AuditSource});
            else
                session.exec(QStringLiteral("SELECT AuditTrails_Write_Once($1::uuid, $2::integer, "
                                            "$3::integer, $4, $5)"),
                             {a.Key.toString(QUuid::WithoutBraces), a.AuditType, a.ItemID,
                              a.ItemName, a.AuditSource});
        }
        void operator()(const Session_Entry& s) const {
            session.exec(QStringLiteral("SELECT Remote_SessionLog_Write($1, $2::integer, $3)"),
                         {s.Connect_User, s.EventID, s.EventStr});
        }
    } write{session};
    std::visit(write, entry);
}

void Logbook::report(const Log_Failure& failure) {
    // A handler set here replaces both the error output and the box.
    if (On_Failure) {
        On_Failure(failure);
        return;
    }
    qWarning("remote_client: the server did not store an entry of the %s: %s",
             qUtf8Printable(describe(failure.entry)), qUtf8Printable(failure.message));
    // The user hears of it once a run: a server that refuses one entry
    // usually refuses the next ones too, and a box each time would stop
    // every window's failure path. A server that cannot be reached is the
    // failing action's own message, and a timer's entries stay quiet.
    if (told_ || !context_.dialogs || failure.connectionLost) return;
    told_ = true;
    context_.dialogs->warning(
        QStringLiteral("The server did not store an entry of the %1.\n\n%2\n\nFurther entries "
                       "it does not store are written to the program's error output only.")
            .arg(describe(failure.entry), failure.message.trimmed()));
}

// False may also mean that the entry was dropped for want of a connection, and that case is not
// reported.
bool Logbook::write(const Log_Entry& entry) {
    db::Session& session = context_.session();
    if (!usable(session)) return false;
    try {
        Write(session, entry);
        return true;
    } catch (const db::Error& e) {
        report(Log_Failure{entry, e.message(), e.connectionLost()});
        return false;
    }
}

bool Logbook::Log_Exception(const QString& Source, const QString& Message,
                            const QString& ExceptionType) {
    return write(Exception_Entry{Source, Message, ExceptionType});
}

// Returns false so that a caller can count the failure and return in one statement.
bool Logbook::Audit_Failed(const QString& reason) {
    ++auditFailures_;
    lastAuditFailure_ = reason;
    return false;
}

bool Logbook::Parse_AuditTrail_Table(int AuditType, int ItemID, const QString& ItemName,
                                     const QString& AuditSource) {
    db::Session& session = context_.session();
    if (!usable(session)) return Audit_Failed(QStringLiteral("not connected to the server"));
    // The key is made once, before the first send, so each later try carries the same one.
    const Audit_Entry entry{AuditType, ItemID, ItemName, AuditSource, QUuid::createUuid()};
    return Write_Audit(session, entry);
}

// The inner handler sends again only when the outcome is unknown. A definite refusal, or a failure
// of the second send, goes to the outer handler, so one call sends the entry at most twice.
bool Logbook::Write_Audit(db::Session& session, const Audit_Entry& entry) {
    try {
        try {
            Write(session, entry);
        } catch (const db::Error& e) {
            // Unknown whether it was stored: the key makes sending it again
            // safe (the session connects afresh first when it may).
            if (!e.outcomeUnknown()) throw;
            Write(session, entry);
        }
        return true;
    } catch (const db::Error& e) {
        // The exception trail shows it; whoever listens hears of both.
        Log_Exception(QStringLiteral("frmMain"), e.message(),
                      QStringLiteral("Parse_AuditTrail_Table SQL Query Failed"));
        report(Log_Failure{entry, e.message(), e.connectionLost()});
        // Only the latest failed entry is held; a further failure replaces it.
        lastFailedAudit_ = entry;
        return Audit_Failed(e.message());
    }
}

bool Logbook::Write_Failed_Audit_Again() {
    if (!lastFailedAudit_) return false;
    db::Session& session = context_.session();
    if (!usable(session)) return Audit_Failed(QStringLiteral("not connected to the server"));
    // A copy, because Write_Audit assigns lastFailedAudit_ when it fails. The kept entry is
    // cleared only after success, so a failed try can be repeated with the same key.
    const Audit_Entry entry = *lastFailedAudit_;
    if (!Write_Audit(session, entry)) return false;
    lastFailedAudit_.reset();
    return true;
}

bool Logbook::Log_Remote_Session(int EventID, const QString& EventStr) {
    return write(Session_Entry{context_.values.Connected_User, EventID, EventStr});
}
