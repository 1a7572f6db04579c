#include "platform/db/session.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <vector>

#include "platform/db/async_query.h"

namespace db {

namespace {

QString sqlState(const PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

QString trimmedMessage(const char* text) {
    return QString::fromUtf8(text ? text : "").trimmed();
}

// Quotes one element of an array literal.
QByteArray arrayElement(const QString& value) {
    QByteArray out = "\"";
    for (const QChar ch : value) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\\')) out += '\\';
        out += QString(ch).toUtf8();
    }
    out += '"';
    return out;
}

// The text forms of a statement's parameters, kept alive for the call.
class Param_Values {
public:
    explicit Param_Values(const Params& params) : texts_(params.size()), values_(params.size()) {
        for (qsizetype i = 0; i < params.size(); ++i) {
            bool null = false;
            texts_[i] = Session::paramText(params[i], &null);
            values_[i] = null ? nullptr : texts_[i].constData();
        }
    }
    const char* const* data() const { return values_.data(); }

private:
    std::vector<QByteArray> texts_;
    std::vector<const char*> values_;
};

bool hostUsable(const QString& host) {
    if (host.trimmed().isEmpty()) return false;
    if (!QHostAddress(host).isNull()) return true;
    return QHostInfo::fromName(host).error() == QHostInfo::NoError;
}

bool portAnswers(const QString& host, int port, int timeoutMs) {
    QTcpSocket probe;
    probe.connectToHost(host, static_cast<quint16>(port));
    const bool up = probe.waitForConnected(timeoutMs);
    probe.abort();
    return up;
}

struct ConnectAttempt {
    PGconn* conn = nullptr;
    QString message;
};

ConnectAttempt connectTo(const ConnectOptions& o, const QString& database) {
    const QByteArray host = o.host.toUtf8(), port = QByteArray::number(o.port),
                     db = database.toUtf8(), user = o.user.toUtf8(), pass = o.passFile.toUtf8(),
                     timeout = QByteArray::number(o.connectTimeoutSeconds),
                     app = o.applicationName.toUtf8();
    std::vector<const char*> keys{
        "host", "port", "dbname", "user", "connect_timeout", "application_name", "client_encoding"};
    std::vector<const char*> values{
        host.constData(),    port.constData(), db.constData(), user.constData(),
        timeout.constData(), app.constData(),  "UTF8"};
    if (!pass.isEmpty()) {
        keys.push_back("passfile");
        values.push_back(pass.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    ConnectAttempt attempt;
    attempt.conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(attempt.conn) != CONNECTION_OK) {
        attempt.message = trimmedMessage(PQerrorMessage(attempt.conn));
        const bool needsPassword = PQconnectionNeedsPassword(attempt.conn);
        PQfinish(attempt.conn);
        attempt.conn = nullptr;
        if (needsPassword) attempt.message.prepend(QStringLiteral("[password required] "));
    }
    return attempt;
}

}  // namespace

Session::Session(QObject* parent) : QObject(parent) {}

Session::~Session() {
    close();
}

void Session::open(const ConnectOptions& options) {
    close();
    if (!hostUsable(options.host))
        throw Error(QStringLiteral("The server address \"%1\" cannot be used.").arg(options.host),
                    {}, Error::Stage::Address);
    if (options.port <= 0 || options.port > 65535)
        throw Error(QStringLiteral("The server port %1 cannot be used.").arg(options.port), {},
                    Error::Stage::Address);
    if (!portAnswers(options.host, options.port, options.connectTimeoutSeconds * 1000))
        throw Error(QStringLiteral("No database server answers at %1 port %2.")
                        .arg(options.host)
                        .arg(options.port),
                    {}, Error::Stage::Transport);

    ConnectAttempt attempt = connectTo(options, options.database);
    if (!attempt.conn) {
        const QString& m = attempt.message;
        Error::Stage stage = Error::Stage::Other;
        if (m.startsWith(QLatin1String("[password required]")) ||
            m.contains(QLatin1String("authentication")) || m.contains(QLatin1String("password")) ||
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
            ConnectAttempt probe = connectTo(options, QStringLiteral("postgres"));
            if (probe.conn) {
                PQfinish(probe.conn);
                stage = Error::Stage::Database;
            }
        }
        throw Error(m, {}, stage);
    }
    conn_ = attempt.conn;
    options_ = options;
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

bool Session::connectionLost() const {
    return conn_ && PQstatus(conn_) == CONNECTION_BAD;
}

void Session::prepareForStatement() {
    if (!conn_) throw Error(QStringLiteral("Not connected to the database server."));
    if (running_) running_->waitForDone();
    if (PQstatus(conn_) != CONNECTION_BAD) return;
    // A network blip must not leave the workstation failing until restart:
    // connect again, but not so often that a dead server stalls every timer.
    constexpr qint64 Retry_Interval_Ms = 5000;
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    if (nowMs - lastReconnectAttempt_ < Retry_Interval_Ms)
        throw Error(QStringLiteral("The connection to the database server was lost."));
    lastReconnectAttempt_ = nowMs;
    ConnectOptions quick = options_;
    quick.connectTimeoutSeconds = qMin(quick.connectTimeoutSeconds, 5);
    ConnectAttempt attempt = connectTo(quick, quick.database);
    if (!attempt.conn)
        throw Error(QStringLiteral("The connection to the database server was lost. ") +
                    attempt.message);
    PQfinish(conn_);
    conn_ = attempt.conn;
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    emit reconnected();
}

void Session::close() {
    if (running_) {
        running_->cancel();
        delete running_;
        running_ = nullptr;
    }
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool Session::isOpen() const {
    return conn_ && PQstatus(conn_) == CONNECTION_OK;
}

QByteArray Session::paramText(const QVariant& value, bool* isNull) {
    *isNull = !value.isValid() || value.isNull();
    if (*isNull) return {};
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            return value.toBool() ? "t" : "f";
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate).toLatin1();
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(value.toDouble(), 'g', 17);
        case QMetaType::QStringList: {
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

void Session::raise(PGresult* result) const {
    const QString message = result && *PQresultErrorMessage(result)
                                ? trimmedMessage(PQresultErrorMessage(result))
                                : trimmedMessage(PQerrorMessage(conn_));
    const QString state = sqlState(result);
    if (result) PQclear(result);
    throw Error(message.isEmpty() ? QStringLiteral("The database server did not answer.") : message,
                state);
}

Result Session::exec(const QString& sql, const Params& params) {
    prepareForStatement();
    const Param_Values values(params);
    const QByteArray statement = sql.toUtf8();
    PGresult* result = PQexecParams(conn_, statement.constData(), static_cast<int>(params.size()),
                                    nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) raise(result);
    return Result(result);
}

void Session::execScript(const QString& sql) {
    prepareForStatement();
    PGresult* result = PQexec(conn_, sql.toUtf8().constData());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) raise(result);
    PQclear(result);
}

AsyncQuery* Session::execAsync(const QString& sql, const Params& params, int timeoutMs) {
    prepareForStatement();
    const Param_Values values(params);
    if (!PQsendQueryParams(conn_, sql.toUtf8().constData(), static_cast<int>(params.size()),
                           nullptr, values.data(), nullptr, nullptr, 0))
        throw Error(trimmedMessage(PQerrorMessage(conn_)));
    auto* query = new AsyncQuery(*this, timeoutMs);
    running_ = query;
    query->start();
    return query;
}

Result Session::execWaiting(const QString& sql, const Params& params, int timeoutMs,
                            const std::function<bool()>& cancelled) {
    std::unique_ptr<AsyncQuery> query(execAsync(sql, params, timeoutMs));
    QEventLoop loop;
    QObject::connect(query.get(), &AsyncQuery::done, &loop, &QEventLoop::quit);
    QTimer poll;
    bool cancelAsked = false;
    if (cancelled) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!cancelAsked && cancelled()) {
                cancelAsked = true;
                query->cancel();
            }
        });
        poll.start(50);
    }
    if (!query->isDone()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (query->error()) throw *query->error();
    return *query->result();
}

void Session::finished(AsyncQuery* query) {
    if (running_ == query) running_ = nullptr;
}

void Session::begin() {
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
        if (char* quoted = PQescapeIdentifier(conn_, raw.constData(), raw.size())) {
            QString out = QString::fromUtf8(quoted);
            PQfreemem(quoted);
            return out;
        }
    }
    QString out = identifier;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString Session::serverVersion() const {
    return conn_ ? QString::number(PQserverVersion(conn_)) : QString();
}

Transaction::~Transaction() {
    if (done_) return;
    try {
        session_.rollback();
    } catch (const Error&) {
        // The connection is gone; the server has dropped the transaction.
    }
}

void Transaction::commit() {
    session_.commit();
    done_ = true;
}

}  // namespace db
