#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/db/error.h"
#include "platform/db/result.h"

struct pg_conn;
class QSocketNotifier;

namespace db {

// Statement parameters, sent as text in the order of $1, $2, ... A null
// QVariant is SQL NULL; QDateTime goes as "YYYY-MM-DD HH:MM:SS", QDate as
// "YYYY-MM-DD", bool as t/f, a QStringList as an array literal (for
// "= ANY($1::text[])"). Statements cast where the type is not plain text.
using Params = QList<QVariant>;

// One server of a list that libpq's multi-host connection tries in order.
struct ServerAddress {
    QString host;
    int port = 5432;
    bool operator==(const ServerAddress&) const = default;
};

struct ConnectOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    // Servers tried in this order; each may be a primary or a standby of the
    // same database. Empty: host and port alone.
    QList<ServerAddress> servers;
    // Which of them the session takes. A server that does not fit is passed
    // over like one that does not answer.
    enum class Target {
        Any,
        // The primary: where a failover has promoted a standby, the
        // reconnect finds it there.
        ReadWrite,
        // A standby when one answers, else any server.
        PreferStandby,
    };
    Target target = Target::Any;
    QString database;
    QString user;
    // libpq's password file; empty means libpq's standard place. The program
    // never holds a password itself.
    QString passFile;
    // For each server of the list: a host that does not answer costs this
    // long before the next one is tried.
    int connectTimeoutSeconds = 10;
    QString applicationName = QStringLiteral("remote_client");

    // Longest a statement may take when its caller names no limit of its own.
    int requestTimeoutMs = 60000;
    // An idle connection is probed after this long without traffic ...
    int heartbeatMs = 25000;
    // ... and given up when the server has not answered for this long, idle
    // or not (TCP keepalives and the user time-out of the socket).
    int lostConnectionTimeoutMs = 60000;
    // How long a stopped statement's connection waits for the server to
    // confirm the stop before it is dropped and made afresh.
    int cancelGraceMs = 5000;

    // `servers`, or host and port when it is empty.
    QList<ServerAddress> serverList() const;

    bool operator==(const ConnectOptions&) const = default;
};

// A statement the session prepares once on each connection, under its own
// name, and from then on only executes: the server parses it once, and with
// a generic plan plans it once, instead of at every run. For statements that
// repeat every few seconds, where planning over the month tables of the
// calls costs more than running the statement.
//
// The name is a program constant and stands for this one text for the
// session's life. A connection made again, or a server that lost the
// statement (DEALLOCATE, DISCARD) or found its result columns changed by a
// change of the tables, prepares it again: the statement is prepared anew
// and run once more, unless that happened inside a transaction, which the
// failure has ended anyway; the failure then goes to the caller and the next
// run prepares afresh. Every other failure comes back as that of a plain
// statement.
struct PreparedStatement {
    enum class Plan {
        // One plan for all parameter values, made at the first run, and
        // never compiled (JIT). Months the parameters rule out are still
        // skipped when the plan starts (run-time partition pruning). Inside
        // a transaction the server chooses instead, as for ServerChoice.
        Generic,
        // The server's own choice (plan_cache_mode): a plan for each run's
        // values until a generic plan looks as cheap. Statements whose best
        // plan depends on the values.
        ServerChoice,
    };

    PreparedStatement(QString name, QString sql, Plan plan = Plan::Generic)
        : name(std::move(name)), sql(std::move(sql)), plan(plan) {}

    QString name;
    QString sql;
    Plan plan;
};

class AsyncQuery;
class Connector;
// One address of a server of the list, resolved before connecting.
struct Endpoint {
    QString host;
    QString address;
    int port = 0;
};

// A connection a session has let go of (Session::release), for a session on
// another thread to take up (Session::open(Connection)): a libpq connection
// may be made on one thread and used on another, one thread at a time. It
// holds no QObject, only the connection with the server list and time limits
// it was made with, so it may be moved between threads freely. Dropped
// untaken, it closes the connection.
class Connection {
public:
    Connection() = default;
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    explicit operator bool() const { return conn_ != nullptr; }

private:
    friend class Session;
    pg_conn* conn_ = nullptr;
    ConnectOptions options_;
    QList<Endpoint> endpoints_;
};

// One connection to the server. Every statement text is a program constant
// (or built from program-made identifiers quoted with quoteIdentifier);
// values always travel as parameters.
//
// Threads and waiting: a session lives on the thread that made it, which
// must run a Qt event loop (QCoreApplication). No call blocks that thread on
// the network: the calls that wait (open, exec, execScript, execWaiting)
// spin a local event loop that keeps painting and timers going but holds
// back user input, for at most their time limit. A timer may therefore run
// another statement on the same session while one waits; statements queue
// and run one at a time in the order they were started, each caller getting
// its own result.
//
// Time zone: right after connecting the session takes the workstation's
// zone, so times the server fills in (DEFAULT localtimestamp) and times the
// program sends and filters by are all workstation local time.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // Connects, or throws db::Error whose stage() tells where it gave up:
    // Address (the host cannot be used), Transport (nothing answers on the
    // port), Authentication (user or password refused), Database (no such
    // database), Other (among others: a server that accepts the connection
    // but does not answer within the connect time-out; timedOut() is then
    // true).
    //
    // `cancelled`, when given, is polled while the attempt waits; a true
    // answer gives the attempt up (db::Error with cancelled() true).
    void open(const ConnectOptions& options, const std::function<bool()>& cancelled = {});
    // Takes up a connection another session let go of, as that session's
    // open() left it (the time zone taken); reconnects go to its server list.
    // An empty one leaves the session closed.
    void open(Connection connection);
    // Lets go of the open connection, with nothing running or queued on it,
    // for another session to take up; this session is closed afterwards.
    // Throws db::Error when it is not open or not idle.
    Connection release();
    // Ends every statement still queued or running (they fail) and
    // disconnects.
    void close();
    bool isOpen() const;

    // Runs one statement and waits for it; throws db::Error on failure.
    // timeoutMs <= 0 takes the connection's request time-out. A statement
    // that runs out of time is stopped and fails with timedOut() (and
    // cancelled()) true. The limit counts from the call, so it includes the
    // wait for statements started earlier.
    Result exec(const QString& sql, const Params& params = {}, int timeoutMs = 0);
    // Several statements without parameters, in one round trip.
    void execScript(const QString& sql, int timeoutMs = 0);

    // Starts one statement without waiting; the query reports through its
    // signals on the event loop, never from inside this call. Throws only
    // when the session was never opened (or was closed).
    AsyncQuery* execAsync(const QString& sql, const Params& params = {}, int timeoutMs = 0);

    // As exec and execAsync, run as a prepared statement. The first run on
    // a connection prepares it in the same round trip; an ill-formed
    // statement fails like a plain one (and is not kept). Throws db::Error
    // at once when the name already stands for another text.
    Result exec(const PreparedStatement& statement, const Params& params = {}, int timeoutMs = 0);
    AsyncQuery* execAsync(const PreparedStatement& statement, const Params& params = {},
                          int timeoutMs = 0);

    // As exec, and `cancelled` is polled while it waits; a true answer
    // stops the statement (db::Error with cancelled() true).
    Result execWaiting(const QString& sql, const Params& params = {}, int timeoutMs = 0,
                       const std::function<bool()>& cancelled = {});

    // Waits for a statement started with execAsync as execWaiting waits for
    // its own: its result, or db::Error (stopped when `cancelled` says so).
    Result wait(AsyncQuery& query, const std::function<bool()>& cancelled = {});
    // The statement as the server reads it, without running it (an unnamed
    // prepared statement, described): a Result without rows whose columns
    // are the statement's, and whose parameterTypes() are the types the
    // server takes $1, $2, ... to have. Throws db::Error as execWaiting.
    Result describe(const QString& sql, int timeoutMs = 0,
                    const std::function<bool()>& cancelled = {});

    // Starts a `COPY (...) TO STDOUT` in the text format without waiting
    // for it: its rows come as the server makes them and are taken with
    // readCopy(). Its time limit counts from the call to the first rows,
    // then from each piece of rows to the next, so the time the reader
    // spends on the rows is not counted against the server.
    AsyncQuery* copyOutAsync(const QString& sql, int timeoutMs = 0);
    // The rows of such a copy come since the last call, whole lines of the
    // COPY text form appended to `out`; it waits (as wait() does) only when
    // none has come. False once the copy has ended and every row has been
    // taken. Throws the copy's failure after the rows before it; `cancelled`
    // is asked at every call and while it waits, and a true answer stops
    // the copy (db::Error with cancelled() true, at once).
    bool readCopy(AsyncQuery& copy, QByteArray* out, const std::function<bool()>& cancelled = {});

    // Puts statements started with execAsync on the wire now, not at the
    // next turn of the event loop: for a caller that goes on working
    // without one while the server answers (the next rows of a report read
    // while the rows before are laid out). A statement that cannot be sent
    // may report its failure from inside this call.
    void sendQueued();

    // A statement started through this interface has not ended yet.
    bool busy() const;

    // The server of the present (or, while lost, the last) connection as
    // "host:port"; empty before the first.
    QString server() const { return server_; }
    // What the session was opened with, for another connection to the same
    // server list, database and login.
    const ConnectOptions& options() const { return options_; }

    // True once the server is known to be gone, also while idle (the
    // connection watches its socket; keepalives find a silent peer within
    // the lost-connection time-out). A loss no statement has met yet fails
    // the next statement, which tells its caller that the transaction and
    // work tables are gone; after that, statements connect again first (at
    // most one attempt every few seconds), to the first server of the list
    // that fits the target.
    //
    // A statement is never sent twice on its own after a loss: one that was
    // on the wire when the connection went fails with outcomeUnknown() true
    // (the server may or may not have done it); statements still queued
    // had not been sent and run on the new connection.
    bool connectionLost() const;

    // Whether the connection is inside a transaction block (also a failed
    // one) with nothing running: what a statement sent now would run in.
    bool inTransaction() const;

    // Called with true when a wait has lasted long enough to show a busy
    // cursor and with false when that wait ends; calls nest. The database
    // layer knows no widgets, so the program installs what it shows.
    void setWaitIndicator(std::function<void(bool waiting)> indicator);

    // A statement each new connection made after a loss runs first, before
    // the statements that waited for it (logging in again at the level held
    // before); its answer and any failure are dropped. An empty text: none.
    // Kept in memory only, for the session's life.
    void setReconnectStatement(const QString& sql, const Params& params = {});

signals:
    // A lost connection was made again; session state (temporary tables,
    // settings) started afresh. Statements started from here run after
    // those already waiting.
    void reconnected();
    // Emitted right after reconnected() when the new connection is to
    // another server of the list than the lost one (a standby promoted in
    // its place): `server` is the new one as "host:port".
    void serverChanged(const QString& server);
    // A NOTIFY on a channel this connection LISTENs on, with its payload.
    // Heard while idle as well as along with a statement's answer; emitted
    // from the event loop, never from inside a statement's wait for its
    // own answer. A connection made again listens on nothing: LISTEN again
    // on reconnected().
    void notified(const QString& channel, const QString& payload);

public:
    void begin();
    void commit();
    void rollback();

    QString quoteIdentifier(const QString& identifier) const;
    // UTF-8 text as an SQL string literal, for the one statement that takes
    // no parameters (COPY); throws db::Error for text that is not UTF-8.
    QString quoteLiteral(const QByteArray& text) const;
    QString serverVersion() const;

    // The connection itself, null while not connected.
    pg_conn* handle() const { return conn_; }

    // The text form in which a value is sent.
    static QByteArray paramText(const QVariant& value, bool* isNull);

private:
    friend class AsyncQuery;

    // What a prepared statement's pipeline asks of the server, in order.
    enum class Step { Deallocate, Prepare, PlanSettingPrepare, PlanSetting, Execute, Describe };

    // The statement the server is working on. Its query is null once the
    // caller stopped waiting for it (time-out, cancel, deletion): the
    // connection still has to take in its answer before the next one.
    struct Wire {
        bool active = false;
        AsyncQuery* query = nullptr;
        std::optional<Result> result;
        std::optional<Error> error;
        // A prepared statement goes as one pipeline of steps ending in a
        // sync; `steps` are those not answered yet, the first first.
        bool pipeline = false;
        QByteArray name;
        std::deque<Step> steps;
        std::optional<Step> failedStep;
        bool retried = false;
        bool settingRetried = false;
        // Between a COPY's start and its last row.
        bool copying = false;
    };
    struct Waiter;

    AsyncQuery* enqueue(const QString& sql, const Params& params, bool script, int timeoutMs,
                        const PreparedStatement* prepared = nullptr);
    Result waitFor(AsyncQuery& query, const std::function<bool()>& cancelled);
    // Waits until `finished`, asking `cancelled` every 50 ms meanwhile and
    // cancelling `query` when it says so.
    void waitCancellable(AsyncQuery& query, const std::function<bool()>& cancelled,
                         const std::function<bool()>& finished);
    void waitUntil(const std::function<bool()>& finished);
    void wake();

    void schedulePump();
    void pump();
    void send(AsyncQuery* query);
    // Sends a prepared statement's pipeline: whatever the connection still
    // needs (the stale statement dropped, the statement prepared, its plan
    // setting), then the run. False when libpq refused it.
    bool sendPipeline(AsyncQuery* query);
    // Sends the statement to be prepared unnamed and described.
    bool sendDescribe(AsyncQuery* query);
    // Takes the copy's rows libpq has read; false while more are on their way.
    bool takeCopyRows();
    void takePipelineResult(pg_result* result);
    void pipelineDone();
    void flush();
    void readable();
    void collect();
    // Takes the notifications libpq has read and emits them on the loop.
    void takeNotifications();
    void completeWire();
    // The caller no longer waits for the query: it leaves the queue, or the
    // server is asked to stop it.
    void abandon(AsyncQuery* query);
    // The connection is gone. `reported`: its caller already knows.
    void broken(const QString& message, bool reported = false);
    void adopt(pg_conn* conn);
    void startReconnect();
    void reconnectDone();
    void queueTimeZone(bool asOffset);
    void queueReconnectStatement();

    pg_conn* conn_ = nullptr;
    ConnectOptions options_;
    QList<Endpoint> endpoints_;
    QString server_;
    bool lost_ = false;
    bool lossUnreported_ = false;
    QString lossMessage_;
    qint64 lastReconnectAttempt_ = 0;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    std::deque<AsyncQuery*> queue_;
    Wire wire_;
    QTimer cancelGrace_;
    // Stop requests of this connection still on their way to the server. The
    // next statement waits for them: a request that reached the server only
    // after its statement had ended would stop the next one instead.
    std::shared_ptr<std::atomic<int>> cancelsInFlight_ = std::make_shared<std::atomic<int>>(0);
    QTimer cancelsDone_;
    bool pumpScheduled_ = false;
    std::unique_ptr<Connector> reconnecting_;
    std::vector<Waiter*> waiters_;
    std::function<void(bool)> waitIndicator_;
    QByteArray reconnectSql_;
    Params reconnectParams_;
    // The text each prepared statement's name stands for, for the session's
    // life; the names prepared on the present connection; and those the
    // server holds in a form that must be dropped before preparing again.
    QHash<QByteArray, QByteArray> preparedTexts_;
    QSet<QByteArray> preparedHere_;
    QSet<QByteArray> staleHere_;
    // The generic-plan setting is prepared on the present connection.
    bool planSettingHere_ = false;
};

// Commits when told to, rolls back when left otherwise.
class Transaction {
public:
    explicit Transaction(Session& session) : session_(session) { session_.begin(); }
    ~Transaction();
    void commit();

private:
    Session& session_;
    bool done_ = false;
};

}  // namespace db
