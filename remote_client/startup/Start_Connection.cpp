#include "remote_client/startup/Start_Connection.h"

#include <QEventLoop>

#include "platform/os/system_info.h"

int Release_Of(const db::Result& rows) {
    return rows.toInt(0, QStringLiteral("Kalvo_ReleaseNo"), 0);
}

Start_Connection::Start_Connection(Start_Request request, QObject* parent)
    : QThread(parent), request_(std::move(request)) {
    // The zone setting changes the environment, which no other thread may
    // read meanwhile: it is made before the thread starts.
    os::keepLocalTimeZone();
    start();
}

Start_Connection::~Start_Connection() {
    requestInterruption();
    wait();
}

void Start_Connection::run() {
    const auto stop = [this] { return isInterruptionRequested(); };
    // The session is this thread's own, made and ended here; its connection
    // leaves it through release().
    db::Session session;
    try {
        session.open(request_.options, stop);
    } catch (const db::Error& e) {
        outcome_.failure = e;
        ended_ = true;
        return;
    }
    for (const Start_Read& read : request_.reads) {
        Start_Outcome::Answer& answer = outcome_.answers.emplace_back();
        try {
            answer.rows = session.execWaiting(read.sql, read.params, 0, stop);
        } catch (const db::Error& e) {
            answer.error = e;
        }
        if (stop() || (answer.error && !read.guarded)) break;
        if (answer.rows && read.minimumRelease > 0) {
            try {
                if (Release_Of(*answer.rows) < read.minimumRelease) break;
            } catch (const db::Error&) {
                break;  // the taker meets the same failure
            }
        }
    }
    if (!stop()) {
        try {
            outcome_.connection = session.release();
        } catch (const db::Error&) {
            // The connection went during the reads: the taker finds none.
        }
    }
    ended_ = true;
}

Start_Outcome Start_Connection::take() {
    if (!ended_) {
        QEventLoop loop;
        connect(this, &QThread::finished, &loop, &QEventLoop::quit);
        // Ended meanwhile: its finished signal may have gone before the
        // connection above was made.
        if (!ended_) loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    wait();
    taken_ = true;
    return std::move(outcome_);
}
