#pragma once

#include <QString>

class AppContext;

// The three server logs. None of these calls ever raises or shows a message:
// they may be called from any failure path, even before the connection exists.
class Logbook {
public:
    explicit Logbook(AppContext& context) : context_(context) {}

    // One Exceptions row; a failure of its own is dropped.
    void Log_Exception(const QString& Source, const QString& Message, const QString& ExceptionType);

    // One AuditTrails row; a failure leaves one Exceptions row instead.
    // False when the row was not written.
    bool Parse_AuditTrail_Table(int AuditType, int ItemID, const QString& ItemName,
                                const QString& AuditSource);
    // How many audit rows could not be written so far, and why the last did not.
    int Audit_Failures() const { return auditFailures_; }
    QString Last_Audit_Failure() const { return lastAuditFailure_; }

    // One Remote_SessionLog row with the connected user and the local time;
    // a failure is dropped.
    void Log_Remote_Session(int EventID, const QString& EventStr);

private:
    bool Audit_Failed(const QString& reason);

    AppContext& context_;
    int auditFailures_ = 0;
    QString lastAuditFailure_;
};
