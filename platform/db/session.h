#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/db/error.h"
#include "platform/db/result.h"

struct pg_conn;

namespace db {

// Statement parameters, sent as text in the order of $1, $2, ... A null
// QVariant is SQL NULL; QDateTime goes as "YYYY-MM-DD HH:MM:SS", QDate as
// "YYYY-MM-DD", bool as t/f, a QStringList as an array literal (for
// "= ANY($1::text[])"). Statements cast where the type is not plain text.
using Params = QList<QVariant>;

struct ConnectOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    // libpq's password file; empty means libpq's standard place. The program
    // never holds a password itself.
    QString passFile;
    int connectTimeoutSeconds = 10;
    QString applicationName = QStringLiteral("remote_client");
};

class AsyncQuery;

// One connection to the server. Every statement text is a program constant
// (or built from program-made identifiers quoted with quoteIdentifier);
// values always travel as parameters.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // Connects, or throws db::Error whose stage() tells where it gave up:
    // Address (the host cannot be used), Transport (nothing answers on the
    // port), Authentication (user or password refused), Database (no such
    // database), Other.
    void open(const ConnectOptions& options);
    void close();
    bool isOpen() const;

    // Runs one statement and waits for it; throws db::Error on failure. A
    // statement still running asynchronously is waited for first.
    Result exec(const QString& sql, const Params& params = {});
    // Several statements without parameters, in one round trip.
    void execScript(const QString& sql);

    // Starts one statement without waiting; the query reports through its
    // signals on the event loop. At most one statement runs at a time on a
    // session: a statement started while a query runs waits for it first.
    AsyncQuery* execAsync(const QString& sql, const Params& params = {}, int timeoutMs = 0);

    // Runs a statement asynchronously and spins the event loop until it ends,
    // so windows keep painting. `cancelled` is polled between events; a true
    // answer cancels the statement (db::Error with cancelled() true).
    Result execWaiting(const QString& sql, const Params& params = {}, int timeoutMs = 0,
                       const std::function<bool()>& cancelled = {});

    bool busy() const { return running_ != nullptr; }

    // True once the server is known to be gone; the next statement then
    // tries to connect again (at most once every few seconds).
    bool connectionLost() const;

signals:
    // A lost connection was made again; session state (temporary tables,
    // settings) started afresh.
    void reconnected();

public:
    void begin();
    void commit();
    void rollback();

    QString quoteIdentifier(const QString& identifier) const;
    QString serverVersion() const;

    pg_conn* handle() const { return conn_; }

    // The text form in which a value is sent.
    static QByteArray paramText(const QVariant& value, bool* isNull);

private:
    friend class AsyncQuery;
    void finished(AsyncQuery* query);
    [[noreturn]] void raise(pg_result* result) const;
    // Before a statement: lets a running query finish, and reconnects a
    // lost connection. Throws when there is no usable connection.
    void prepareForStatement();

    pg_conn* conn_ = nullptr;
    ConnectOptions options_;
    qint64 lastReconnectAttempt_ = 0;
    AsyncQuery* running_ = nullptr;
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
