#include "platform/db/session.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimeZone>
#include <algorithm>
#include <thread>

#include "platform/db/async_query.h"

namespace db {

namespace {

// A busy cursor for every short statement would only flicker.
constexpr int Wait_Indicator_Delay_Ms = 200;
// A network blip must not leave the workstation failing until restart, but
// a dead server must not stall every timer with connection attempts either.
constexpr qint64 Retry_Interval_Ms = 5000;
// An upper bound only: startReconnect() takes the configured connect time-out when that is
// shorter.
constexpr int Reconnect_Timeout_Seconds = 5;
// Keepalive probes after the heartbeat, this far apart, until the
// lost-connection time-out is reached.
constexpr int Keepalive_Interval_Seconds = 5;

QString trimmedMessage(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

QString lostMessage(const QString& detail) {
    QString out = QStringLiteral("The connection to the database server was lost.");
    if (!detail.isEmpty()) out += QLatin1Char(' ') + detail;
    return out;
}

// Quotes one element of an array literal.
QByteArray arrayElement(const QString& value) {
    // Quote and backslash are single bytes that no other character's UTF-8
    // contains, so the bytes are escaped as they are.
    const QByteArray bytes = value.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A failed statement's error as the caller gets it: the server's text and
// SQLSTATE.
Error resultError(const PGresult* r) {
    // Null when the failure arose in libpq and not on the server; the error then carries an empty
    // SQLSTATE.
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    QString message = trimmedMessage(PQresultErrorMessage(r));
    if (message.isEmpty()) message = QStringLiteral("The database server did not answer.");
    return Error(message, state ? QString::fromLatin1(state) : QString());
}

// For the run that follows in the same pipeline only: the settings end with
// the pipeline's implicit transaction, so no other statement of the session
// sees them (unnamed statements follow plan_cache_mode as well). A generic
// plan does not know the LIMIT and is costed for a tenth of the table; on a
// large table that cost passes jit_above_cost, and compiling the plan would
// then take longer than running it, at every run.
constexpr const char* Generic_Plan_Setting =
    "SELECT set_config('plan_cache_mode', 'force_generic_plan', true), "
    "set_config('jit', 'off', true)";
// The setting above as a statement of its own, prepared once on each
// connection: sent as text at every run it would be parsed and planned
// each time, a constant share of a short statement's run.
constexpr const char* Plan_Setting_Name = "kalvo_generic_plan_setting";

// The server no longer holds the prepared statement.
const QLatin1String Statement_Missing("26000");
// "cached plan must not change result type": the tables changed under a
// statement whose result columns they decide (SELECT *).
const QLatin1String Statement_Stale("0A000");
// The server holds a statement of that name that the session did not know of.
const QLatin1String Statement_Exists("42P05");

// The parameters as libpq takes them: a null pointer for NULL.
std::vector<const char*> parameterValues(const std::vector<QByteArray>& texts,
                                         const std::vector<bool>& nulls) {
    // The pointers borrow from texts, so the texts must stay alive and unchanged until the send
    // call has returned.
    std::vector<const char*> values(texts.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = nulls[i] ? nullptr : texts[i].constData();
    return values;
}

void quietNotices(PGconn* conn) {
    // libpq would otherwise print the server's notices to stderr.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
}

// PQcancel opens its own connection and may hang on a dead host, so it runs
// on a thread of its own. It touches nothing but the PGcancel object and the
// counter of requests in flight, which it lowers once the server has taken
// the request (or refused it).
void sendCancel(PGconn* conn, const std::shared_ptr<std::atomic<int>>& inFlight) {
    // The PGcancel object is made here, on the calling thread, because the connection may be
    // closed before the new thread gets to run.
    PGcancel* cancel = conn ? PQgetCancel(conn) : nullptr;
    if (!cancel) return;
    // Raised before the thread starts, so pump() cannot see zero while the request is still on its
    // way. The thread holds its own share of the counter, which therefore outlives the session if
    // need be.
    ++*inFlight;
    std::thread([cancel, inFlight] {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
        --*inFlight;
    }).detach();
}

}  // namespace

// One connection attempt driven by the event loop: PQconnectPoll whenever
// the socket is ready, over libpq's multi-host connection to the endpoints
// in order. libpq leaves its per-host time-out to the caller of
// PQconnectPoll, so a host that has not answered within the per-host limit
// is dropped and the attempt starts again with the others; the whole attempt
// ends at the last one's limit.
class Connector : public QObject {
public:
    Connector(const ConnectOptions& o, const QString& database, const QList<Endpoint>& endpoints,
              int perHostMs, std::function<void()> onDone)
        : onDone_(std::move(onDone)), endpoints_(endpoints), perHostMs_(qMax(1, perHostMs)) {
        const auto seconds = [](int ms) { return QByteArray::number(qMax(1, ms / 1000)); };
        const int heartbeat = qMax(1000, o.heartbeatMs);
        const int probes =
            qMax(1, (o.lostConnectionTimeoutMs - heartbeat) / (Keepalive_Interval_Seconds * 1000));
        settings_ = {
            {"dbname", database.toUtf8()},
            {"user", o.user.toUtf8()},
            {"application_name", o.applicationName.toUtf8()},
            {"client_encoding", "UTF8"},
            {"keepalives", "1"},
            {"keepalives_idle", seconds(heartbeat)},
            {"keepalives_interval", QByteArray::number(Keepalive_Interval_Seconds)},
            {"keepalives_count", QByteArray::number(probes)},
            {"tcp_user_timeout", QByteArray::number(qMax(1000, o.lostConnectionTimeoutMs))},
        };
        if (o.target == ConnectOptions::Target::ReadWrite)
            settings_.push_back({"target_session_attrs", "read-write"});
        else if (o.target == ConnectOptions::Target::PreferStandby)
            settings_.push_back({"target_session_attrs", "prefer-standby"});
        if (!o.passFile.isEmpty()) settings_.push_back({"passfile", o.passFile.toUtf8()});
        perHost_.setSingleShot(true);
        perHost_.setTimerType(Qt::PreciseTimer);
        connect(&perHost_, &QTimer::timeout, this, &Connector::hostTimedOut);
    }
    ~Connector() override {
        unwatch();
        if (conn_) PQfinish(conn_);
    }

    void start() { launch(); }
    bool finished() const { return finished_; }
    // The connection on success; the caller owns it.
    PGconn* take() {
        PGconn* c = conn_;
        conn_ = nullptr;
        return c;
    }
    const QString& message() const { return message_; }
    // The attempt got as far as a server speaking on the port.
    bool reachedServer() const { return reachedServer_; }
    bool needsPassword() const { return needsPassword_; }
    bool timedOut() const { return timedOut_; }

private:
    void launch() {
        QByteArrayList hostList, addressList, portList;
        for (const Endpoint& e : endpoints_) {
            hostList << e.host.toUtf8();
            addressList << e.address.toUtf8();
            portList << QByteArray::number(e.port);
        }
        const QByteArray hosts = hostList.join(',');
        const QByteArray addresses = addressList.join(',');
        const QByteArray ports = portList.join(',');
        std::vector<const char*> keys{"host", "hostaddr", "port"};
        std::vector<const char*> values{hosts.constData(), addresses.constData(),
                                        ports.constData()};
        for (const auto& [key, value] : settings_) {
            keys.push_back(key);
            values.push_back(value.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        current_ = -1;
        conn_ = PQconnectStartParams(keys.data(), values.data(), 0);
        if (!conn_ || PQstatus(conn_) == CONNECTION_BAD) {
            fail(conn_ ? trimmedMessage(PQerrorMessage(conn_)) : QStringLiteral("out of memory"));
            return;
        }
        noteHost();
        watch(PGRES_POLLING_WRITING);
    }

    // Which endpoint libpq is working on; its per-host limit starts when it
    // gets there.
    void noteHost() {
        const QHostAddress address(QString::fromUtf8(PQhostaddr(conn_)));
        const int port = QByteArray(PQport(conn_)).toInt();
        int found = -1;
        for (int i = 0; i < endpoints_.size() && found < 0; ++i)
            if (endpoints_[i].port == port &&
                (address.isNull() || QHostAddress(endpoints_[i].address) == address))
                found = i;
        if (found < 0) found = qMax(0, current_);
        if (found != current_) {
            current_ = found;
            perHost_.start(perHostMs_);
        }
    }

    void hostTimedOut() {
        if (finished_ || !conn_) return;
        const Endpoint dead = endpoints_.value(current_);
        if (current_ >= 0 && current_ < endpoints_.size()) endpoints_.removeAt(current_);
        if (endpoints_.isEmpty()) {
            timedOut_ = true;
            fail(QStringLiteral("timeout expired"));
            return;
        }
        // The others are tried afresh; libpq cannot be told to move on.
        dropNotifiers();
        PQfinish(conn_);
        conn_ = nullptr;
        socket_ = -1;
        skipped_ << QStringLiteral("%1 port %2: timeout expired").arg(dead.host).arg(dead.port);
        launch();
    }

    void poll() {
        unwatch();
        const PostgresPollingStatusType state = PQconnectPoll(conn_);
        if (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) noteHost();
        const ConnStatusType status = PQstatus(conn_);
        if (status != CONNECTION_STARTED && status != CONNECTION_BAD && status != CONNECTION_NEEDED)
            reachedServer_ = true;
        if (state == PGRES_POLLING_OK) {
            done();
        } else if (state == PGRES_POLLING_FAILED) {
            needsPassword_ = PQconnectionNeedsPassword(conn_);
            QStringList all = skipped_;
            all << trimmedMessage(PQerrorMessage(conn_));
            fail(all.join(QLatin1Char('\n')));
        } else {
            watch(state);
        }
    }

    void watch(PostgresPollingStatusType state) {
        const int socket = PQsocket(conn_);
        if (socket < 0) {
            fail(trimmedMessage(PQerrorMessage(conn_)));
            return;
        }
        // libpq may have moved on to another address and another socket.
        if (socket != socket_) {
            dropNotifiers();
            socket_ = socket;
            read_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
            write_ = new QSocketNotifier(socket, QSocketNotifier::Write, this);
            connect(read_, &QSocketNotifier::activated, this, &Connector::poll);
            connect(write_, &QSocketNotifier::activated, this, &Connector::poll);
        }
        // Only the direction libpq asked for is on: a connected socket is nearly always writable,
        // and the write notifier would otherwise fire without pause.
        read_->setEnabled(state == PGRES_POLLING_READING);
        write_->setEnabled(state == PGRES_POLLING_WRITING);
    }

    void unwatch() {
        if (read_) read_->setEnabled(false);
        if (write_) write_->setEnabled(false);
    }

    void dropNotifiers() {
        // Called from their own signal: let the event loop delete them.
        for (QSocketNotifier* n : {read_, write_})
            if (n) {
                n->setEnabled(false);
                n->deleteLater();
            }
        read_ = write_ = nullptr;
    }

    void fail(const QString& message) {
        // An attempt that has ended keeps its outcome, so a late failure cannot close a connection
        // waiting to be taken.
        if (finished_) return;
        message_ = message;
        // The notifiers go first, because PQfinish closes the socket they watch.
        dropNotifiers();
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        done();
    }

    void done() {
        if (finished_) return;
        finished_ = true;
        perHost_.stop();
        dropNotifiers();
        if (onDone_) onDone_();
    }

    std::vector<std::pair<const char*, QByteArray>> settings_;
    std::function<void()> onDone_;
    QList<Endpoint> endpoints_;
    int perHostMs_;
    int current_ = -1;
    QStringList skipped_;
    PGconn* conn_ = nullptr;
    int socket_ = -1;
    QSocketNotifier* read_ = nullptr;
    QSocketNotifier* write_ = nullptr;
    QTimer perHost_;
    QString message_;
    bool finished_ = false;
    bool reachedServer_ = false;
    bool needsPassword_ = false;
    bool timedOut_ = false;
};

// Both pointers lead into the stack frame of a running waitUntil(), which removes its entry before
// it returns.
struct Session::Waiter {
    const std::function<bool()>* finished;
    QEventLoop* loop;
};

Session::Session(QObject* parent) : QObject(parent) {
    cancelsDone_.setSingleShot(true);
    // While a stop request is in flight, pump() starts this timer to look again every 5 ms.
    cancelsDone_.setInterval(5);
    connect(&cancelsDone_, &QTimer::timeout, this, &Session::schedulePump);
    // Started by abandon() and stopped by completeWire(), broken() and close(), so it measures how
    // long an abandoned statement goes without its final answer.
    cancelGrace_.setSingleShot(true);
    connect(&cancelGrace_, &QTimer::timeout, this, [this] {
        // The server took in no stop request: the connection is as good as
        // dead (a stopped server process, a lost network).
        // Its caller has been told of the time-out already.
        if (wire_.active && !wire_.query)
            broken(QStringLiteral("The database server did not answer in time."), true);
    });
}

Session::~Session() {
    close();
}

void Session::setWaitIndicator(std::function<void(bool)> indicator) {
    waitIndicator_ = std::move(indicator);
}

void Session::waitUntil(const std::function<bool()>& finished) {
    // The event may already be past, as when a connection attempt fails inside start(); no wake()
    // would then come to end the loop.
    if (finished()) return;
    QEventLoop loop;
    Waiter waiter{&finished, &loop};
    waiters_.push_back(&waiter);
    std::function<void(bool)> shown;
    QTimer indicator;
    indicator.setSingleShot(true);
    if (waitIndicator_) {
        connect(&indicator, &QTimer::timeout, &loop, [&] {
            // Keeps the function that showed the indicator, so the same one hides it even if
            // setWaitIndicator() replaces it during the wait.
            shown = waitIndicator_;
            if (shown) shown(true);
        });
        indicator.start(Wait_Indicator_Delay_Ms);
    }
    // Timers, sockets and queued calls go on, so other statements can finish and their handlers
    // run in here; user input is held back until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
    if (shown) shown(false);
}

void Session::wake() {
    // Each waiter's own condition is tested, since one event may end several waits or none. An
    // outer loop told to quit returns only after the loops nested in it have ended.
    for (Waiter* w : waiters_)
        if ((*w->finished)()) w->loop->quit();
}

namespace {

// Resolves a host name without blocking; an address stays as it is.
QStringList resolve(const QString& host, int timeoutMs,
                    const std::function<void(const std::function<bool()>&)>& waitUntil,
                    const std::function<void()>& wake) {
    // A literal address needs no lookup, and so no wait.
    if (!QHostAddress(host).isNull()) return {host};
    bool finished = false;
    QStringList addresses;
    // Receiver of both callbacks, which use this function's locals by reference; once it is
    // destroyed neither of them can run.
    QObject context;
    QTimer deadline;
    deadline.setSingleShot(true);
    const int id = QHostInfo::lookupHost(host, &context, [&](const QHostInfo& info) {
        finished = true;
        if (info.error() == QHostInfo::NoError)
            for (const QHostAddress& a : info.addresses()) addresses << a.toString();
        wake();
    });
    QObject::connect(&deadline, &QTimer::timeout, &context, [&] {
        // The list stays empty, so for open() a lookup that takes too long is the same as a name
        // that does not resolve.
        QHostInfo::abortHostLookup(id);
        finished = true;
        wake();
    });
    deadline.start(timeoutMs);
    waitUntil([&] { return finished; });
    return addresses;
}

}  // namespace

QList<ServerAddress> ConnectOptions::serverList() const {
    if (!servers.isEmpty()) return servers;
    return {ServerAddress{host, port}};
}

Connection::Connection(Connection&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      options_(std::move(other.options_)),
      endpoints_(std::move(other.endpoints_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (conn_) PQfinish(conn_);
        conn_ = std::exchange(other.conn_, nullptr);
        options_ = std::move(other.options_);
        endpoints_ = std::move(other.endpoints_);
    }
    return *this;
}

Connection::~Connection() {
    if (conn_) PQfinish(conn_);
}

void Session::open(const ConnectOptions& options, const std::function<bool()>& cancelled) {
    close();
    const int timeoutMs = qMax(1, options.connectTimeoutSeconds) * 1000;
    const QList<ServerAddress> servers = options.serverList();
    // A caller that gives up ends every wait below at its next look.
    bool stopped = false;
    QTimer stopPoll;
    if (cancelled) {
        connect(&stopPoll, &QTimer::timeout, this, [&] {
            if (!stopped && cancelled()) {
                stopped = true;
                wake();
            }
        });
        stopPoll.start(50);
    }
    const auto stopIfCancelled = [&] {
        if (stopped)
            throw Error(QStringLiteral("The connection attempt was given up."),
                        QStringLiteral("57014"), Error::Stage::Other);
    };
    const auto wait = [&](const std::function<bool()>& f) {
        waitUntil([&] { return stopped || f(); });
    };
    const auto wakeUp = [this] { wake(); };
    // A server of a list that cannot be used is passed over; one alone is
    // the failure.
    QList<Endpoint> endpoints;
    QStringList places;
    std::optional<Error> unusable;
    for (const ServerAddress& server : servers) {
        places << QStringLiteral("%1 port %2").arg(server.host).arg(server.port);
        const QString host = server.host.trimmed();
        if (host.isEmpty()) {
            unusable =
                Error(QStringLiteral("The server address \"%1\" cannot be used.").arg(server.host),
                      {}, Error::Stage::Address);
            continue;
        }
        if (server.port <= 0 || server.port > 65535) {
            unusable = Error(QStringLiteral("The server port %1 cannot be used.").arg(server.port),
                             {}, Error::Stage::Address);
            continue;
        }
        const QStringList addresses = resolve(host, timeoutMs, wait, wakeUp);
        stopIfCancelled();
        if (addresses.isEmpty())
            unusable =
                Error(QStringLiteral("The server address \"%1\" cannot be used.").arg(server.host),
                      {}, Error::Stage::Address);
        for (const QString& a : addresses) endpoints.push_back(Endpoint{host, a, server.port});
    }
    if (endpoints.isEmpty()) {
        if (servers.size() == 1 && unusable) throw *unusable;
        throw Error(QStringLiteral("None of the server addresses %1 can be used.")
                        .arg(places.join(QStringLiteral(", "))),
                    {}, Error::Stage::Address);
    }
    const QString where = places.join(QStringLiteral(", "));

    const auto attempt = [&](const QString& database) {
        auto c = std::make_unique<Connector>(options, database, endpoints, timeoutMs, wakeUp);
        c->start();
        Connector* raw = c.get();
        wait([raw] { return raw->finished(); });
        stopIfCancelled();
        return c;
    };
    std::unique_ptr<Connector> made = attempt(options.database);
    PGconn* conn = made->take();
    if (!conn) {
        const Connector& c = *made;
        if (!c.reachedServer())
            throw Error(QStringLiteral("No database server answers at %1.").arg(where), {},
                        Error::Stage::Transport, c.timedOut());
        if (c.timedOut())
            throw Error(
                QStringLiteral("The database server at %1 did not answer in time.").arg(where), {},
                Error::Stage::Other, true);
        QString m = c.message();
        if (c.needsPassword()) m.prepend(QStringLiteral("[password required] "));
        Error::Stage stage = Error::Stage::Other;
        if (c.needsPassword() || m.contains(QLatin1String("authentication")) ||
            m.contains(QLatin1String("password")) ||
            m.contains(QLatin1String("no pg_hba.conf entry")))
            stage = Error::Stage::Authentication;
        else if (m.contains(QLatin1String("does not exist")) &&
                 m.contains(QLatin1String("database")))
            stage = Error::Stage::Database;
        else if (m.contains(QLatin1String("role")) && m.contains(QLatin1String("does not exist")))
            stage = Error::Stage::Authentication;
        else if (!options.database.isEmpty() && options.database != QLatin1String("postgres")) {
            // Messages may come in the server's language: when the same login
            // reaches the maintenance database, the named one is the problem.
            std::unique_ptr<Connector> probe = attempt(QStringLiteral("postgres"));
            if (PGconn* p = probe->take()) {
                PQfinish(p);
                stage = Error::Stage::Database;
            }
        }
        throw Error(m, {}, stage);
    }
    options_ = options;
    endpoints_ = endpoints;
    lost_ = false;
    lastReconnectAttempt_ = 0;
    adopt(conn);
    queueTimeZone(false);
    schedulePump();
}

void Session::open(Connection connection) {
    close();
    if (!connection.conn_) return;
    options_ = std::move(connection.options_);
    endpoints_ = std::move(connection.endpoints_);
    lost_ = false;
    lastReconnectAttempt_ = 0;
    adopt(std::exchange(connection.conn_, nullptr));
    schedulePump();
}

Connection Session::release() {
    if (!isOpen() || wire_.active || !queue_.empty() || reconnecting_ || cancelsInFlight_->load())
        throw Error(
            QStringLiteral("Only an open connection with nothing running can be handed "
                           "over."));
    Connection out;
    out.options_ = options_;
    out.endpoints_ = endpoints_;
    for (QSocketNotifier* n : {readNotifier_, writeNotifier_}) {
        n->setEnabled(false);
        n->deleteLater();
    }
    readNotifier_ = writeNotifier_ = nullptr;
    out.conn_ = std::exchange(conn_, nullptr);
    close();
    return out;
}

void Session::adopt(PGconn* conn) {
    conn_ = conn;
    server_ = QStringLiteral("%1:%2").arg(QString::fromUtf8(PQhost(conn)),
                                          QString::fromUtf8(PQport(conn)));
    // A new server process holds no prepared statements.
    preparedHere_.clear();
    staleHere_.clear();
    planSettingHere_ = false;
    // Requests still in flight belong to an earlier connection; they can
    // stop nothing on this one.
    cancelsInFlight_ = std::make_shared<std::atomic<int>>(0);
    quietNotices(conn_);
    // Sends never wait for a full socket; the write notifier finishes them.
    PQsetnonblocking(conn_, 1);
    const int socket = PQsocket(conn_);
    readNotifier_ = new QSocketNotifier(socket, QSocketNotifier::Read, this);
    writeNotifier_ = new QSocketNotifier(socket, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QSocketNotifier::activated, this, &Session::readable);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &Session::flush);
}

void Session::queueTimeZone(bool asOffset) {
    // The zone by name follows daylight saving; a server without that name
    // gets the present offset from UTC, in hours east.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (zone.isEmpty() && !asOffset) asOffset = true;
    // 7200 seconds east give "2", and 19800 give "5.5".
    const QString value =
        asOffset ? QString::number(QDateTime::currentDateTime().offsetFromUtc() / 3600.0) : zone;
    AsyncQuery* q = new AsyncQuery(*this, "SELECT set_config('TimeZone', $1, false)",
                                   {value.toUtf8()}, {false}, false, options_.requestTimeoutMs);
    // busy() passes over internal statements, so setting the zone does not make the session look
    // occupied.
    q->internal_ = true;
    q->setParent(this);
    // Goes to the front, so that statements already waiting, for instance through a reconnection,
    // run with the zone in place.
    queue_.push_front(q);
    connect(q, &AsyncQuery::done, this, [this, q, asOffset] {
        // 22023 is the server's code for an invalid parameter value, here a zone name it does not
        // know. The asOffset test allows one second try, so a refused offset cannot repeat for
        // ever.
        if (!asOffset && q->error() && q->error()->sqlState() == QLatin1String("22023")) {
            queueTimeZone(true);
            schedulePump();
        }
        // Deleted later because this runs inside the query's own signal.
        q->deleteLater();
    });
}

void Session::setReconnectStatement(const QString& sql, const Params& params) {
    reconnectSql_ = sql.toUtf8();
    reconnectParams_ = sql.isEmpty() ? Params{} : params;
}

void Session::queueReconnectStatement() {
    if (reconnectSql_.isEmpty()) return;
    std::vector<QByteArray> texts(reconnectParams_.size());
    std::vector<bool> nulls(reconnectParams_.size());
    for (qsizetype i = 0; i < reconnectParams_.size(); ++i) {
        bool null = false;
        texts[i] = paramText(reconnectParams_[i], &null);
        nulls[i] = null;
    }
    AsyncQuery* q = new AsyncQuery(*this, reconnectSql_, std::move(texts), std::move(nulls), false,
                                   options_.requestTimeoutMs);
    q->internal_ = true;
    q->setParent(this);
    // Ahead of everything that waited, the time zone included.
    queue_.push_front(q);
    connect(q, &AsyncQuery::done, this, [q] { q->deleteLater(); });
}

bool Session::connectionLost() const {
    // The second test catches a connection that libpq has already marked bad but broken() has not
    // yet dealt with.
    return lost_ || (conn_ && PQstatus(conn_) == CONNECTION_BAD);
}

bool Session::inTransaction() const {
    if (!conn_) return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool Session::busy() const {
    // An abandoned statement whose answer is still being read does not count, as nobody waits for
    // it.
    if (wire_.active && wire_.query && !wire_.query->internal_) return true;
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const AsyncQuery* q) { return !q->internal_; });
}

void Session::close() {
    reconnecting_.reset();
    cancelGrace_.stop();
    // The queries are gathered first and ended last, when the session is already in its closed
    // state, because their handlers may call back into it.
    std::vector<AsyncQuery*> ending(queue_.begin(), queue_.end());
    queue_.clear();
    if (wire_.active) {
        // The statement in flight is older than the queued ones, so it is told first.
        if (wire_.query) ending.insert(ending.begin(), wire_.query);
        // Has to come before PQfinish, as the cancel data is taken from the live connection.
        if (conn_) sendCancel(conn_, cancelsInFlight_);
    }
    wire_ = {};
    for (QSocketNotifier* n : {readNotifier_, writeNotifier_})
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    readNotifier_ = writeNotifier_ = nullptr;
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    lost_ = false;
    lossUnreported_ = false;
    // A handler of one query may delete another one in the list; its guard is then null and the
    // loop passes it over.
    std::vector<QPointer<AsyncQuery>> guarded(ending.begin(), ending.end());
    for (auto& q : guarded) {
        if (!q) continue;
        // Detached first, so finish() does not wake the waiters for each query; the single wake()
        // at the end serves them all.
        q->session_ = nullptr;
        q->finish(std::nullopt, Error(QStringLiteral("The connection to the database server "
                                                     "was closed.")));
    }
    wake();
}

bool Session::isOpen() const {
    return conn_ && !lost_ && PQstatus(conn_) == CONNECTION_OK;
}

QByteArray Session::paramText(const QVariant& value, bool* isNull) {
    *isNull = !value.isValid() || value.isNull();
    if (*isNull) return {};
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? "t" : "f";
        case QMetaType::QDateTime:
            // The date and time go out as they read on the value's own clock, without zone or
            // fraction: 14:05:09.750 is sent as 14:05:09.
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate).toLatin1();
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        case QMetaType::Double:
        case QMetaType::Float:
            // Seventeen significant digits bring back the same double when read again; 0.1 goes
            // out as 0.10000000000000001.
            return QByteArray::number(value.toDouble(), 'g', 17);
        case QMetaType::QStringList: {
            // Builds an array literal: the items a and b give {"a","b"}, and an empty list gives
            // {}.
            QByteArray out = "{";
            const QStringList items = value.toStringList();
            for (int i = 0; i < items.size(); ++i) {
                if (i) out += ',';
                out += arrayElement(items[i]);
            }
            return out + '}';
        }
        default:
            return value.toString().toUtf8();
    }
}

AsyncQuery* Session::enqueue(const QString& sql, const Params& params, bool script, int timeoutMs,
                             const PreparedStatement* prepared) {
    if (!conn_ && !lost_)
        throw Error::Lost(QStringLiteral("Not connected to the database server."));
    QByteArray name;
    if (prepared) {
        // An empty name would be the protocol's unnamed statement, which
        // every plain statement replaces.
        name = prepared->name.toUtf8();
        if (name.isEmpty()) throw Error(QStringLiteral("A prepared statement needs a name."));
        const QByteArray text = sql.toUtf8();
        const auto known = preparedTexts_.constFind(name);
        if (known == preparedTexts_.constEnd())
            preparedTexts_.insert(name, text);
        else if (*known != text)
            throw Error(
                QStringLiteral("The prepared statement \"%1\" stands for another statement.")
                    .arg(prepared->name));
    }
    std::vector<QByteArray> texts(params.size());
    std::vector<bool> nulls(params.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        bool null = false;
        texts[i] = paramText(params[i], &null);
        nulls[i] = null;
    }
    auto* query =
        new AsyncQuery(*this, sql.toUtf8(), std::move(texts), std::move(nulls), script,
                       timeoutMs > 0 ? timeoutMs : options_.requestTimeoutMs, std::move(name),
                       prepared && prepared->plan == PreparedStatement::Plan::Generic);
    queue_.push_back(query);
    schedulePump();
    return query;
}

void Session::schedulePump() {
    // Several requests before the next event collapse into one call of pump().
    if (pumpScheduled_) return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(this, &Session::pump, Qt::QueuedConnection);
}

void Session::pump() {
    pumpScheduled_ = false;
    if (wire_.active || reconnecting_ || queue_.empty()) return;
    if (conn_ && !lost_) {
        if (cancelsInFlight_->load() > 0) {
            // Looked at again shortly; the window goes on meanwhile.
            cancelsDone_.start();
            return;
        }
        if (PQstatus(conn_) == CONNECTION_OK) {
            send(queue_.front());
            return;
        }
        broken(trimmedMessage(PQerrorMessage(conn_)));
        return;
    }
    if (!lost_) return;
    if (lossUnreported_) {
        // Noticed while idle: the next statement learns that what the
        // connection held (a transaction, work tables) is gone, as a
        // statement that meets a broken connection does.
        lossUnreported_ = false;
        AsyncQuery* q = queue_.front();
        queue_.pop_front();
        schedulePump();
        q->finish(std::nullopt, Error::Lost(lostMessage(lossMessage_)));
        return;
    }
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (nowMs - lastReconnectAttempt_ >= Retry_Interval_Ms) {
        startReconnect();
        return;
    }
    // Too soon to try again: the oldest statement fails, the rest follow
    // one event at a time, with what the last attempt met.
    AsyncQuery* q = queue_.front();
    queue_.pop_front();
    schedulePump();
    q->finish(std::nullopt, Error::Lost(lostMessage(lossMessage_)));
}

void Session::send(AsyncQuery* query) {
    queue_.pop_front();
    query->state_ = AsyncQuery::State::Sent;
    wire_ = Wire{};
    wire_.active = true;
    wire_.query = query;
    int sent = 0;
    if (query->kind_ == AsyncQuery::Kind::Describe) {
        sent = sendDescribe(query);
    } else if (!query->name_.isEmpty()) {
        sent = sendPipeline(query);
    } else {
        const std::vector<const char*> values = parameterValues(query->texts_, query->nulls_);
        sent = query->script_ ? PQsendQuery(conn_, query->sql_.constData())
                              : PQsendQueryParams(conn_, query->sql_.constData(),
                                                  static_cast<int>(values.size()), nullptr,
                                                  values.data(), nullptr, nullptr, 0);
    }
    if (!sent) {
        const QString message = trimmedMessage(PQerrorMessage(conn_));
        // A pipeline refused half-way leaves the connection in no state to
        // go on with: it is made afresh.
        if (PQstatus(conn_) == CONNECTION_BAD || wire_.pipeline) {
            broken(message);
            return;
        }
        wire_ = {};
        schedulePump();
        query->finish(std::nullopt, Error(message));
        return;
    }
    flush();
}

bool Session::sendPipeline(AsyncQuery* query) {
    // Asked before anything is sent: a command in the pipeline counts as
    // active. Inside the caller's transaction the setting would outlast the
    // run.
    const bool outsideTransaction = PQtransactionStatus(conn_) == PQTRANS_IDLE;
    if (!PQenterPipelineMode(conn_)) return false;
    wire_.pipeline = true;
    wire_.name = query->name_;
    wire_.steps.clear();
    const QByteArray& name = query->name_;
    const auto step = [this](int sent, Step s) {
        if (sent) wire_.steps.push_back(s);
        return sent != 0;
    };
    if (staleHere_.contains(name)) {
        const QByteArray drop = "DEALLOCATE " + quoteIdentifier(QString::fromUtf8(name)).toUtf8();
        if (!step(PQsendQueryParams(conn_, drop.constData(), 0, nullptr, nullptr, nullptr, nullptr,
                                    0),
                  Step::Deallocate))
            return false;
    }
    if (!preparedHere_.contains(name) &&
        !step(PQsendPrepare(conn_, name.constData(), query->sql_.constData(), 0, nullptr),
              Step::Prepare))
        return false;
    if (query->genericPlan_ && outsideTransaction) {
        if (!planSettingHere_ &&
            !step(PQsendPrepare(conn_, Plan_Setting_Name, Generic_Plan_Setting, 0, nullptr),
                  Step::PlanSettingPrepare))
            return false;
        if (!step(PQsendQueryPrepared(conn_, Plan_Setting_Name, 0, nullptr, nullptr, nullptr, 0),
                  Step::PlanSetting))
            return false;
    }
    const std::vector<const char*> values = parameterValues(query->texts_, query->nulls_);
    if (!step(PQsendQueryPrepared(conn_, name.constData(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0),
              Step::Execute))
        return false;
    return PQpipelineSync(conn_) == 1;
}

bool Session::sendDescribe(AsyncQuery* query) {
    if (!PQenterPipelineMode(conn_)) return false;
    wire_.pipeline = true;
    wire_.steps = {Step::Prepare, Step::Describe};
    return PQsendPrepare(conn_, "", query->sql_.constData(), 0, nullptr) &&
           PQsendDescribePrepared(conn_, "") && PQpipelineSync(conn_) == 1;
}

void Session::takePipelineResult(PGresult* r) {
    const Step step = wire_.steps.empty() ? Step::Execute : wire_.steps.front();
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    if (ok && (step == Step::Execute || step == Step::Describe)) {
        wire_.result = Result(r);
        return;
    }
    if (ok && step == Step::Prepare && !wire_.name.isEmpty()) preparedHere_.insert(wire_.name);
    if (ok && step == Step::PlanSettingPrepare) planSettingHere_ = true;
    if (ok && step == Step::Deallocate) staleHere_.remove(wire_.name);
    // Steps after a failure are skipped by the server; the failure is what
    // the caller gets.
    if (!ok && status != PGRES_PIPELINE_ABORTED && !wire_.error) {
        wire_.error = resultError(r);
        wire_.failedStep = step;
    }
    PQclear(r);
}

void Session::pipelineDone() {
    PQexitPipelineMode(conn_);
    wire_.pipeline = false;
    wire_.steps.clear();
    // A described statement is the unnamed one, never kept, so nothing is
    // made again.
    if (wire_.error && !wire_.name.isEmpty()) {
        const QString& state = wire_.error->sqlState();
        const std::optional<Step> step = wire_.failedStep;
        bool again = false;
        // The plan setting's statement lost or found already there: made
        // right and run again. It does not use up the one retry, which the
        // statement itself may still need (DISCARD ALL dropped both).
        bool settingOnly = false;
        if ((state == Statement_Missing && step == Step::PlanSetting) ||
            (state == Statement_Exists && step == Step::PlanSettingPrepare)) {
            planSettingHere_ = state == Statement_Exists;
            again = settingOnly = true;
        } else if (state == Statement_Missing &&
                   (step == Step::Execute || step == Step::Deallocate)) {
            preparedHere_.remove(wire_.name);
            staleHere_.remove(wire_.name);
            again = true;
        } else if ((state == Statement_Stale && step == Step::Execute) ||
                   (state == Statement_Exists && step == Step::Prepare)) {
            preparedHere_.remove(wire_.name);
            staleHere_.insert(wire_.name);
            again = true;
        }
        // Once, and only where the failure ended no transaction of the
        // caller's: the failed run changed nothing, so it can run again.
        const bool mayRetry = settingOnly ? !wire_.settingRetried : !wire_.retried;
        if (again && mayRetry && wire_.query && PQtransactionStatus(conn_) == PQTRANS_IDLE) {
            (settingOnly ? wire_.settingRetried : wire_.retried) = true;
            wire_.error.reset();
            wire_.failedStep.reset();
            wire_.result.reset();
            if (!sendPipeline(wire_.query)) {
                broken(trimmedMessage(PQerrorMessage(conn_)));
                return;
            }
            flush();
            return;
        }
    }
    completeWire();
}

void Session::flush() {
    if (!conn_) return;
    const int r = PQflush(conn_);
    if (r < 0) {
        broken(trimmedMessage(PQerrorMessage(conn_)));
        return;
    }
    // PQflush returns 1 while output is left and 0 when all of it is sent, so the notifier is on
    // for just as long as it is needed.
    if (writeNotifier_) writeNotifier_->setEnabled(r == 1);
}

void Session::readable() {
    if (!conn_) return;
    if (!PQconsumeInput(conn_)) {
        broken(trimmedMessage(PQerrorMessage(conn_)));
        return;
    }
    if (writeNotifier_ && writeNotifier_->isEnabled()) flush();
    if (!conn_) return;
    takeNotifications();
    if (wire_.active) collect();
    if (conn_) takeNotifications();
    if (conn_ && PQstatus(conn_) == CONNECTION_BAD) broken(trimmedMessage(PQerrorMessage(conn_)));
}

void Session::takeNotifications() {
    while (PGnotify* n = PQnotifies(conn_)) {
        const QString channel = QString::fromUtf8(n->relname);
        const QString payload = QString::fromUtf8(n->extra);
        PQfreemem(n);
        QMetaObject::invokeMethod(
            this, [this, channel, payload] { emit notified(channel, payload); },
            Qt::QueuedConnection);
    }
}

void Session::collect() {
    int ends = 0;
    while (wire_.active && conn_) {
        if (wire_.copying) {
            if (!takeCopyRows()) return;
            continue;
        }
        if (PQisBusy(conn_)) return;
        PGresult* r = PQgetResult(conn_);
        if (wire_.pipeline) {
            // Each step's result is followed by a null; the sync ends it all.
            if (!r) {
                if (!wire_.steps.empty()) wire_.steps.pop_front();
                // Two ends in a row: nothing is waiting to be read.
                if (++ends > 1) return;
                continue;
            }
            ends = 0;
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                pipelineDone();
                if (!wire_.pipeline) return;  // ended, or run again
                continue;
            }
            takePipelineResult(r);
            continue;
        }
        if (!r) {
            completeWire();
            return;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COPY_OUT) {
            // The rows follow as copy data, then the statement's own result.
            wire_.copying = true;
            PQclear(r);
            continue;
        }
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            wire_.result = Result(r);
        } else {
            if (!wire_.error) wire_.error = resultError(r);
            PQclear(r);
        }
    }
}

bool Session::takeCopyRows() {
    // Rows of a copy nobody reads any more (stopped, or not started as
    // one) are taken in and let go.
    AsyncQuery* q =
        wire_.query && wire_.query->kind_ == AsyncQuery::Kind::CopyOut ? wire_.query : nullptr;
    bool came = false;
    for (;;) {
        char* row = nullptr;
        const int n = PQgetCopyData(conn_, &row, 1);
        if (n > 0) {
            if (q) {
                q->copied_.append(row, n);
                came = true;
            }
            PQfreemem(row);
            continue;
        }
        if (came) {
            // The limit is the server's time to the next rows.
            if (q->timeout_.interval() > 0) q->timeout_.start();
            wake();
        }
        if (n == 0) return false;
        // The last row (-1) or a broken copy (-2): the statement's own
        // result, or its failure, follows.
        wire_.copying = false;
        return true;
    }
}

void Session::completeWire() {
    AsyncQuery* q = wire_.query;
    // The outcome is moved out before the wire is cleared, and the query is told last, when the
    // session is ready for whatever its handlers do.
    std::optional<Result> result = std::move(wire_.result);
    std::optional<Error> error = std::move(wire_.error);
    wire_ = {};
    cancelGrace_.stop();
    schedulePump();
    // Null when the caller has left; the outcome is then dropped, and reading it served only to
    // free the connection.
    if (q) q->finish(std::move(result), std::move(error));
}

// Detaches a query that is cancelled, timed out or deleted. A queued one simply leaves the queue
// and does not reach the server.
void Session::abandon(AsyncQuery* query) {
    if (query->state_ == AsyncQuery::State::Queued) {
        queue_.erase(std::remove(queue_.begin(), queue_.end(), query), queue_.end());
    } else if (wire_.active && wire_.query == query) {
        // The wire stays active without a query, so the rest of the answer is read and discarded
        // before the next statement goes out and cannot be taken for that one's result.
        wire_.query = nullptr;
        sendCancel(conn_, cancelsInFlight_);
        cancelGrace_.start(qMax(1, options_.cancelGraceMs));
    }
}

void Session::broken(const QString& message, bool reported) {
    cancelGrace_.stop();
    for (QSocketNotifier* n : {readNotifier_, writeNotifier_})
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    readNotifier_ = writeNotifier_ = nullptr;
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    lost_ = true;
    AsyncQuery* q = wire_.active ? wire_.query : nullptr;
    wire_ = {};
    lossUnreported_ = !q && !reported;
    lossMessage_ = message;
    schedulePump();
    // Sent, and no answer came: whether the server did it is not known.
    if (q) q->finish(std::nullopt, Error::outcomeUnknown(lostMessage(message)));
    wake();
}

void Session::startReconnect() {
    lastReconnectAttempt_ = QDateTime::currentMSecsSinceEpoch();
    const int timeoutMs = qMin(options_.connectTimeoutSeconds, Reconnect_Timeout_Seconds) * 1000;
    reconnecting_ = std::make_unique<Connector>(
        options_, options_.database, endpoints_, qMax(1000, timeoutMs), [this] {
            // Out of the connector's own call.
            QMetaObject::invokeMethod(this, &Session::reconnectDone, Qt::QueuedConnection);
        });
    reconnecting_->start();
}

void Session::reconnectDone() {
    if (!reconnecting_ || !reconnecting_->finished()) return;
    const std::unique_ptr<Connector> attempt = std::move(reconnecting_);
    PGconn* conn = attempt->take();
    if (!conn) {
        lossMessage_ = attempt->message();
        if (!queue_.empty()) {
            AsyncQuery* q = queue_.front();
            queue_.pop_front();
            schedulePump();
            q->finish(std::nullopt, Error::Lost(lostMessage(attempt->message())));
        }
        return;
    }
    lost_ = false;
    const QString before = server_;
    adopt(conn);
    queueTimeZone(false);
    queueReconnectStatement();
    schedulePump();
    emit reconnected();
    if (server_ != before) emit serverChanged(server_);
}

void Session::waitCancellable(AsyncQuery& query, const std::function<bool()>& cancelled,
                              const std::function<bool()>& finished) {
    QTimer poll;
    if (cancelled) {
        connect(&poll, &QTimer::timeout, &query, [&] {
            if (cancelled()) query.cancel();
        });
        poll.start(50);
    }
    waitUntil(finished);
}

Result Session::waitFor(AsyncQuery& query, const std::function<bool()>& cancelled) {
    waitCancellable(query, cancelled, [&] { return query.isDone(); });
    if (query.error()) throw *query.error();
    return *query.result();
}

Result Session::exec(const QString& sql, const Params& params, int timeoutMs) {
    // Owned here, so the query is deleted on return and also when waitFor() throws.
    std::unique_ptr<AsyncQuery> query(enqueue(sql, params, false, timeoutMs));
    return waitFor(*query, {});
}

void Session::execScript(const QString& sql, int timeoutMs) {
    std::unique_ptr<AsyncQuery> query(enqueue(sql, {}, true, timeoutMs));
    // The rows are dropped, but a failure still throws.
    waitFor(*query, {});
}

AsyncQuery* Session::execAsync(const QString& sql, const Params& params, int timeoutMs) {
    return enqueue(sql, params, false, timeoutMs);
}

Result Session::exec(const PreparedStatement& statement, const Params& params, int timeoutMs) {
    std::unique_ptr<AsyncQuery> query(enqueue(statement.sql, params, false, timeoutMs, &statement));
    return waitFor(*query, {});
}

AsyncQuery* Session::execAsync(const PreparedStatement& statement, const Params& params,
                               int timeoutMs) {
    return enqueue(statement.sql, params, false, timeoutMs, &statement);
}

Result Session::execWaiting(const QString& sql, const Params& params, int timeoutMs,
                            const std::function<bool()>& cancelled) {
    std::unique_ptr<AsyncQuery> query(enqueue(sql, params, false, timeoutMs));
    return waitFor(*query, cancelled);
}

Result Session::wait(AsyncQuery& query, const std::function<bool()>& cancelled) {
    return waitFor(query, cancelled);
}

Result Session::describe(const QString& sql, int timeoutMs,
                         const std::function<bool()>& cancelled) {
    std::unique_ptr<AsyncQuery> query(enqueue(sql, {}, false, timeoutMs));
    query->kind_ = AsyncQuery::Kind::Describe;
    return waitFor(*query, cancelled);
}

AsyncQuery* Session::copyOutAsync(const QString& sql, int timeoutMs) {
    AsyncQuery* query = enqueue(sql, {}, false, timeoutMs);
    query->kind_ = AsyncQuery::Kind::CopyOut;
    return query;
}

bool Session::readCopy(AsyncQuery& copy, QByteArray* out, const std::function<bool()>& cancelled) {
    if (cancelled && cancelled()) copy.cancel();
    // What the socket holds already, without a turn of the event loop.
    if (copy.copied_.isEmpty() && !copy.isDone() && wire_.active && wire_.query == &copy)
        readable();
    if (copy.copied_.isEmpty() && !copy.isDone())
        waitCancellable(copy, cancelled, [&] { return !copy.copied_.isEmpty() || copy.isDone(); });
    // A stopped copy stops here, whatever had come before.
    if (copy.isDone() && copy.error() && copy.error()->cancelled()) copy.copied_.clear();
    if (!copy.copied_.isEmpty()) {
        if (out->isEmpty()) {
            out->swap(copy.copied_);
        } else {
            out->append(copy.copied_);
            copy.copied_.clear();
        }
        return true;
    }
    if (copy.error()) throw *copy.error();
    return false;
}

void Session::sendQueued() {
    // Sends without waiting for the event loop, if the session is free. The call already queued
    // still arrives and then finds the wire active or the queue empty.
    if (pumpScheduled_) pump();
}

void Session::begin() {
    // Goes through the queue like any statement, so it follows those already waiting. Whatever the
    // session runs before COMMIT or ROLLBACK belongs to the transaction, other callers' statements
    // included.
    exec(QStringLiteral("BEGIN"));
}
void Session::commit() {
    exec(QStringLiteral("COMMIT"));
}
void Session::rollback() {
    exec(QStringLiteral("ROLLBACK"));
}

QString Session::quoteIdentifier(const QString& identifier) const {
    if (conn_) {
        const QByteArray raw = identifier.toUtf8();
        // A null means that libpq refused the text; the plain doubling of quotes below then takes
        // over, as it does without a connection.
        if (char* quoted = PQescapeIdentifier(conn_, raw.constData(), raw.size())) {
            QString out = QString::fromUtf8(quoted);
            PQfreemem(quoted);
            return out;
        }
    }
    QString out = identifier;
    // a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString Session::quoteLiteral(const QByteArray& text) const {
    if (conn_) {
        char* quoted = PQescapeLiteral(conn_, text.constData(), static_cast<size_t>(text.size()));
        if (!quoted) throw Error(trimmedMessage(PQerrorMessage(conn_)));
        QString out = QString::fromUtf8(quoted);
        PQfreemem(quoted);
        return out;
    }
    // No connection to say how it reads backslashes: the escape string
    // form reads them alike on every server.
    QByteArray out = "E'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') out += c;
        out += c;
    }
    return QString::fromUtf8(out + '\'');
}

QString Session::serverVersion() const {
    // libpq's single number as digits, not the dotted form; empty when there is no connection.
    return conn_ ? QString::number(PQserverVersion(conn_)) : QString();
}

Transaction::~Transaction() {
    // Without a successful commit() the work is rolled back, also when an exception leaves the
    // scope. The rollback waits in a nested event loop, so other handlers may run during this
    // destructor.
    if (done_) return;
    try {
        session_.rollback();
    } catch (const Error&) {
        // The connection is gone; the server has dropped the transaction.
    }
}

void Transaction::commit() {
    session_.commit();
    // Set only after COMMIT has succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

}  // namespace db
