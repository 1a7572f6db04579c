#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// The one failure type of the database layer. `message` is the server's (or
// the client library's) own text; `sqlState` the five-character SQLSTATE when
// the server sent one.
class Error : public std::runtime_error {
public:
    // Where a failed connection attempt gave up.
    enum class Stage { None, Address, Transport, Authentication, Database, Other };

    explicit Error(const QString& message, QString sqlState = {}, Stage stage = Stage::None,
                   bool timedOut = false)
        : std::runtime_error(message.toStdString()),
          message_(message),
          sqlState_(std::move(sqlState)),
          stage_(stage),
          timedOut_(timedOut) {}

    // The statement had been sent when the connection was lost: the server
    // may have done it or not. Writing it again is safe only when the write
    // is idempotent or was checked on the new connection.
    static Error outcomeUnknown(const QString& message) {
        Error e(message);
        e.outcomeUnknown_ = true;
        return e;
    }
    bool outcomeUnknown() const { return outcomeUnknown_; }

    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }
    Stage stage() const { return stage_; }
    bool cancelled() const { return sqlState_ == QLatin1String("57014"); }
    // The statement or the connection attempt ran out of its time limit: a
    // statement so stopped is also cancelled(); an attempt so ended has the
    // stage where it gave up.
    bool timedOut() const { return timedOut_; }

private:
    QString message_;
    QString sqlState_;
    Stage stage_;
    bool timedOut_;
    bool outcomeUnknown_ = false;
};

}  // namespace db
