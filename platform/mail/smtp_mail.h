#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Mail through an SMTP server (libcurl): one message with a text body and
// files attached, sent with STARTTLS or TLS and a login where the settings
// ask for them.
namespace mail {

struct SmtpSettings {
    QString server;  // host name or address; empty: no mail server set
    int port = 587;
    enum class Security {
        StartTls,  // plain connection upgraded with STARTTLS, required
        Tls,       // TLS from the first byte (smtps, usually port 465)
        None,      // plain text throughout (a relay on this machine)
    };
    Security security = Security::StartTls;
    QString sender;    // the From address
    QString login;     // empty: no authentication
    QString password;  // read from the password file, never from settings
    QString caFile;    // certificate authorities to trust; empty: the system's
    int timeoutSeconds = 60;
};

struct Attachment {
    QString path;  // the file sent; its name is the attachment's name
};

struct Message {
    QStringList to;
    QString subject;
    QString body;  // plain text, UTF-8
    QList<Attachment> attachments;
};

// Why an address cannot be used (empty when it can): one plain address,
// no name, no line break or other control character.
QString addressProblem(const QString& address);

// A subject as a header value: ASCII as it stands, anything else as
// RFC 2047 encoded-words of UTF-8, each short enough for one line.
QByteArray encodedSubject(const QString& subject);

// The content type an attachment is sent with, by its file's suffix.
QByteArray contentType(const QString& path);

struct SendResult {
    bool ok = false;
    // A failure that sending again may cure (a server away, a refusal with
    // a 4xx code); false for a refusal that will not change (5xx, a bad
    // address, a missing file).
    bool transient = false;
    QString error;
};

// One attempt: the message is checked (addresses, subject) before anything
// is sent.
SendResult send(const SmtpSettings& settings, const Message& message);

// Attempts until one succeeds, a failure is not transient, or `attempts`
// have failed; `wait` is called with the milliseconds between two attempts
// (doubling from `firstDelayMs`) and `log` with each failure.
SendResult sendWithRetries(const SmtpSettings& settings, const Message& message, int attempts,
                           int firstDelayMs, const std::function<void(int ms)>& wait,
                           const std::function<void(const QString&)>& log);

}  // namespace mail
