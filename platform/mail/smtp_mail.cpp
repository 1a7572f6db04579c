/*
 * Checks a mail, builds its headers and envelope, and passes it to a transport function looked up
 * in a separate module. send runs the checks first and returns at the first problem, before the
 * module is asked for. The transport fills the same SendResult, whose transient flag tells
 * sendWithRetries whether another attempt makes sense. Failures found in send itself leave that
 * flag false, so they end the retries at once.
 */
#include "platform/mail/smtp_mail.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <memory>

#include "platform/mail/smtp_transfer.h"
#include "platform/os/module_loader.h"

namespace mail {

namespace {

// Tabs count as control characters here; an empty text passes.
bool Has_Line_Break_Or_Control(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// "Sat, 02 Jan 2027 09:31:05 +0000": the date header's form, in English
// whatever the locale.
QByteArray Date_Header() {
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds become minutes, and the sign is written apart from the digits. An offset of -12600 s
    // gives -210, then 3 and 30 from its absolute value: -0330. Without std::abs both fields would
    // carry a minus.
    const int offset = now.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? u'-' : u'+')
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return QLocale::c()
        .toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss "))
        .append(zone)
        .toLatin1();
}

}  // namespace

// Returns the first problem found. The line break test comes first so that its message can show
// the breaks as visible \n and \r.
QString addressProblem(const QString& address) {
    if (address.isEmpty()) return QStringLiteral("an empty address");
    if (Has_Line_Break_Or_Control(address))
        return QStringLiteral("the address \"%1\" holds a line break or control character")
            .arg(address.toHtmlEscaped()
                     .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                     .replace(QLatin1Char('\r'), QLatin1String("\\r")));
    const int at = address.lastIndexOf(u'@');
    // send puts addresses between angle brackets and joins recipients with commas, so these
    // characters would change what the envelope or the To header means.
    static const QString forbidden = QStringLiteral(" <>,;\"()[]\\");
    for (const QChar c : address)
        if (forbidden.contains(c) || c.unicode() > 0x7e)
            return QStringLiteral("\"%1\" is not a plain address").arg(address);
    // A position of 0 means nothing before the @, and -1 means no @ at all. The domain needs a
    // dot, so a bare host name is refused. The text is ASCII by now, so 254 characters are 254
    // bytes.
    if (at <= 0 || at == address.size() - 1 || address.count(u'@') != 1 ||
        !address.mid(at + 1).contains(u'.') || address.size() > 254)
        return QStringLiteral("\"%1\" is not an address").arg(address);
    return {};
}

// Does not look for line breaks in an ASCII subject; send refuses those before it calls this.
QByteArray encodedSubject(const QString& subject) {
    bool ascii = true;
    for (const QChar c : subject)
        if (c.unicode() > 0x7e) ascii = false;
    if (ascii) return subject.toLatin1();
    // Words of at most 45 bytes of UTF-8 (60 in base64), never splitting a
    // character, joined by folding white space.
    QByteArray out;
    QByteArray chunk;
    const auto flush = [&] {
        if (chunk.isEmpty()) return;
        // A line break followed by a space continues the header, and mail readers drop that white
        // space between two encoded words.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < subject.size(); ++i) {
        QString one(subject[i]);
        // Both halves of a surrogate pair must be converted together; a lone half has no UTF-8
        // form.
        if (subject[i].isHighSurrogate() && i + 1 < subject.size()) one += subject[++i];
        const QByteArray bytes = one.toUtf8();
        // Flushes before the limit is passed: with two-byte letters 22 fit (44 bytes), and the
        // 23rd would make 46, so it starts a new word.
        if (chunk.size() + bytes.size() > 45) flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray contentType(const QString& path) {
    // Just the part after the last dot counts, in any case: REPORT.PDF is a pdf, while a name
    // without a dot falls through to the general type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf")) return "application/pdf";
    if (suffix == QLatin1String("csv")) return "text/csv";
    if (suffix == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (suffix == QLatin1String("txt")) return "text/plain";
    return "application/octet-stream";
}

SendResult send(const SmtpSettings& settings, const Message& message) {
    SendResult result;
    if (settings.server.trimmed().isEmpty()) {
        result.error = QStringLiteral("no mail server is set");
        return result;
    }
    if (const QString p = addressProblem(settings.sender); !p.isEmpty()) {
        result.error = QStringLiteral("sender: ") + p;
        return result;
    }
    if (message.to.isEmpty()) {
        result.error = QStringLiteral("no recipient");
        return result;
    }
    for (const QString& to : message.to)
        if (const QString p = addressProblem(to); !p.isEmpty()) {
            result.error = QStringLiteral("recipient: ") + p;
            return result;
        }
    // A subject is one header line: a line break in it would begin a header
    // of its own.
    if (Has_Line_Break_Or_Control(message.subject)) {
        result.error = QStringLiteral("the subject holds a line break or control character");
        return result;
    }
    // A slash in the server name would end the host part of the URL built below.
    if (Has_Line_Break_Or_Control(settings.login) || settings.server.contains(u'/') ||
        Has_Line_Break_Or_Control(settings.server)) {
        result.error = QStringLiteral("the mail server or login holds a character it may not");
        return result;
    }
    // Only the path is handed on; the contents are read during the transfer, so a file can still
    // fail there after passing this test.
    for (const Attachment& a : message.attachments)
        if (!QFileInfo(a.path).isFile()) {
            result.error = QStringLiteral("no file %1 to attach").arg(a.path);
            return result;
        }

    Transfer t;
    // StartTls and None share the smtp scheme; startTls below is what tells them apart.
    t.url = (settings.security == SmtpSettings::Security::Tls ? "smtps" : "smtp") +
            QByteArrayLiteral("://") + settings.server.trimmed().toUtf8() + ":" +
            QByteArray::number(settings.port);
    t.startTls = settings.security == SmtpSettings::Security::StartTls;
    t.caFile = settings.caFile.toLocal8Bit();
    t.login = settings.login.toUtf8();
    t.password = settings.password.toUtf8();
    t.from = "<" + settings.sender.toUtf8() + ">";
    for (const QString& to : message.to) t.to << "<" + to.toUtf8() + ">";
    t.timeoutSeconds = settings.timeoutSeconds;
    // addressProblem has already made sure that there is one @ with a domain after it.
    const QByteArray domain = settings.sender.mid(settings.sender.lastIndexOf(u'@') + 1).toUtf8();
    // These are built anew on each call, so a retry carries a new Date and Message-ID. The To
    // header shows the whole recipient list to each recipient.
    t.headers = {
        "Date: " + Date_Header(),
        "From: " + settings.sender.toUtf8(),
        "To: " + message.to.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + encodedSubject(message.subject),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
            domain + ">",
    };
    t.body = message.body.toUtf8();
    for (const Attachment& a : message.attachments)
        t.attachments.push_back(
            {a.path.toLocal8Bit(), QFileInfo(a.path).fileName().toUtf8(), contentType(a.path)});

    // The transport is loaded the first time a message goes.
    QString missing;
    auto* transfer = os::moduleFunction<Kalvo_Smtp_Transfer>(QStringLiteral(KALVO_SMTP_MODULE),
                                                             KALVO_SMTP_TRANSFER, &missing);
    // A module that cannot be loaded is reported as not transient, so it is not tried again.
    if (!transfer) {
        result.error = missing;
        return result;
    }
    // The call returns when the transfer is over, so pointers to these locals are enough.
    transfer(&t, &result);
    return result;
}

// With 3 attempts and a first delay of 1000 the waits are 1000 and 2000 ms, and none follows the
// third failure. If attempts is below 1 nothing is sent, and the result is a failure with an empty
// error.
SendResult sendWithRetries(const SmtpSettings& settings, const Message& message, int attempts,
                           int firstDelayMs, const std::function<void(int ms)>& wait,
                           const std::function<void(const QString&)>& log) {
    SendResult r;
    int delay = firstDelayMs;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        r = send(settings, message);
        if (r.ok) return r;
        if (log)
            log(QStringLiteral("mail to %1 not sent (attempt %2 of %3): %4")
                    .arg(message.to.join(QStringLiteral(", ")))
                    .arg(attempt)
                    .arg(attempts)
                    .arg(r.error));
        if (!r.transient || attempt == attempts) break;
        // Without a wait callback the next attempt follows immediately.
        if (wait) wait(delay);
        delay *= 2;
    }
    return r;
}

}  // namespace mail
