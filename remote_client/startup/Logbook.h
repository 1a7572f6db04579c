#pragma once

#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <variant>

class AppContext;
namespace db {
class Session;
}

// One entry of each log, as the workstation supplies it. The server adds the
// number and the time (and, for the audit trail, Archived = false).
struct Exception_Entry {
    QString Source;
    QString Message;
    QString ExceptionType;
};
struct Audit_Entry {
    int AuditType = 0;
    int ItemID = 0;
    QString ItemName;
    QString AuditSource;
    // The workstation's key of this entry: written again with the same key,
    // the server keeps it once. Null: written as a new entry each time.
    QUuid Key;
};
struct Session_Entry {
    QString Connect_User;
    int EventID = 0;
    QString EventStr;
};
using Log_Entry = std::variant<Exception_Entry, Audit_Entry, Session_Entry>;

// An entry the server did not store, and why.
struct Log_Failure {
    Log_Entry entry;
    QString message;
    // The server could not be reached at all (rather than refusing the
    // entry): the user's own action that failed already says so.
    bool connectionLost = false;
};

// The three server logs, written through the server's log functions (the
// workstation's login may not insert into the tables). None of the calls
// raises or shows a message of its own, so they may be called from any
// failure path; each answers whether the server stored the entry, and every
// entry the server refused goes to On_Failure.
class Logbook {
public:
    explicit Logbook(AppContext& context) : context_(context) {}

    // One Exceptions row.
    bool Log_Exception(const QString& Source, const QString& Message, const QString& ExceptionType);

    // One AuditTrails row; a failure also leaves one Exceptions row.
    // False when the row was not written.
    bool Parse_AuditTrail_Table(int AuditType, int ItemID, const QString& ItemName,
                                const QString& AuditSource);
    // A write whose answer the lost connection took with it may or may not
    // have been stored: it is sent once more, with its key, as soon as the
    // session has connected again, so it is stored once or reported failed.
    // How many audit rows could not be written so far, and why the last did not.
    int Audit_Failures() const { return auditFailures_; }
    QString Last_Audit_Failure() const { return lastAuditFailure_; }
    // Writes the last audit entry that failed once more, with its key (on a
    // connection made afresh, say): stored at most once whatever became of
    // the first attempt. False when it fails again or none failed.
    bool Write_Failed_Audit_Again();

    // One Remote_SessionLog row with the connected user; the server sets the
    // time.
    bool Log_Remote_Session(int EventID, const QString& EventStr);

    // Writes one entry on `session`; throws db::Error when the server does
    // not store it. For writing a refused entry again, e.g. on another
    // connection.
    static void Write(db::Session& session, const Log_Entry& entry);

    // Told of every entry the server refused, in the order they failed. An
    // exception it throws reaches the caller of the log call. When empty, the
    // failure is written to the program's warning output (standard error)
    // and the first of a run is also shown to the user as a warning.
    // Before the session has ever connected entries are dropped without a
    // word: start-up logs its early failures before there is a server.
    std::function<void(const Log_Failure&)> On_Failure;

private:
    bool write(const Log_Entry& entry);
    void report(const Log_Failure& failure);
    bool Audit_Failed(const QString& reason);
    bool Write_Audit(db::Session& session, const Audit_Entry& entry);

    AppContext& context_;
    bool told_ = false;
    int auditFailures_ = 0;
    QString lastAuditFailure_;
    std::optional<Audit_Entry> lastFailedAudit_;
};
