// Workstations through pgbouncer in session mode, as server/README.md has a
// site set it up: a pooled session keeps its password level on the server
// for as long as the workstation keeps it, and the next workstation handed
// the same server session starts at level 0.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "platform/db/session.h"
#include "tests/support/test_database.h"

using testing_support::TestDatabase;

namespace {

int Free_Port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The workstation login's password, from the test server's password file.
QString Workstation_Password(const testing_support::TestServer& server) {
    QFile f(qEnvironmentVariable("PGPASSFILE"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString prefix =
        QStringLiteral("%1:%2:*:%3:").arg(server.host).arg(server.port).arg(server.workstationUser);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (QString::fromUtf8(line).startsWith(prefix))
            return QString::fromUtf8(line).mid(prefix.size());
    return {};
}

// One pgbouncer in session mode before the test database, one server
// session in its pool, with `resetQuery` run when a client leaves.
class Pooler {
public:
    Pooler(const TestDatabase& database, const QString& resetQuery) {
        const testing_support::TestServer& server = database.server();
        port_ = Free_Port();
        const QString password = Workstation_Password(server);
        write(QStringLiteral("userlist.txt"),
              QStringLiteral("\"%1\" \"%2\"\n").arg(server.workstationUser, password));
        write(QStringLiteral("pgbouncer.ini"),
              QStringLiteral("[databases]\n%1 = host=%2 port=%3 dbname=%1\n"
                             "[pgbouncer]\nlisten_addr = 127.0.0.1\nlisten_port = %4\n"
                             "unix_socket_dir =\nauth_type = scram-sha-256\n"
                             "auth_file = %5\npool_mode = session\ndefault_pool_size = 1\n"
                             "max_client_conn = 10\nserver_reset_query = %6\n"
                             "ignore_startup_parameters = extra_float_digits\n")
                  .arg(database.name(), server.host)
                  .arg(server.port)
                  .arg(port_)
                  .arg(folder_.filePath(QStringLiteral("userlist.txt")), resetQuery));
        // The program's own password file, with the pooler's address.
        write(QStringLiteral("pgpass"), QStringLiteral("127.0.0.1:%1:*:%2:%3\n")
                                            .arg(port_)
                                            .arg(server.workstationUser, password));
        QFile::setPermissions(folder_.filePath(QStringLiteral("pgpass")),
                              QFile::ReadOwner | QFile::WriteOwner);
        QStringList args;
        if (geteuid() == 0) {
            // pgbouncer will not run as root; the server's owner runs it.
            if (const passwd* pw = getpwnam("postgres")) {
                for (const QString& name :
                     {QStringLiteral("userlist.txt"), QStringLiteral("pgbouncer.ini"), QString()}) {
                    const QByteArray path = folder_.filePath(name).toLocal8Bit();
                    EXPECT_EQ(chown(path.constData(), pw->pw_uid, pw->pw_gid), 0);
                }
            }
            args << QStringLiteral("-u") << QStringLiteral("postgres");
        }
        args << folder_.filePath(QStringLiteral("pgbouncer.ini"));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        // Debian puts it in /usr/sbin, which an ordinary user's PATH lacks.
        QString program = QStandardPaths::findExecutable(QStringLiteral("pgbouncer"));
        if (program.isEmpty())
            program = QStandardPaths::findExecutable(
                QStringLiteral("pgbouncer"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        process_.start(program.isEmpty() ? QStringLiteral("pgbouncer") : program, args);
        EXPECT_TRUE(process_.waitForStarted()) << "pgbouncer: install-deps brings it";
    }
    ~Pooler() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
    }
    // A workstation's session through the pooler, once it answers.
    std::unique_ptr<db::Session> connect(const TestDatabase& database) {
        db::ConnectOptions o = database.workstationOptions();
        o.host = QStringLiteral("127.0.0.1");
        o.port = port_;
        o.servers.clear();
        o.passFile = folder_.filePath(QStringLiteral("pgpass"));
        QElapsedTimer t;
        t.start();
        for (;;) {
            auto s = std::make_unique<db::Session>();
            try {
                s->open(o);
                return s;
            } catch (const db::Error& e) {
                if (t.elapsed() > 10000) {
                    ADD_FAILURE() << "no answer through pgbouncer: " << e.what();
                    return nullptr;
                }
            }
            QTest::qWait(100);
        }
    }

private:
    void write(const QString& name, const QString& text) {
        QFile f(folder_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QTemporaryDir folder_{QDir::tempPath() + QStringLiteral("/kalvo-pooler-XXXXXX")};
    QProcess process_;
    int port_ = 0;
};

int Level(db::Session& s) {
    return s.exec(QStringLiteral("SELECT Session_Level()")).toInt(0, 0);
}
int Backend(db::Session& s) {
    return s.exec(QStringLiteral("SELECT pg_backend_pid()")).toInt(0, 0);
}

// The README's setting, and DISCARD ALL alone beside it: the level is kept
// by the session holding it; after that session the next one starts at 0
// only with the setting (without it the level would pass on).
TEST(PooledSessions, ASessionKeepsItsLevelAndTheNextOneStartsAtZero) {
    TestDatabase database;
    const struct {
        const char* resetQuery;
        int nextLevel;
    } cases[] = {
        {"SELECT Session_Logout(); CLOSE ALL; SET SESSION AUTHORIZATION DEFAULT; RESET ALL; "
         "DEALLOCATE ALL; UNLISTEN *; SELECT pg_advisory_unlock_all(); DISCARD PLANS; "
         "DISCARD TEMP; DISCARD SEQUENCES",
         0},
        {"DISCARD ALL", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resetQuery);
        Pooler pooler(database, QString::fromLatin1(c.resetQuery));
        std::unique_ptr<db::Session> first = pooler.connect(database);
        ASSERT_TRUE(first);
        const int backend = Backend(*first);
        database.holdLevel(*first, 5);
        // Statement after statement, and in a transaction.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Level(*first), 5);
        first->begin();
        EXPECT_EQ(Level(*first), 5);
        first->commit();
        first->close();

        std::unique_ptr<db::Session> next = pooler.connect(database);
        ASSERT_TRUE(next);
        ASSERT_EQ(Backend(*next), backend) << "the pool hands on the same server session";
        EXPECT_EQ(Level(*next), c.nextLevel);
        database.holdLevel(*next, 0);
    }
}

}  // namespace
