#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/result.h"

namespace db {

class Session;

// One statement running on the server while the event loop goes on. Emits
// exactly one of succeeded/failed, then done, always from the event loop.
// Owned by its caller (delete it, or let it deleteLater after done); deleting
// it unfinished stops the statement. A statement that outlives its time
// limit fails with timedOut().
class AsyncQuery : public QObject {
    Q_OBJECT
public:
    ~AsyncQuery() override;

    // Stops the statement: it fails at once with cancelled(), and the server
    // is asked to stop working on it.
    void cancel();
    bool isDone() const { return state_ == State::Done; }

    // After done: the result, or the failure.
    const std::optional<Result>& result() const { return result_; }
    const std::optional<Error>& error() const { return error_; }

signals:
    void succeeded(const db::Result& result);
    void failed(const db::Error& error);
    void done();

private:
    friend class Session;
    enum class State { Queued, Sent, Done };
    // What the session sends for it: the statement run, only described
    // (Session::describe), or a COPY whose rows it hands on as they come.
    enum class Kind { Statement, Describe, CopyOut };

    AsyncQuery(Session& session, QByteArray sql, std::vector<QByteArray> texts,
               std::vector<bool> nulls, bool script, int timeoutMs, QByteArray name = {},
               bool genericPlan = false);
    void expire();
    void finish(std::optional<Result> result, std::optional<Error> error);

    Session* session_;
    const QByteArray sql_;
    const std::vector<QByteArray> texts_;
    const std::vector<bool> nulls_;
    const bool script_;
    // A prepared statement's name; empty for a plain statement.
    const QByteArray name_;
    const bool genericPlan_;
    // Made by the session for itself (the time zone); no caller waits.
    bool internal_ = false;
    Kind kind_ = Kind::Statement;
    State state_ = State::Queued;
    // A copy's rows that have come and not yet been taken (readCopy).
    QByteArray copied_;
    QTimer timeout_;
    std::optional<Result> result_;
    std::optional<Error> error_;
};

}  // namespace db
