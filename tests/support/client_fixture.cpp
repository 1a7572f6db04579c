/*
 * Puts together a client environment for one test: a freshly cloned database, a temporary program
 * folder and a context pointed at both. Construction leaves opening the session to connect(),
 * which uses the workstation login, so settings can still be changed in between. Rows are arranged
 * and checked through the database's administrator session instead, whatever rights the
 * workstation has.
 */
#include "tests/support/client_fixture.h"

#include <QDir>
#include <QFile>

#include "remote_client/main/Modal_Windows.h"
#include "remote_client/startup/Startup.h"

namespace testing_support {

ClientFixture::ClientFixture() {
    Use_Modal_Windows(context);
    context.dialogs = &dialogs;
    initGlobals();
    writeFile(QStringLiteral("workstation.kvx"), QStringLiteral("[Session]\nUser_Name=%1\n")
                                                     .arg(database.server().workstationUser)
                                                     .toUtf8());
}

void ClientFixture::writeFile(const QString& name, const QByteArray& content) const {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write fixture file");
    file.write(content);
}

void ClientFixture::installReports() const {
    const QDir shipped(QStringLiteral(KALVO_SOURCE_DIR "/reports"));
    // QFile::copy neither creates folders nor overwrites, so reports/ has to exist first, and
    // copying a template a second time into the same fixture throws.
    QDir(folder.path()).mkpath(QStringLiteral("reports"));
    for (const QString& file : shipped.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        if (!QFile::copy(shipped.filePath(file),
                         folder.filePath(QStringLiteral("reports/") + file)))
            throw std::runtime_error("cannot copy a shipped template");
}

void ClientFixture::insertCall(QString columns, QString values, db::Params params,
                               const QString& more) {
    // Each value is appended before its placeholder is written, so params.size() is its number:
    // after two given params, "A=x;B=y" adds $3 and $4. A value cannot hold ';' or '=', because
    // the splits would cut it there.
    for (const QString& pair : more.split(u';', Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(u'=');
        columns += QStringLiteral(", ") + kv[0];
        params << kv.value(1);
        values += QStringLiteral(", $%1").arg(params.size());
    }
    database.admin().exec(
        QStringLiteral("INSERT INTO TelephoneCalls (%1) VALUES (%2)").arg(columns, values), params);
}

void ClientFixture::initGlobals() {
    startup::Init_Globals(context, folder.path());
    context.values.Server_IP = database.server().host;
    context.values.Server_Port = static_cast<quint16>(database.server().port);
    context.values.Server_Alias = database.name();
    context.values.User_Bcc = QStringLiteral("ABCD-1234");
    context.values.Session_Tag = QStringLiteral("#4711-");
    context.values.Connected_User = QStringLiteral("tester, testhost");
}

void ClientFixture::connect() {
    // The level is recorded against the server process behind the session, so the session must be
    // open first.
    context.session().open(database.workstationOptions());
    // The server holds the level the program holds, as after the password window.
    if (context.values.Password_Level != 0)
        database.holdLevel(context.session(), context.values.Password_Level);
}

void ClientFixture::holdLevel(int level) {
    // Without an open session only the program's value changes; connect() hands a nonzero level to
    // the server later.
    context.values.Password_Level = level;
    if (context.session().isOpen()) database.holdLevel(context.session(), level);
}

QStringList ClientFixture::auditRows() {
    QStringList out;
    const db::Result r = database.admin().exec(QStringLiteral(
        "SELECT ItemID, ItemName, AuditSource FROM AuditTrails ORDER BY AuditTrailID"));
    for (int i = 0; i < r.rows(); ++i)
        out << r.text(i, 0) + QLatin1Char('|') + r.text(i, 1) + QLatin1Char('|') + r.text(i, 2);
    return out;
}

}  // namespace testing_support
