#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include "platform/db/session.h"

// The alerts as a workstation reads them: the statements, and a listener on
// the session that keeps the count of unacknowledged alerts and hands on
// every new alert once. Widget-free, so a headless watcher can use it too.

// One alert with the call that raised it (none for a budget).
struct Alert_Row {
    qint64 alertId = 0;
    int ruleId = 0;  // 0: the rule has been deleted since
    QString ruleName, ruleKind;
    QDateTime alertTime;
    QString alertKey;
    QString figure, threshold, details;
    QString acknowledgedBy;
    QDateTime acknowledgedAt;
    // The call.
    qint64 callId = 0;
    QDateTime callTime;
    QString extension, numberOut, pinCode, accountCode;
    QString callType;
    int duration = 0;
    QString callCost;
    // The PIN and account code as the grids show them masked.
    QString pinMasked, accountMasked;
};

// The columns every alert statement returns, in Alert_Row's order; the
// call's columns are empty where it has none (or it is gone).
QString Alert_Columns();
// The alerts with AlertID above $1, oldest first, each row with the count
// of unacknowledged alerts (Open_Count); the call's columns are left empty
// (the call's id and time are there): Alerts_List_Statement reads them.
db::PreparedStatement Alerts_Since_Statement();
// The alerts of rule $1 (null: every rule) raised from $2 up to (not
// including) $3, newest first, at most $4.
db::PreparedStatement Alerts_List_Statement();
// The count of unacknowledged alerts and the highest AlertID.
db::PreparedStatement Alerts_State_Statement();
// Alerts_Acknowledge($1): the acknowledgement's time, or the server's refusal.
QString Alert_Acknowledge_Statement();

QList<Alert_Row> Read_Alert_Rows(const db::Result& result);

// The channel the server's alerts are notified on: a new alert's AlertID,
// or Alerts_Acknowledged_Prefix and the AlertID of one just acknowledged.
inline constexpr const char* Alerts_Channel = "kalvo_alerts";
inline constexpr const char* Alerts_Acknowledged_Prefix = "ack:";
inline constexpr int Alert_Read_Spread_Ms = 500;

// Listens on the session from start(): reads the count and the highest
// alert id, and from then on every notification reads the alerts above the
// last one seen. The count follows a new alert's notification at once (each
// new alert is unacknowledged), before the read that brings its row; a read
// counts the alerts it has not seen yet but was told of. An acknowledgement
// anywhere reads the count again. After a reconnect it listens again and
// reads what came meanwhile, so each alert arrives once however it was
// missed. A lost connection is noticed while idle too, and made again within
// seconds.
//
// Every open program hears of an alert or an acknowledgement at the same
// moment: the reads it starts wait a random moment of up to
// Alert_Read_Spread_Ms first, so that they do not reach the server all at
// once (the count itself moves on the notification).
class Alert_Desk : public QObject {
    Q_OBJECT
public:
    explicit Alert_Desk(db::Session& session, QObject* parent = nullptr);
    ~Alert_Desk() override;

    // LISTENs and reads the present state; throws db::Error when the server
    // refuses.
    void start();
    bool started() const { return started_; }

    int openCount() const { return open_; }
    qint64 lastSeen() const { return lastSeen_; }

    // Acknowledges one alert in the session's name; throws db::Error when the
    // server refuses (too low a level, acknowledged already). The count is
    // read again either way.
    QDateTime acknowledge(qint64 alertId);
    // Reads the count again (after acknowledgements elsewhere).
    void refreshCount();

signals:
    // The alerts heard of since the last, oldest first.
    void alertsArrived(const QList<Alert_Row>& alerts);
    void openCountChanged(int open);

private:
    void notified(const QString& channel, const QString& payload);
    void relisten();
    void catchUp();
    void setOpen(int open);
    // The server's count as of a read that saw the alerts up to `seenUpTo`,
    // with the alerts told of beyond them.
    void setOpenAsRead(int open, qint64 seenUpTo);

    db::Session& session_;
    bool started_ = false;
    int open_ = 0;
    qint64 lastSeen_ = 0;
    QPointer<db::AsyncQuery> reading_;
    bool readAgain_ = false;
    bool told_ = false;
    // Alerts told of by their notification and not read yet.
    QSet<qint64> toldOf_;
    QPointer<db::AsyncQuery> counting_;
    bool countAgain_ = false;
    QTimer catchUpSoon_, countSoon_;
    // A connection lost while idle is made again only by a statement: the
    // watch sends one, so the alerts go on arriving without other traffic.
    QTimer watch_;
};
