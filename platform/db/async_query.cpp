#include "platform/db/async_query.h"

#include <libpq-fe.h>

#include <QSocketNotifier>

#include "platform/db/session.h"

namespace db {

AsyncQuery::AsyncQuery(Session& session, int timeoutMs) : session_(session) {
    timeout_.setSingleShot(true);
    if (timeoutMs > 0) {
        connect(&timeout_, &QTimer::timeout, this, [this] {
            timedOut_ = true;
            cancel();
        });
        timeout_.start(timeoutMs);
    }
}

AsyncQuery::~AsyncQuery() {
    if (!done_) {
        // Abandoned while running: stop it and drain the connection so the
        // session can take the next statement.
        cancel();
        if (PGconn* conn = session_.handle()) {
            while (PGresult* r = PQgetResult(conn)) PQclear(r);
        }
        session_.finished(this);
    }
}

void AsyncQuery::start() {
    PGconn* conn = session_.handle();
    notifier_ =
        new QSocketNotifier(static_cast<qintptr>(PQsocket(conn)), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &AsyncQuery::readable);
    // The answer may already be waiting.
    QMetaObject::invokeMethod(this, &AsyncQuery::readable, Qt::QueuedConnection);
}

void AsyncQuery::waitForDone() {
    if (done_) return;
    PGconn* conn = session_.handle();
    // PQgetResult blocks until each result is in; the last one is NULL.
    while (PGresult* r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            result_ = Result(r);
        } else {
            if (!error_) {
                const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                error_ = Error(QString::fromUtf8(PQresultErrorMessage(r)).trimmed(),
                               state ? QString::fromLatin1(state) : QString());
            }
            PQclear(r);
        }
    }
    if (!result_ && !error_) result_ = Result();
    finish();
}

void AsyncQuery::cancel() {
    if (done_) return;
    PGconn* conn = session_.handle();
    if (!conn) return;
    if (PGcancel* c = PQgetCancel(conn)) {
        char buffer[256];
        PQcancel(c, buffer, sizeof buffer);
        PQfreeCancel(c);
    }
}

void AsyncQuery::readable() {
    if (done_) return;
    PGconn* conn = session_.handle();
    if (!PQconsumeInput(conn)) {
        error_ = Error(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
        finish();
        return;
    }
    while (!PQisBusy(conn)) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            if (!result_ && !error_) result_ = Result();
            finish();
            return;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            result_ = Result(r);
        } else if (!error_) {
            const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
            QString message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            if (timedOut_)
                message = QStringLiteral("The statement took too long and was stopped. ") + message;
            error_ = Error(message, state ? QString::fromLatin1(state) : QString());
            PQclear(r);
        } else {
            PQclear(r);
        }
    }
}

void AsyncQuery::finish() {
    done_ = true;
    timeout_.stop();
    if (notifier_) notifier_->setEnabled(false);
    session_.finished(this);
    if (error_) {
        result_.reset();
        emit failed(*error_);
    } else {
        emit succeeded(*result_);
    }
    emit done();
}

}  // namespace db
