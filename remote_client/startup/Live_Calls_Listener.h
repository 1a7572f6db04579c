#pragma once

#include <QObject>
#include <QTimer>

#include "platform/db/session.h"

// The channel the server tells of newly written calls on (one notice per
// transaction that wrote calls, empty payload).
inline constexpr const char* Live_Calls_Channel = "kalvo_calls";
inline constexpr int Live_Calls_Spread_Ms = 500;

// Listens on the session for new calls, so that the live panel reads the
// newest calls when there are new ones rather than on a short timer. After
// a reconnect it listens again and tells of new calls: calls written while
// the connection was gone were never told.
//
// Every open program hears of a call at the same moment; so that their
// reads do not reach the server all at once, each tells of it after a
// random delay of up to Live_Calls_Spread_Ms, and notices that come
// meanwhile are told with it.
class Live_Calls_Listener : public QObject {
    Q_OBJECT
public:
    explicit Live_Calls_Listener(db::Session& session, QObject* parent = nullptr);

    // LISTENs, when the server tells of new calls at all (a server without
    // the notice leaves the live panel on its short timer). Returns whether
    // it listens; throws db::Error when the server refuses.
    bool start();
    bool listening() const { return listening_; }

signals:
    // New calls were written (or may have been, after a reconnect).
    void callsArrived();

private:
    void notified(const QString& channel, const QString& payload);
    void relisten();
    void tellSoon();

    db::Session& session_;
    bool listening_ = false;
    QTimer spread_;
};
