#include "remote_client/startup/Live_Calls_Listener.h"

#include <QRandomGenerator>

#include "platform/db/async_query.h"

Live_Calls_Listener::Live_Calls_Listener(db::Session& session, QObject* parent)
    : QObject(parent), session_(session) {
    spread_.setSingleShot(true);
    connect(&spread_, &QTimer::timeout, this, &Live_Calls_Listener::callsArrived);
}

bool Live_Calls_Listener::start() {
    if (listening_) return true;
    // The trigger that notifies comes with server/live_notify.sql; without
    // it a LISTEN would wait for notices that never come. It sits on the
    // call table itself, which a login that reads the calls through its
    // masking view of the same name does not find by the name alone.
    const db::Result r = session_.exec(
        QStringLiteral("SELECT EXISTS (SELECT FROM pg_trigger AS t JOIN pg_class AS c ON c.oid = "
                       "t.tgrelid WHERE t.tgname = 'telephonecalls_notify_live' AND NOT "
                       "t.tgisinternal AND c.relname = 'telephonecalls' AND c.relkind IN "
                       "('r', 'p'))"));
    if (!r.toBool(0, 0)) return false;
    session_.exec(QStringLiteral("LISTEN ") + QString::fromLatin1(Live_Calls_Channel));
    listening_ = true;
    connect(&session_, &db::Session::notified, this, &Live_Calls_Listener::notified);
    connect(&session_, &db::Session::reconnected, this, &Live_Calls_Listener::relisten);
    return true;
}

void Live_Calls_Listener::notified(const QString& channel, const QString&) {
    if (channel == QLatin1String(Live_Calls_Channel)) tellSoon();
}

void Live_Calls_Listener::tellSoon() {
    if (!spread_.isActive())
        spread_.start(QRandomGenerator::global()->bounded(Live_Calls_Spread_Ms));
}

void Live_Calls_Listener::relisten() {
    // Queued behind the statements that waited for the connection; the read
    // that callsArrived starts goes after it.
    db::AsyncQuery* q =
        session_.execAsync(QStringLiteral("LISTEN ") + QString::fromLatin1(Live_Calls_Channel));
    connect(q, &db::AsyncQuery::done, q, &QObject::deleteLater);
    // A server back after a restart reconnects every program at once.
    tellSoon();
}
