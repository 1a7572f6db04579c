// Alerts and reports by e-mail, against a real SMTP server on this machine
// (tests/mail/smtp_sink.py): what arrives is parsed back, its attachments
// compared with the files the runner wrote.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "platform/mail/smtp_mail.h"
#include "remote_client/mail/Alert_Watcher.h"
#include "remote_client/report_windows/Report_Runner.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

const QString Sink_Script = QStringLiteral(KALVO_SOURCE_DIR "/tests/mail/smtp_sink.py");

// A file that can't be opened reads as empty bytes, the same as an empty file. Two missing files
// would therefore compare equal, which is why the tests also check that there is content.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Port 0 lets the system choose an unused port. The listening socket closes when s goes out of
// scope, which leaves the number free for the sink to bind.
int Free_Port() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The SMTP server of one test: its messages as the sink's records.
class SmtpSink {
public:
    // With port 0 a free port is picked; a test passes its own when the settings must name the
    // port before the sink exists. Without a delay the constructor returns once the sink has
    // announced itself or the wait has run out, so a test can send at once.
    explicit SmtpSink(QStringList args = {}, int port = 0, int delayMs = 0) {
        port_ = port ? port : Free_Port();
        QStringList command = {Sink_Script, QStringLiteral("--dir"), folder_.path(),
                               QStringLiteral("--port"), QString::number(port_)};
        command += args;
        // Errors of the script show up in the test's own output, while its standard output stays
        // readable here for the PORT line.
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (delayMs > 0) {
            // Started later by the shell, while the test's own thread is busy.
            QStringList quoted;
            for (const QString& a : command) quoted << QLatin1Char('\'') + a + QLatin1Char('\'');
            // The shell sleeps first, for example "sleep 2" for a delayMs of 2000, then exec
            // replaces it with Python. The process keeps its id that way, so kill() in the
            // destructor reaches the server itself and not a shell around it.
            process_.start(
                QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("sleep %1; exec /usr/bin/python3 %2")
                                           .arg(delayMs / 1000.0)
                                           .arg(quoted.join(u' '))});
            process_.waitForStarted();
            // Returns without waitListening(), since the caller wants to go on while nothing
            // answers on the port yet.
            return;
        }
        process_.start(QStringLiteral("/usr/bin/python3"), command);
        process_.waitForStarted();
        waitListening();
    }
    // The process is ended and waited for here, before the members go, so the script is no longer
    // writing when folder_ removes its directory.
    ~SmtpSink() {
        process_.kill();
        process_.waitForFinished();
    }
    // The script prints PORT once it is ready. The loop looks every 200 ms at the latest and gives
    // up after 20 seconds without reporting it; a test then fails on its first mail.
    void waitListening() {
        QElapsedTimer t;
        t.start();
        while (!process_.readAllStandardOutput().contains("PORT") && t.elapsed() < 20000)
            process_.waitForReadyRead(200);
    }
    int port() const { return port_; }
    // Reads the folder anew on every call, one JSON file per mail, sorted by file name. A later
    // call therefore also sees mails that came in after an earlier one.
    QList<QJsonObject> messages() const {
        QList<QJsonObject> out;
        const QDir dir(folder_.path());
        for (const QString& name :
             dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
            out << QJsonDocument::fromJson(Read(dir.filePath(name))).object();
        return out;
    }

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

// Finds an attachment by its file name. With no match the result is an empty object, whose values
// read as empty strings, so the caller's expectations fail without a crash.
QJsonObject Part(const QJsonObject& message, const QString& filename) {
    for (const QJsonValue& p : message.value(QStringLiteral("parts")).toArray())
        if (p.toObject().value(QStringLiteral("filename")).toString() == filename)
            return p.toObject();
    return {};
}

// The "-" makes pdftotext write to standard output. A failing run gives an empty string, so a
// search for a word in it fails as well.
QString Pdf_Text(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// Runs the report command inside the test process, against a test database and a settings file
// written for each case. What a test varies is the [Mail] section, the sink's options and the
// extra command line arguments.
class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME points into a temporary folder, so whatever is looked up through it comes from
        // there and not from the home of the person running the tests.
        qputenv("HOME", home.path().toLocal8Bit());
        f.installReports();
        f.context.values.Currency_Symbol = QStringLiteral("R");
        // Two calls in two departments, both inside the November 2026 range that report() asks
        // for. The department name Stores is later looked for in the mailed PDF.
        f.database.admin().execScript(QStringLiteral(
            "INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, ExtensionName, "
            "NumberOut, DestinationName, Duration, CallCost, CallCost_VAT, DepartmentID, "
            "Department_Number, Department_Name) VALUES "
            "('2026-11-03 09:15', 'O', '2001', 'Ann Lee', '0215550101', 'Cape Office', 125, 3.40, "
            "3.91, 'D1', '10', 'Sales'), "
            "('2026-11-04 14:02', 'O', '2002', 'Ben Ngu', '0115550199', 'Jozi Depot', 610, 9.05, "
            "10.41, 'D2', '20', 'Stores')"));
    }

    // workstation.kvx with a [Mail] section of these lines.
    void mailSettings(int port, const QString& more = {}) {
        // The extra lines stand ahead of the defaults, so a key may occur twice, as with
        // Security=starttls followed by Security=none. The tests count on the first one being
        // used; moving %3 to the end would undo their overrides. The extra text is also the last
        // to be filled in, so a percent sign in it is not taken for a placeholder.
        f.writeFile(QStringLiteral("workstation.kvx"),
                    QStringLiteral("[Session]\nUser_Name=%1\n[Mail]\n%3Server=127.0.0.1\nPort=%2\n"
                                   "Security=none\nSender=kalvo@example.com\nRetrySeconds=0\n")
                        .arg(f.database.server().workstationUser)
                        .arg(port)
                        .arg(more)
                        .toUtf8());
    }
    // Writes the password with a line end after it, as an editor would leave it; the logins in
    // these tests expect that line end not to count as part of the password. A second call in the
    // same test overwrites the same file.
    QString passwordFile(const QByteArray& password) {
        const QString path = out.filePath(QStringLiteral("smtp-password"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(password + "\n");
        file.close();
        // Readable by its owner alone, because a password file that others can read is refused.
        // HeaderInjectionAndOpenPasswordsAreRefused loosens this on purpose.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Returns the exit status of one run and leaves its error lines in errors, cleared first so
    // that a test with several runs sees just the latest. Normal output is dropped.
    int runner(QStringList args) {
        errors.clear();
        Runner_Streams s;
        s.out = [](const QString&) {};
        s.err = [this](const QString& line) { errors << line; };
        const int status = Run_Report_Command(f.context, args, s);
        // Closed after the run, so the next one in the same test does not inherit an open session.
        f.context.session().close();
        return status;
    }
    // The arguments of a report that writes both files; the tests append their mail options to
    // this list.
    QStringList report(const QString& pdf, const QString& csv) const {
        return {"--report", "department-summary",
                "--from",   "2026-11-01 00:00",
                "--to",     "2026-11-30 23:59",
                "--pdf",    pdf,
                "--csv",    csv};
    }
    QString file(const QString& name) const { return out.filePath(name); }

    // Members are destroyed in reverse order, so the home folder outlives the client fixture that
    // runs with it.
    QTemporaryDir home;
    ClientFixture f;
    QTemporaryDir out;
    QStringList errors;
};

// The runner's files arrive whole, with a login, the headers a mail needs,
// a subject beyond ASCII and nothing but CRLF line ends.
TEST_F(MailTest, RunnerMailsItsFilesWhole) {
    // The password holds a space, so it must come through the settings, the password file and the
    // login in one piece.
    SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("kalvo:s3cret pass")});
    mailSettings(sink.port(),
                 QStringLiteral("Login=kalvo\nPasswordFile=%1\n").arg(passwordFile("s3cret pass")));
    const QString pdf = file(QStringLiteral("deps.pdf")), csv = file(QStringLiteral("deps.csv"));
    // Long as well as non-ASCII: its 75 characters are 80 bytes in UTF-8 and 108 in Base64, more
    // than the 75 characters one encoded word may have. The header has to split it, and the sink
    // must still get the same text back.
    const QString subject = QStringLiteral(
        "Abteilungskosten März – Übersicht für den Vorstand "
        "und die Buchhaltung 2026");
    ASSERT_EQ(runner(report(pdf, csv) + QStringList{"--mail-to", "ann@example.com, ben@example.org",
                                                    "--mail-subject", subject}),
              0)
        << errors.join(u'\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    const QList<QJsonObject> messages = sink.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages[0];
    EXPECT_EQ(m.value("login").toString(), QStringLiteral("kalvo"));
    EXPECT_EQ(m.value("mail_from").toString(), QStringLiteral("kalvo@example.com"));
    // The single --mail-to argument becomes two envelope recipients, without the blank after the
    // comma, while the To header further down shows both in one line.
    EXPECT_EQ(m.value("rcpt_tos").toArray(),
              QJsonArray({QStringLiteral("ann@example.com"), QStringLiteral("ben@example.org")}));
    EXPECT_EQ(m.value("subject").toString(), subject);
    // The decoded subject alone would not show how it travelled; the raw header must start as a
    // Base64 encoded word in UTF-8.
    EXPECT_TRUE(m.value("raw_subject").toString().startsWith(QLatin1String("=?UTF-8?B?")));
    EXPECT_TRUE(m.value("crlf_only").toBool());
    const QJsonObject headers = m.value("headers").toObject();
    for (const char* h : {"Date", "From", "To", "Message-ID"})
        EXPECT_FALSE(headers.value(QLatin1String(h)).toString().isEmpty()) << h;
    EXPECT_EQ(headers.value("To").toString(), QStringLiteral("ann@example.com, ben@example.org"));
    EXPECT_TRUE(
        headers.value("Content-Type").toString().startsWith(QLatin1String("multipart/mixed")));

    const QJsonObject csvPart = Part(m, QStringLiteral("deps.csv"));
    EXPECT_EQ(csvPart.value("content_type").toString(), QStringLiteral("text/csv"));
    EXPECT_EQ(csvPart.value("transfer_encoding").toString(), QStringLiteral("base64"));
    const QByteArray written = Read(csv);
    // More than one line shows that the report has content. Without this the next comparison would
    // also hold for two empty reads.
    EXPECT_GT(written.count('\n'), 1);
    // Compared byte for byte with the file on disk, so a changed line end or character set in the
    // attachment would show.
    EXPECT_EQ(Read(csvPart.value("file").toString()), written);
    const QJsonObject pdfPart = Part(m, QStringLiteral("deps.pdf"));
    EXPECT_EQ(pdfPart.value("content_type").toString(), QStringLiteral("application/pdf"));
    EXPECT_EQ(Read(pdfPart.value("file").toString()), Read(pdf));
    // Reading the text of the received PDF proves that it is a usable document with the report's
    // data, which equal bytes alone do not.
    EXPECT_TRUE(Pdf_Text(pdfPart.value("file").toString()).contains(QLatin1String("Stores")));
}

// A temporary refusal and a server that is not there yet are tried again
// until the mail goes; a wrong password fails the run in one line, its
// files left written.
TEST_F(MailTest, RunnerRetriesAndFailsLoudly) {
    const QString pdf = file(QStringLiteral("a.pdf")), csv = file(QStringLiteral("a.csv"));
    const QStringList to = {"--mail-to", "ann@example.com"};
    {
        // The sink turns the first attempt away with a temporary 451 and takes the next.
        // RetrySeconds=0 from mailSettings() lets the second attempt follow without a pause.
        SmtpSink sink({QStringLiteral("--refuse"), QStringLiteral("1")});
        mailSettings(sink.port());
        ASSERT_EQ(runner(report(pdf, csv) + to), 0) << errors.join(u'\n').toStdString();
        // One refusal, one line, although the run succeeds: the user learns of the retry, and the
        // count of 5 is what applies when the settings name no Attempts.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QLatin1String("attempt 1 of 5"))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String("451"))) << errors[0].toStdString();
        EXPECT_EQ(sink.messages().size(), 1);
        const db::Result logged = f.database.admin().exec(QStringLiteral(
            "SELECT count(*) FROM Exceptions WHERE ExceptionType = 'Mail not sent'"));
        // The failed attempt is also recorded in the database, even though the mail went out in
        // the end.
        EXPECT_EQ(logged.toInt64(0, 0), 1);
    }
    {
        // Nothing listens for two seconds: refused connections, then the mail.
        const int port = Free_Port();
        // The port is fixed beforehand so that the settings can name it while nothing listens
        // there. The runner blocks this thread, which is why the sink has to start by itself.
        SmtpSink late({}, port, 2000);
        // One second between attempts; with the default of 0 in mailSettings() the attempts could
        // be used up before the sink is there.
        mailSettings(port, QStringLiteral("RetrySeconds=1\n"));
        QElapsedTimer t;
        t.start();
        ASSERT_EQ(runner(report(pdf, csv) + to), 0) << errors.join(u'\n').toStdString();
        // A little under the two seconds, because the shell's sleep began before this timer did.
        EXPECT_GE(t.elapsed(), 1900);
        // A lower bound, since the number of refused connections depends on how long the report
        // and the start of the sink take.
        EXPECT_GE(errors.size(), 1);
        // The sink may write its record slightly after the runner has finished, so the record gets
        // up to five seconds to appear.
        QElapsedTimer wait;
        wait.start();
        while (late.messages().isEmpty() && wait.elapsed() < 5000) QThread::msleep(50);
        EXPECT_EQ(late.messages().size(), 1);
    }
    {
        SmtpSink sink({QStringLiteral("--auth"), QStringLiteral("kalvo:right")});
        mailSettings(sink.port(),
                     QStringLiteral("Login=kalvo\nPasswordFile=%1\n").arg(passwordFile("wrong")));
        // The runs above left a file of this name. Removing it makes the check for its existence
        // below prove that this run wrote it.
        QFile::remove(pdf);
        // A rejected login ends with status 1, but the report comes before the mail, so its files
        // stay. The last error line has to say both.
        EXPECT_EQ(runner(report(pdf, csv) + to), 1);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().contains(QLatin1String("the files are written, but the mail")))
            << errors.last().toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
        EXPECT_TRUE(sink.messages().isEmpty());
    }
}

// STARTTLS with a login: the connection is upgraded before the password
// goes, the server's certificate is verified, and a client told to send in
// plain text is refused by a server that requires TLS.
TEST_F(MailTest, StartTlsWithLogin) {
    const QString cert = file(QStringLiteral("cert.pem")), key = file(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(
        QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    SmtpSink sink({QStringLiteral("--starttls"), cert, key, QStringLiteral("--auth"),
                   QStringLiteral("kalvo:pw")});
    const QString login = QStringLiteral("Login=kalvo\nPasswordFile=%1\n").arg(passwordFile("pw"));
    const QString pdf = file(QStringLiteral("a.pdf")), csv = file(QStringLiteral("a.csv"));
    const QStringList to = {"--mail-to", "ann@example.com"};

    // The certificate signed itself, so it serves as its own authority in CAFile.
    mailSettings(sink.port(), QStringLiteral("Security=starttls\nCAFile=%1\n").arg(cert) + login);
    ASSERT_EQ(runner(report(pdf, csv) + to), 0) << errors.join(u'\n').toStdString();
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_TRUE(sink.messages()[0].value("tls").toBool());
    EXPECT_EQ(sink.messages()[0].value("login").toString(), QStringLiteral("kalvo"));

    // Without the certificate's authority, and in plain text: nothing goes.
    for (const QString& settings :
         {QStringLiteral("Security=starttls\n"), QStringLiteral("Security=none\n")}) {
        SCOPED_TRACE(settings.toStdString());
        // Without CAFile nothing vouches for the self-signed certificate; with Security=none the
        // sink, which demands TLS, refuses. Attempts=1 ends each run at its first failure.
        mailSettings(sink.port(), settings + login + QStringLiteral("Attempts=1\n"));
        EXPECT_EQ(runner(report(pdf, csv) + to), 1);
        // Still the one mail from the successful run above, so neither of these got through.
        EXPECT_EQ(sink.messages().size(), 1);
    }
}

// Nothing a line break could smuggle into a header is sent: not from the
// command line, the settings or a rule; a password others can read is refused.
TEST_F(MailTest, HeaderInjectionAndOpenPasswordsAreRefused) {
    SmtpSink sink;
    const QString pdf = file(QStringLiteral("a.pdf")), csv = file(QStringLiteral("a.csv"));
    // One refused run: what is added to the report's command line, what is added to the [Mail]
    // section, and a piece of the error line expected for it.
    struct Case {
        QStringList args;
        QString settings;
        const char* line;
    };
    // Created before the table, which needs its path, and opened to others further down, before
    // the first case runs.
    const QString open = passwordFile("pw");
    const Case cases[] = {
        {{"--mail-to", "ann@example.com\r\nBcc: eve@example.net"}, {}, "line break"},
        {{"--mail-to", "Ann <ann@example.com>"}, {}, "not a plain address"},
        {{"--mail-to", "ann@example.com", "--mail-subject", "Hi\r\nBcc: eve@example.net"},
         {},
         "may not hold a line break"},
        {{"--mail-subject", "Hi"}, {}, "--mail-subject needs --mail-to"},
        {{"--mail-to", "ann@example.com"}, QStringLiteral("Sender=a@b\n"), "not an address"},
        {{"--mail-to", "ann@example.com"},
         QStringLiteral("Login=kalvo\nPasswordFile=%1\n").arg(open),
         "may be read by others"},
    };
    QFile::setPermissions(open, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        mailSettings(sink.port(), c.settings);
        EXPECT_EQ(runner(report(pdf, csv) + c.args), 1);
        // A single line: these are refused as bad input, not tried again like a server that is
        // away.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.line))) << errors[0].toStdString();
    }
    // One check after the loop covers every case, since nothing in between removes the file.
    EXPECT_FALSE(QFile::exists(pdf));  // refused before the report ran
    EXPECT_TRUE(sink.messages().isEmpty());

    // The library itself, for callers other than the runner.
    mail::SmtpSettings s;
    s.server = QStringLiteral("127.0.0.1");
    s.port = sink.port();
    s.security = mail::SmtpSettings::Security::None;
    s.sender = QStringLiteral("kalvo@example.com");
    mail::Message m;
    m.to = {QStringLiteral("ann@example.com")};
    m.subject = QStringLiteral("a\nBcc: eve@example.net");
    // send() has to refuse a bare line feed by itself, because here no command line check stands
    // before it.
    EXPECT_FALSE(mail::send(s, m).ok);
    // The subject is made harmless again, so that the sender is the one thing left to refuse.
    m.subject = QStringLiteral("fine");
    s.sender = QStringLiteral("kalvo@example.com\r\nBcc: eve@example.net");
    EXPECT_FALSE(mail::send(s, m).ok);
    EXPECT_TRUE(sink.messages().isEmpty());

    // A rule's recipients are addresses, each alone.
    db::Session& admin = f.database.admin();
    const char* bad[] = {"{\"ann@example.com\\nBcc: eve@example.net\"}", "{ann}",
                         "{\"Ann <ann@example.com>\"}", "{\"a@b.c,d@e.f\"}", "{NULL}"};
    for (const char* r : bad) {
        SCOPED_TRACE(r);
        EXPECT_THROW(
            admin.exec(QStringLiteral("INSERT INTO AlertRules (RuleName, RuleKind, MinCost, "
                                      "Recipients) VALUES ('x', 'Cost', 1, $1::text[])"),
                       {QString::fromLatin1(r)}),
            db::Error);
    }
    // The counterpart: dots, a plus sign and a subdomain are allowed, so the check is not simply
    // refusing everything.
    EXPECT_NO_THROW(admin.exec(
        QStringLiteral("INSERT INTO AlertRules (RuleName, RuleKind, MinCost, Recipients) VALUES "
                       "('x', 'Cost', 1, '{ops@example.com,noc.team+alerts@mail.example.org}')")));
}

// ---- the watcher ---------------------------------------------------------

class WatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("HOME", home.path().toLocal8Bit());
        // Fires for calls costing 10 or more at least; dearCall() writes one of 25.00. The two
        // recipients must both turn up in the envelope of a single mail.
        f.database.admin().exec(QStringLiteral(
            "INSERT INTO AlertRules (RuleName, RuleKind, MinCost, Recipients) VALUES "
            "('Dear call', 'Cost', 10, '{ops@example.com,noc@example.org}')"));
    }
    void settings(int port) {
        f.writeFile(QStringLiteral("workstation.kvx"),
                    QStringLiteral("[Session]\nUser_Name=%1\n[Mail]\nServer=127.0.0.1\nPort=%2\n"
                                   "Security=none\nSender=kalvo@example.com\nRetrySeconds=1\n")
                        .arg(f.database.server().workstationUser)
                        .arg(port)
                        .toUtf8());
    }
    // Inserts a call that sets off the rule. The database writes the alert itself: tests read its
    // AlertID straight afterwards with no watcher running.
    void dearCall(const char* at) {
        f.database.admin().exec(
            QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension, "
                           "NumberOut, Duration, CallCost) VALUES ($1::timestamp, 'O', '2001', "
                           "'0215550101', 60, 25.00)"),
            {QString::fromLatin1(at)});
    }
    // First column of the first row as a number; besides counts, the tests fetch alert ids with
    // it.
    qint64 count(const char* sql) {
        return f.database.admin().exec(QString::fromLatin1(sql)).toInt64(0, 0);
    }

    // Runs the watcher until `done` or `limitMs`; `step` is called as it waits.
    int watch(const std::function<bool()>& done, int limitMs = 30000,
              const std::function<void()>& step = {}) {
        // The watcher runs in this thread until its stop callback returns true, so whatever should
        // happen meanwhile has to be done in step, which comes before the test of done. Reaching
        // the limit ends the run without a failure, so the caller must check the outcome itself.
        QElapsedTimer t;
        t.start();
        Watcher_Control c;
        c.pollMs = 300;
        // The lines are never cleared, so a second run in one test adds to those of the first.
        c.log = [this](const QString& line) { lines << line; };
        c.stop = [&] {
            if (step) step();
            return done() || t.elapsed() > limitMs;
        };
        const int status = Run_Alert_Watcher(f.context, c);
        f.context.session().close();
        return status;
    }
    QString queueFile() const { return f.appFolder() + QStringLiteral("alert_mail_queue.json"); }

    QTemporaryDir home;
    ClientFixture f;
    QStringList lines;
};

// Two workstations and the watcher listen: one alert is one mail to the
// rule's recipients, recorded on the server, and is acknowledged once.
TEST_F(WatcherTest, OneAlertOneMailAcknowledgedOnce) {
    SmtpSink sink;
    settings(sink.port());
    // Two workstations listening on plain connections of their own.
    const db::ConnectOptions o = f.database.workstationOptions();
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname='%3' user='%4'")
                                    .arg(o.host)
                                    .arg(o.port)
                                    .arg(o.database, o.user)
                                    .toUtf8();
    // Gives each raw libpq connection an owner, so it is closed even when an ASSERT leaves the
    // test early.
    struct Conn_Deleter {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Conn_Deleter> ws[2];
    for (auto& c : ws) {
        c.reset(PQconnectdb(conninfo.constData()));
        ASSERT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
        // PostgreSQL delivers notifications only to sessions already listening, so this must come
        // before the call is written.
        PQclear(PQexec(c.get(), "LISTEN kalvo_alerts"));
        // Logged in at level 5, the least that may acknowledge.
        std::unique_ptr<PGresult, void (*)(PGresult*)> me(
            PQexec(c.get(),
                   "SELECT pg_backend_pid(), backend_start::text FROM "
                   "pg_stat_activity WHERE pid = pg_backend_pid()"),
            PQclear);
        ASSERT_EQ(PQntuples(me.get()), 1);
        // The level belongs to one connection, named by its process id together with its start
        // time, since the system may reuse a process id. The admin session writes the row for the
        // workstation.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO Session_Levels (Backend_PID, Backend_Start, Level) "
                           "VALUES ($1::integer, $2::timestamptz, 5)"),
            {QString::fromUtf8(PQgetvalue(me.get(), 0, 0)),
             QString::fromUtf8(PQgetvalue(me.get(), 0, 1))});
    }
    bool written = false;
    const int status = watch(
        [&] { return count("SELECT count(*) FROM Alerts WHERE MailedAt IS NOT NULL") == 1; }, 30000,
        [&] {
            // Waits for the watcher's own "listening" line, so the alert is written while it waits
            // for notifications, not before. The flag keeps later rounds from writing a second
            // call.
            if (!written && lines.join(u'\n').contains(QLatin1String("listening"))) {
                dearCall("2026-11-03 09:15");
                written = true;
            }
        });
    EXPECT_EQ(status, 0) << lines.join(u'\n').toStdString();
    const qint64 id = count("SELECT AlertID FROM Alerts");
    const QList<QJsonObject> messages = sink.messages();
    ASSERT_EQ(messages.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(messages[0].value("rcpt_tos").toArray(),
              QJsonArray({QStringLiteral("ops@example.com"), QStringLiteral("noc@example.org")}));
    EXPECT_EQ(messages[0].value("subject").toString(),
              QStringLiteral("Kalvo Remote alert: Dear call"));
    const QString body =
        messages[0].value("parts").toArray()[0].toObject().value("text").toString();
    EXPECT_TRUE(body.contains(QStringLiteral("Alert:     %1").arg(id))) << body.toStdString();
    EXPECT_TRUE(body.contains(QLatin1String("Call costing 25.00"))) << body.toStdString();

    // Each workstation heard it once; the first to acknowledge does.
    for (auto& c : ws) {
        // Takes in what has arrived on the socket; PQnotifies then hands out one notification at a
        // time, each of which the caller has to free.
        PQconsumeInput(c.get());
        int heard = 0;
        while (PGnotify* n = PQnotifies(c.get())) {
            EXPECT_EQ(QByteArray(n->extra), QByteArray::number(id));
            ++heard;
            PQfreemem(n);
        }
        EXPECT_EQ(heard, 1);
    }
    const QByteArray ack = "SELECT Alerts_Acknowledge(" + QByteArray::number(id) + ")";
    std::unique_ptr<PGresult, void (*)(PGresult*)> first(PQexec(ws[0].get(), ack.constData()),
                                                         PQclear);
    EXPECT_EQ(PQresultStatus(first.get()), PGRES_TUPLES_OK);
    std::unique_ptr<PGresult, void (*)(PGresult*)> second(PQexec(ws[1].get(), ack.constData()),
                                                          PQclear);
    EXPECT_EQ(PQresultStatus(second.get()), PGRES_FATAL_ERROR);
    EXPECT_TRUE(QByteArray(PQresultErrorMessage(second.get())).contains("already acknowledged"));

    // A watcher started again has nothing left to send.
    QElapsedTimer t;
    t.start();
    // At a poll every 300 ms this gives the watcher several rounds in which to send the alert
    // again.
    watch([&] { return t.elapsed() > 1500; });
    EXPECT_EQ(sink.messages().size(), 1);
}

// The server goes away while the watcher waits; alerts written meanwhile
// are mailed once each after it reconnects.
TEST_F(WatcherTest, ServerRestartWhileWaiting) {
    // The step callback drives this test through phases: 0 waits for the watcher to listen, 1
    // keeps the server away for two seconds, 2 has it back.
    SmtpSink sink;
    settings(sink.port());
    QElapsedTimer away;
    int phase = 0;
    QElapsedTimer settle;
    const int status = watch(
        [&] {
            if (count("SELECT count(*) FROM Alerts WHERE MailedAt IS NOT NULL") < 2) return false;
            // Started when both alerts are first seen as mailed. The watcher then runs on for
            // another 1.5 seconds, as stopping at once could hide a second mail.
            if (!settle.isValid()) settle.start();
            return settle.elapsed() > 1500;  // time for a duplicate to show
        },
        60000,
        [&] {
            if (phase == 0 && lines.join(u'\n').contains(QLatin1String("listening"))) {
                // Cuts off the watcher, while the admin session has to keep working: the two calls
                // are written through it during the outage, and count() goes on asking through it.
                f.database.setServerAway(true);
                dearCall("2026-11-03 09:15");
                dearCall("2026-11-03 09:16");
                away.start();
                phase = 1;
            } else if (phase == 1 && away.elapsed() > 2000) {
                f.database.setServerAway(false);
                phase = 2;
            }
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(phase, 2);
    EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String("lost")))
        << lines.join(u'\n').toStdString();
    const QList<QJsonObject> messages = sink.messages();
    ASSERT_EQ(messages.size(), 2) << lines.join(u'\n').toStdString();
    // Two mails could also be one alert sent twice, so the text from the alert number on goes into
    // a set, where a repeat would not count.
    QSet<QString> alerts;
    for (const QJsonObject& m : messages)
        alerts << m.value("parts")
                      .toArray()[0]
                      .toObject()
                      .value("text")
                      .toString()
                      .section(QStringLiteral("Alert:"), 1)
                      .trimmed();
    EXPECT_EQ(alerts.size(), 2);
}

// A mail server away: the alert waits in the queue file, across the
// watcher's own restart, and goes once the server is back. One that the
// mail server accepted before a stop is only recorded, not sent again.
TEST_F(WatcherTest, QueueSurvivesTheWatchersRestart) {
    // No sink is started for the first run, so its connections to this port fail. The number is
    // kept for the sink that comes later, as the settings already name it.
    const int port = Free_Port();
    settings(port);
    // Written before the watcher starts, so it has to find these alerts by looking for unmailed
    // ones; their notifications are already past.
    dearCall("2026-11-03 09:15");
    dearCall("2026-11-03 09:16");
    const qint64 first = count("SELECT min(AlertID) FROM Alerts");
    const qint64 second = count("SELECT max(AlertID) FROM Alerts");
    watch([&] { return lines.join(u'\n').count(QLatin1String("not sent")) >= 2; }, 20000);
    EXPECT_TRUE(lines.join(u'\n').contains(QLatin1String("attempt 1")))
        << lines.join(u'\n').toStdString();
    const db::Result logged = f.database.admin().exec(
        QStringLiteral("SELECT count(*) FROM Exceptions WHERE ExceptionType = 'Mail not sent'"));
    EXPECT_GE(logged.toInt64(0, 0), 2);
    // A failed attempt must not mark an alert as mailed on the server, or it would never be sent.
    EXPECT_EQ(count("SELECT count(*) FROM Alerts WHERE MailedAt IS NOT NULL"), 0);

    // As if the first had been accepted just before the stop.
    QJsonArray queue = QJsonDocument::fromJson(Read(queueFile())).array();
    ASSERT_EQ(queue.size(), 2);
    // An array element comes out as a copy, so the changed object has to be put back. The alert
    // with the lower id is marked as sent, the other stays open.
    for (int i = 0; i < queue.size(); ++i) {
        QJsonObject o = queue[i].toObject();
        if (o.value("alert").toInteger() == first) o.insert(QStringLiteral("sent"), true);
        queue[i] = o;
    }
    QFile q(queueFile());
    ASSERT_TRUE(q.open(QIODevice::WriteOnly | QIODevice::Truncate));
    q.write(QJsonDocument(queue).toJson());
    // Closing writes the content out before the second watcher reads the file.
    q.close();

    SmtpSink sink({}, port);
    // Ends when both alerts are recorded, although one mail is expected: the alert marked as sent
    // needs its record on the server, the other needs the mail too.
    watch([&] { return count("SELECT count(*) FROM Alerts WHERE MailedAt IS NOT NULL") == 2; });
    const QList<QJsonObject> messages = sink.messages();
    ASSERT_EQ(messages.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(
        messages[0].value("parts").toArray()[0].toObject().value("text").toString().contains(
            QStringLiteral("Alert:     %1").arg(second)));
    EXPECT_EQ(QJsonDocument::fromJson(Read(queueFile())).array().size(), 0);
}

// The workstation's login records a mail only through Alerts_Mailed: once,
// for an alert that exists, and never by writing the table.
TEST_F(WatcherTest, TheLoginRecordsMailOnlyThroughTheFunction) {
    dearCall("2026-11-03 09:15");
    const qint64 id = count("SELECT AlertID FROM Alerts");
    // A session with the workstation's own rights; the admin's would not show what the login is
    // denied.
    db::Session ws;
    ws.open(f.database.workstationOptions());
    EXPECT_THROW(ws.exec(QStringLiteral("UPDATE Alerts SET MailedAt = now()")), db::Error);
    // True says that this call recorded the mail, false that it was recorded before. An unknown
    // alert is an error instead; id + 1000 cannot exist, as the table holds one row.
    EXPECT_TRUE(ws.exec(QStringLiteral("SELECT Alerts_Mailed($1)"), {id}).toBool(0, 0));
    EXPECT_FALSE(ws.exec(QStringLiteral("SELECT Alerts_Mailed($1)"), {id}).toBool(0, 0));
    EXPECT_THROW(ws.exec(QStringLiteral("SELECT Alerts_Mailed($1)"), {id + 1000}), db::Error);
    // The login must not be able to remove the constraint on recipients either, or it could get
    // round the address check.
    EXPECT_THROW(
        ws.exec(QStringLiteral("ALTER TABLE AlertRules DROP CONSTRAINT AlertRules_Recipients")),
        db::Error);
}

// A database made before alerts were mailed: loading the alerts' file
// again adds the columns and the function, keeps its rules and alerts, and
// the rules still fire.
TEST_F(WatcherTest, LoadingTheAlertsAgainUpgradesAnOlderDatabase) {
    db::Session& admin = f.database.admin();
    dearCall("2026-11-03 09:15");
    // Takes the database back to its older shape. Dropping the Recipients column also drops the
    // check that rests on it, so loading the script has to bring back both.
    admin.execScript(
        QStringLiteral("DROP FUNCTION Alerts_Mailed(bigint); "
                       "ALTER TABLE Alerts DROP COLUMN MailedAt; "
                       "ALTER TABLE AlertRules DROP COLUMN Recipients"));
    const QString script =
        QString::fromUtf8(Read(QStringLiteral(KALVO_SOURCE_DIR "/server/alerts.sql")));
    ASSERT_FALSE(script.isEmpty());
    admin.execScript(script);
    admin.execScript(script);  // and once more: nothing changes
    EXPECT_EQ(count("SELECT count(*) FROM AlertRules"), 1);
    // The alert from before the upgrade is kept and counts as not yet mailed.
    EXPECT_EQ(count("SELECT count(*) FROM Alerts WHERE MailedAt IS NULL"), 1);
    admin.exec(QStringLiteral("UPDATE AlertRules SET Recipients = '{ops@example.com}'"));
    // The blank makes this address invalid; the refusal shows that the check is back along with
    // the column.
    EXPECT_THROW(admin.exec(QStringLiteral("UPDATE AlertRules SET Recipients = '{\"a b@c.d\"}'")),
                 db::Error);
    dearCall("2026-11-03 09:16");
    // The second alert proves that a new call still sets off the rule after the script was loaded
    // twice.
    EXPECT_EQ(count("SELECT count(*) FROM Alerts"), 2);
    EXPECT_TRUE(
        admin.exec(QStringLiteral("SELECT Alerts_Mailed(max(AlertID)) FROM Alerts")).toBool(0, 0));
}

}  // namespace
