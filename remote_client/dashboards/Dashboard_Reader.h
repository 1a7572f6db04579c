#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/db/async_query.h"
#include "remote_client/dashboards/Dashboard_Queries.h"

// One read of a dashboard page, run without waiting: the window goes on
// painting and taking input while the server counts. A newer read through
// the same reader replaces an older one still running (the older is stopped
// and reports nothing); close() stops it the same way. The handlers are
// called from the event loop, never from inside start().
//
// Owned by its window; lives on the user-interface thread with the session.
class Dashboard_Reader : public QObject {
    Q_OBJECT
public:
    using Rows = std::function<void(const db::Result&)>;
    using Failure = std::function<void(const db::Error&)>;

    explicit Dashboard_Reader(QObject* parent = nullptr) : QObject(parent) {}
    ~Dashboard_Reader() override { close(); }

    // A session that was never opened fails at once through `failed`.
    void start(db::Session& session, const Dashboard_Statement& statement, Rows rows,
               Failure failed);
    void close();
    bool busy() const { return query_ != nullptr; }

signals:
    // After each read's handler has run.
    void finished();

private:
    QPointer<db::AsyncQuery> query_;
    // The last prepared statement's text and its name: a page reads the
    // same statement again and again.
    QString namedSql_;
    QString name_;
};
