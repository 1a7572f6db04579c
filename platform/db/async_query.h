#pragma once

#include <QObject>
#include <QTimer>
#include <optional>

#include "platform/db/error.h"
#include "platform/db/result.h"

class QSocketNotifier;

namespace db {

class Session;

// One statement running on the server while the event loop goes on. Emits
// exactly one of succeeded/failed, then done. Owned by its caller (delete it,
// or let it deleteLater after done).
class AsyncQuery : public QObject {
    Q_OBJECT
public:
    ~AsyncQuery() override;

    // Asks the server to stop the statement; it then fails with cancelled().
    void cancel();
    bool isDone() const { return done_; }

    // After done: the result, or the failure.
    const std::optional<Result>& result() const { return result_; }
    const std::optional<Error>& error() const { return error_; }

signals:
    void succeeded(const db::Result& result);
    void failed(const db::Error& error);
    void done();

private:
    friend class Session;
    AsyncQuery(Session& session, int timeoutMs);
    void start();
    // Blocks until the server has answered, then finishes as usual.
    void waitForDone();
    void readable();
    void finish();

    Session& session_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer timeout_;
    bool timedOut_ = false;
    bool done_ = false;
    std::optional<Result> result_;
    std::optional<Error> error_;
};

}  // namespace db
