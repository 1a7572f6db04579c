/*
 * Turns the [Mail] section of the workstation file into one settings value, and names the file
 * that holds the alert queue. A setting that cannot be used is reported through `problem`, so a
 * caller has to find that empty before relying on the rest. The checks on Security, Port and the
 * two numbers overwrite each other's text, so the last fault found is the one reported. The checks
 * after them run only while `problem` is still empty and so never hide an earlier one.
 */
#include "remote_client/startup/Mail_Settings.h"

#include <QDir>
#include <tuple>

#include "platform/os/safe_file.h"
#include "platform/os/system_info.h"
#include "platform/settings/ini_file.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Settings_Files.h"

namespace settings_files {

namespace {

// A missing key and a blank one look the same to the callers: both give an empty string.
QString Value(const QString& path, const char* key) {
    return ini::readValue(path, QStringLiteral("Mail"), QString::fromLatin1(key), {}).trimmed();
}

}  // namespace

Mail_Settings Read_Mail_Settings(const AppContext& context) {
    Mail_Settings m;
    const QString path = context.appFile(QString::fromLatin1(WorkstationFile));
    mail::SmtpSettings& s = m.smtp;
    s.server = Value(path, "Server");
    // Lower-cased so that "TLS" and "tls" select the same mode; the error text below shows the
    // lower-cased word too.
    const QString security = Value(path, "Security").toLower();
    if (security.isEmpty() || security == QLatin1String("starttls")) {
        s.security = mail::SmtpSettings::Security::StartTls;
        s.port = 587;
    } else if (security == QLatin1String("tls")) {
        s.security = mail::SmtpSettings::Security::Tls;
        s.port = 465;
    } else if (security == QLatin1String("none")) {
        s.security = mail::SmtpSettings::Security::None;
        s.port = 25;
    } else {
        m.problem =
            QStringLiteral("Security=%1 in [Mail] is not starttls, tls or none").arg(security);
    }
    // Read after Security, because each mode sets its usual port first: Security=tls with
    // Port=2465 ends up with 2465, without Port= it stays 465. A rejected port leaves the mode's
    // port in place.
    if (const QString port = Value(path, "Port"); !port.isEmpty()) {
        bool ok = false;
        const uint n = port.toUInt(&ok);
        if (!ok || n == 0 || n > 65535)
            m.problem = QStringLiteral("Port=%1 in [Mail] is not a port").arg(port);
        else
            s.port = static_cast<int>(n);
    }
    // Zero seconds between tries is accepted, zero attempts is not. A blank or rejected value
    // leaves the default from the struct, 30 or 5.
    for (const auto& [key, target, least] :
         {std::tuple{"RetrySeconds", &m.retrySeconds, 0}, std::tuple{"Attempts", &m.attempts, 1}}) {
        const QString text = Value(path, key);
        if (text.isEmpty()) continue;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < least || n > 86400)
            m.problem = QStringLiteral("%1=%2 in [Mail] is not a number from %3")
                            .arg(QLatin1String(key), text)
                            .arg(least);
        else
            *target = n;
    }
    s.sender = Value(path, "Sender");
    s.login = Value(path, "Login");
    s.caFile = Value(path, "CAFile");
    if (m.problem.isEmpty() && s.server.isEmpty())
        m.problem = QStringLiteral("no mail server: set Server= in [Mail] of %1")
                        .arg(QDir::toNativeSeparators(path));
    if (m.problem.isEmpty() && s.sender.isEmpty())
        m.problem = QStringLiteral("no sender: set Sender= in [Mail] of %1")
                        .arg(QDir::toNativeSeparators(path));
    if (m.problem.isEmpty() && !mail::addressProblem(s.sender).isEmpty())
        m.problem = QStringLiteral("Sender= in [Mail]: ") + mail::addressProblem(s.sender);
    const QString passwordFile = Value(path, "PasswordFile");
    // Without Login= the password file is never opened, whatever PasswordFile= says.
    if (m.problem.isEmpty() && !s.login.isEmpty()) {
        if (passwordFile.isEmpty()) {
            m.problem = QStringLiteral("Login= in [Mail] needs PasswordFile=");
        } else if (os::readableByOthers(passwordFile)) {
            m.problem = QStringLiteral(
                            "the mail password file %1 may be read by others: make it "
                            "readable by its owner only (chmod 600)")
                            .arg(QDir::toNativeSeparators(passwordFile));
        } else {
            constexpr qint64 Password_Line_Limit = 4096;
            const os::FileContent file =
                os::readFile(passwordFile, Password_Line_Limit, os::Oversize::KeepHead);
            // Only the text before the first newline counts. Trimming removes the carriage return
            // of a Windows line ending, and also any spaces at either end of the password.
            if (!file.ok)
                m.problem = QStringLiteral("cannot read the mail password file %1: %2")
                                .arg(QDir::toNativeSeparators(passwordFile), file.reason);
            else
                s.password = QString::fromUtf8(file.data.split('\n').value(0)).trimmed();
        }
    }
    return m;
}

// A name given in Queue= is returned as written; only the default name is placed by appFile.
QString Mail_Queue_File(const AppContext& context) {
    const QString path = context.appFile(QString::fromLatin1(WorkstationFile));
    const QString named = Value(path, "Queue");
    return named.isEmpty() ? context.appFile(QStringLiteral("alert_mail_queue.json")) : named;
}

}  // namespace settings_files
