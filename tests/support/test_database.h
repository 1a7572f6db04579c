#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/db/session.h"

namespace testing_support {

// The throw-away server the test script started, read from the environment
// the script exports (KALVO_TEST_PGHOST, _PGPORT, _PGUSER, _TEMPLATE,
// _WORKSTATION_USER).
struct TestServer {
    QString host;
    int port = 0;
    // The superuser that arranges and inspects.
    QString user;
    // A login with only a workstation's rights (server/roles.sql); the
    // superuser when the script names none.
    QString workstationUser;
    QString templateDatabase;
    bool available() const { return port > 0; }
    static TestServer fromEnvironment();
};

// A fresh database cloned from the template (schema loaded, no demo rows),
// dropped again when the object goes.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return name_; }
    const TestServer& server() const { return server_; }
    db::ConnectOptions options() const;
    // The same database as the workstation login.
    db::ConnectOptions workstationOptions() const;

    // A new session on this database.
    std::unique_ptr<db::Session> connect() const;
    // A new session on this database as the workstation login.
    std::unique_ptr<db::Session> connectWorkstation() const;
    // The fixture's own session, for arranging rows and checking what reached the server.
    db::Session& admin() { return *admin_; }
    // Makes the server hold `level` for the workstation login's `session`
    // (0: none), as a password of that level would; for a second
    // workstation that writes what only a level may.
    void holdLevel(db::Session& session, int level);
    // Fills the database with the demo generator's `calls` calls and their
    // reference rows; throws std::runtime_error with psql's message when it
    // fails.
    void loadDemoData(int calls);
    // Renames a table, and the view of it the workstation login reads its
    // codes through (server/roles.sql), so that the login's statements on
    // it fail as on a missing table.
    void renameTable(const QString& from, const QString& to);
    // The PIN numbers or account codes (`kind` "pin" or "account") as the
    // server shows the calls' codes to a session at `level`: in clear at 5
    // and 9, else their masks (empty stays empty).
    QStringList codesAsShown(const char* kind, const QStringList& codes, int level);
    // The schema, quoted, whose TelephoneCalls the workstation login reads.
    QString workstationSchema();

    // As if the server were stopped for everyone but the fixture: every
    // other connection to this database is ended and new ones are refused,
    // until `away` is false again.
    void setServerAway(bool away);

    // Runs statements as the server's superuser on the maintenance database.
    static void serverExec(const QString& sql);

private:
    TestServer server_;
    QString name_;
    std::unique_ptr<db::Session> admin_;
};

}  // namespace testing_support

// A result's rows as text, the column names first and nulls marked, for
// comparing the rows of two runs.
QStringList Result_Rows(const db::Result& result);
