#pragma once

#include <QList>
#include <QThread>
#include <atomic>
#include <optional>
#include <vector>

#include "platform/db/session.h"

// One statement the start reads from the server before its window is usable.
struct Start_Read {
    QString sql;
    db::Params params;
    // Its failure leaves its record at its start values and the reads go
    // on; any other failure ends the reads there.
    bool guarded = false;
    // Above 0: the rows give the server's release (Release_Of), and one
    // below this ends the reads after this one.
    int minimumRelease = 0;
    bool operator==(const Start_Read&) const = default;
};

// What a start connects to and reads there, in order.
struct Start_Request {
    db::ConnectOptions options;
    QList<Start_Read> reads;
    bool operator==(const Start_Request&) const = default;
};

// The release a Version_Table row gives (Kalvo_ReleaseNo of its first row;
// 0 without one). Throws db::Error when the rows have no such column.
int Release_Of(const db::Result& rows);

// What came of a start's connection and reads.
struct Start_Outcome {
    // The connection, idle, for the session of the run to take up; empty
    // when the attempt failed.
    db::Connection connection;
    // Why the attempt failed (its stage tells where).
    std::optional<db::Error> failure;
    // One answer for each read made, in the order of the request; the
    // reads after an unguarded failure or too old a release are not made.
    struct Answer {
        std::optional<db::Result> rows;
        std::optional<db::Error> error;
    };
    std::vector<Answer> answers;
};

// The connection of the run and the start's reads, made on a thread of their
// own from the moment the program knows its server and login, while the
// toolkit starts and the main window is built; the data module takes the
// outcome on its own thread (TDataModule1::DataModuleCreate). The thread
// makes and ends its own session: only the connection and the rows cross
// over, once the thread has ended.
//
// Deleting it before the outcome was taken gives the attempt up (within a
// twentieth of a second, a statement under way is stopped) and closes the
// connection.
class Start_Connection : public QThread {
public:
    explicit Start_Connection(Start_Request request, QObject* parent = nullptr);
    ~Start_Connection() override;

    const Start_Request& request() const { return request_; }

    // Waits for the thread, the event loop running with user input held
    // back (as a statement's wait does), and hands over what it made. Once.
    Start_Outcome take();
    // take() has handed the outcome over.
    bool taken() const { return taken_; }

protected:
    void run() override;

private:
    const Start_Request request_;
    Start_Outcome outcome_;
    std::atomic<bool> ended_ = false;
    bool taken_ = false;
};
