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
    // Such a statement's connection is lost as well.
    static Error outcomeUnknown(const QString& message) {
        Error e(message);
        e.lost_ = true;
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
    // The statement never reached the server, or the server went away while
    // it ran (stopped, restarted, the network cut): the caller's work is lost
    // and the user has to be told, unlike a statement the server refused.
    bool connectionLost() const {
        return lost_ || sqlState_.startsWith(QLatin1String("08")) ||
               sqlState_ == QLatin1String("57P01") || sqlState_ == QLatin1String("57P02") ||
               sqlState_ == QLatin1String("57P03");
    }

    // A statement that failed because the connection was or became unusable.
    static Error Lost(const QString& message) {
        Error e(message);
        e.lost_ = true;
        return e;
    }

private:
    QString message_;
    QString sqlState_;
    Stage stage_;
    bool timedOut_;
    bool lost_ = false;
    bool outcomeUnknown_ = false;
};

}  // namespace db
