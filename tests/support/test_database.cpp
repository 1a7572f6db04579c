/*
 * Gives each test its own PostgreSQL database, cloned from a template on the server the
 * environment names and dropped with the object. Statements that create, drop or close off a
 * database run from the "postgres" maintenance database, because PostgreSQL refuses them from a
 * session inside the database concerned. The lasting administrator session does the rest: it
 * records password levels for other sessions, looks up masks and renames tables. Sessions handed
 * out by the connect methods belong to the caller.
 */
#include "tests/support/test_database.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <stdexcept>

namespace testing_support {

TestServer TestServer::fromEnvironment() {
    TestServer s;
    s.host = qEnvironmentVariable("KALVO_TEST_PGHOST", QStringLiteral("127.0.0.1"));
    // An unset or non-numeric port reads as 0, which makes available() false and stops a test
    // before it tries to connect.
    s.port = qEnvironmentVariableIntValue("KALVO_TEST_PGPORT");
    s.user = qEnvironmentVariable("KALVO_TEST_PGUSER", QStringLiteral("kalvo_test"));
    // Falls back to s.user, so the user has to be read before this line.
    s.workstationUser = qEnvironmentVariable("KALVO_TEST_WORKSTATION_USER", s.user);
    s.templateDatabase =
        qEnvironmentVariable("KALVO_TEST_TEMPLATE", QStringLiteral("kalvo_template"));
    return s;
}

namespace {
db::ConnectOptions optionsFor(const TestServer& s, const QString& database) {
    db::ConnectOptions o;
    o.host = s.host;
    o.port = s.port;
    o.user = s.user;
    o.database = database;
    o.applicationName = QStringLiteral("kalvo-tests");
    return o;
}
}  // namespace

void TestDatabase::serverExec(const QString& sql) {
    const TestServer s = TestServer::fromEnvironment();
    if (!s.available())
        throw std::runtime_error("no test server: run the tests through scripts/test");
    db::Session session;
    session.open(optionsFor(s, QStringLiteral("postgres")));
    session.execScript(sql);
}

TestDatabase::TestDatabase() : server_(TestServer::fromEnvironment()) {
    if (!server_.available())
        throw std::runtime_error("no test server: run the tests through scripts/test");
    // "t_" and 20 hex digits make 22 characters, well within PostgreSQL's 63-byte limit for names,
    // and keep parallel programs from choosing the same one.
    name_ = QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20);
    db::Session maintenance;
    maintenance.open(optionsFor(server_, QStringLiteral("postgres")));
    // A template may not be copied while another session is connected to
    // it; parallel test programs can collide there, so try a few times.
    // The copy is made file by file rather than block by block through the
    // WAL: the tests' streaming standby replays the whole server, and a WAL
    // copy of every test's database keeps it minutes behind on a busy run.
    for (int attempt = 0;; ++attempt) {
        // Any database error is retried, not only a collision. Attempts 0 to 19 are each followed
        // by a pause of 100 to 299 ms, random so that colliding programs drift apart; the 21st
        // failure is thrown, after 2 to 6 seconds of pauses.
        try {
            maintenance.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                                 .arg(maintenance.quoteIdentifier(name_),
                                      maintenance.quoteIdentifier(server_.templateDatabase)));
            break;
        } catch (const db::Error&) {
            if (attempt >= 20) throw;
            QThread::msleep(100 + QRandomGenerator::global()->bounded(200));
        }
    }
    admin_ = connect();
}

TestDatabase::~TestDatabase() {
    // The fixture's own session ends before the drop; FORCE ends those that a test still has open.
    // A database error must not leave the destructor, as that would terminate the test program.
    admin_.reset();
    try {
        db::Session maintenance;
        maintenance.open(optionsFor(server_, QStringLiteral("postgres")));
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                             .arg(maintenance.quoteIdentifier(name_)));
    } catch (const db::Error&) {
        // The cluster goes away with the test run anyway.
    }
}

void TestDatabase::setServerAway(bool away) {
    // New connections are refused before the existing ones are ended, otherwise a client could
    // reconnect in between. The setting does not touch sessions already open, so admin_ keeps
    // working, but connect() is refused too while the server is away.
    serverExec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                   .arg(admin_->quoteIdentifier(name_),
                        away ? QStringLiteral("false") : QStringLiteral("true")));
    // Each pg_terminate_backend call waits up to 5000 ms for its process to end, so the other
    // sessions are normally gone when this returns.
    if (away)
        admin_->exec(QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                    "WHERE datname = $1 AND pid <> pg_backend_pid()"),
                     {name_});
}

db::ConnectOptions TestDatabase::options() const {
    return optionsFor(server_, name_);
}

db::ConnectOptions TestDatabase::workstationOptions() const {
    db::ConnectOptions o = optionsFor(server_, name_);
    o.user = server_.workstationUser;
    return o;
}

std::unique_ptr<db::Session> TestDatabase::connect() const {
    auto session = std::make_unique<db::Session>();
    session->open(options());
    return session;
}

std::unique_ptr<db::Session> TestDatabase::connectWorkstation() const {
    auto session = std::make_unique<db::Session>();
    session->open(workstationOptions());
    return session;
}

}  // namespace testing_support

QStringList Result_Rows(const db::Result& r) {
    QStringList out{r.columnNames().join(u'|')};
    for (int row = 0; row < r.rows(); ++row) {
        QStringList cells;
        // A null is written out as a word so that it differs from an empty string; a result
        // without rows still gives the line of column names.
        for (int c = 0; c < r.columns(); ++c)
            cells << (r.isNull(row, c) ? QStringLiteral("<null>") : r.text(row, c));
        out << cells.join(u'|');
    }
    return out;
}

void testing_support::TestDatabase::holdLevel(db::Session& session, int level) {
    // The session itself is asked for its process id and start time. Ids are reused by the server,
    // so only the two together identify one session.
    const db::Result me = session.exec(
        QStringLiteral("SELECT pg_backend_pid(), backend_start::text FROM pg_stat_activity "
                       "WHERE pid = pg_backend_pid()"));
    // Clearing the old row first lets a level be changed by calling again, removes what an earlier
    // process with the same id left, and is all that level 0 needs.
    admin().exec(QStringLiteral("DELETE FROM Session_Levels WHERE Backend_PID = $1::integer"),
                 {me.text(0, 0)});
    if (level == 0) return;
    // The key the server's login gives a session, for the masked reads.
    const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The last argument, false, keeps the setting for the whole session instead of the current
    // transaction. The session holds the key in clear, while the table receives only its SHA-256
    // hash.
    session.exec(QStringLiteral("SELECT set_config('kalvo.codes_key', $1, false)"), {key});
    admin().exec(QStringLiteral("INSERT INTO Session_Levels (Backend_PID, Backend_Start, Level, "
                                "Codes_Key) VALUES ($1::integer, $2::timestamptz, $3, "
                                "sha256(convert_to($4, 'UTF8')))"),
                 {me.text(0, 0), me.text(0, 1), level, key});
}

QStringList testing_support::TestDatabase::codesAsShown(const char* kind, const QStringList& codes,
                                                        int level) {
    if (level == 5 || level == 9) return codes;
    QStringList shown;
    // The result keeps the order and length of the input. Each non-empty code needs a row in the
    // mask table, since row 0 is read directly. The kind is part of the table name, which cannot
    // be passed as a parameter.
    for (const QString& code : codes)
        shown << (code.isEmpty()
                      ? code
                      : admin()
                            .exec(QStringLiteral("SELECT Mask FROM %1_Masks WHERE Code = $1")
                                      .arg(QString::fromLatin1(kind)),
                                  {code})
                            .text(0, 0));
    return shown;
}

void testing_support::TestDatabase::renameTable(const QString& from, const QString& to) {
    admin().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
    // A view follows its table through a rename, so the login could still read under the old name
    // unless the view is renamed too. The name is compared in lower case because PostgreSQL folds
    // unquoted names: TelephoneCalls is stored as telephonecalls. Without a schema named after the
    // login, only the table changes.
    const db::Result view = admin().exec(
        QStringLiteral("SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = $1 AND c.relname = lower($2) AND c.relkind = 'v'"),
        {server_.workstationUser, from});
    if (view.rows() > 0)
        admin().exec(QStringLiteral("ALTER VIEW \"%1\".%2 RENAME TO %3")
                         .arg(server_.workstationUser, from, to));
}

QString testing_support::TestDatabase::workstationSchema() {
    const db::Result own = admin().exec(
        QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = $1"), {server_.workstationUser});
    // The quotes keep a login name with capitals or hyphens intact when the result is placed in a
    // statement.
    return own.rows() > 0 ? QLatin1Char('"') + server_.workstationUser + QLatin1Char('"')
                          : QStringLiteral("public");
}

void testing_support::TestDatabase::loadDemoData(int calls) {
    const db::ConnectOptions o = options();
    QProcess psql;
    // -X ignores a personal psqlrc, and ON_ERROR_STOP makes psql exit with a nonzero code at the
    // first failed statement; otherwise it would carry on and report success.
    psql.start(QStringLiteral("psql"),
               {"-X", "-q", "-h", o.host, "-p", QString::number(o.port), "-U", o.user, "-d",
                o.database, "-v", "ON_ERROR_STOP=1", "-v", QStringLiteral("calls=%1").arg(calls),
                "-f", QStringLiteral(KALVO_SOURCE_DIR "/server/demo_data.sql")});
    // The load gets four minutes. waitForFinished also returns false when psql could not be
    // started, so that case throws as well.
    if (!psql.waitForFinished(240000) || psql.exitStatus() != QProcess::NormalExit ||
        psql.exitCode() != 0)
        throw std::runtime_error("the demo data did not load: " +
                                 psql.readAllStandardError().toStdString());
}
