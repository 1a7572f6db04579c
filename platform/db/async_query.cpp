/*
 * Carries one statement from its creation to a single ending. Success, failure, cancel() and
 * time-out all meet in finish(), where the Done check lets the first of them win and turns later
 * ones into no-ops. cancel() and expire() call the session's abandon() before finish(), because
 * abandon() chooses its way by a state that must still be Queued or Sent.
 */
#include "platform/db/async_query.h"

#include <QPointer>

#include "platform/db/session.h"

namespace db {

AsyncQuery::AsyncQuery(Session& session, QByteArray sql, std::vector<QByteArray> texts,
                       std::vector<bool> nulls, bool script, int timeoutMs, QByteArray name,
                       bool genericPlan)
    : session_(&session),
      sql_(std::move(sql)),
      texts_(std::move(texts)),
      nulls_(std::move(nulls)),
      script_(script),
      name_(std::move(name)),
      genericPlan_(genericPlan) {
    timeout_.setSingleShot(true);
    timeout_.setTimerType(Qt::PreciseTimer);
    connect(&timeout_, &QTimer::timeout, this, &AsyncQuery::expire);
    // The clock starts at creation, so time spent waiting in the session's queue counts towards
    // the limit; zero or less sets none.
    if (timeoutMs > 0) timeout_.start(timeoutMs);
}

AsyncQuery::~AsyncQuery() {
    if (state_ != State::Done && session_) session_->abandon(this);
}

void AsyncQuery::cancel() {
    if (state_ == State::Done) return;
    if (session_) session_->abandon(this);
    finish(std::nullopt,
           Error(QStringLiteral("The statement was cancelled."), QStringLiteral("57014")));
}

void AsyncQuery::expire() {
    if (state_ == State::Done) return;
    if (session_) session_->abandon(this);
    finish(std::nullopt, Error(QStringLiteral("The statement took too long and was stopped."),
                               QStringLiteral("57014"), Error::Stage::None, true));
}

void AsyncQuery::finish(std::optional<Result> result, std::optional<Error> error) {
    if (state_ == State::Done) return;
    state_ = State::Done;
    timeout_.stop();
    // Detached before the handlers run, so the query no longer refers to the session while they
    // do; the local copy serves the one wake() below.
    Session* session = session_;
    session_ = nullptr;
    if (error) {
        error_ = std::move(error);
        result_.reset();
    } else {
        result_ = result ? std::move(*result) : Result();
    }
    // Waiters look at isDone(), already true; they return once the handlers
    // below are through.
    if (session) session->wake();
    // Copies: a handler may delete the query.
    QPointer<AsyncQuery> self(this);
    if (error_) {
        const Error failure = *error_;
        emit failed(failure);
    } else {
        const Result rows = *result_;
        emit succeeded(rows);
    }
    if (self) emit done();
}

}  // namespace db
