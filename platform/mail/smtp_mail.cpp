#include "platform/mail/smtp_mail.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <memory>

namespace mail {

namespace {

void Global_Init() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

bool Has_Line_Break_Or_Control(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// "Sat, 02 Jan 2027 09:31:05 +0000": the date header's form, in English
// whatever the locale.
QByteArray Date_Header() {
    const QDateTime now = QDateTime::currentDateTime();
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

struct Curl_Deleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct Mime_Deleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct List_Deleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

QString addressProblem(const QString& address) {
    if (address.isEmpty()) return QStringLiteral("an empty address");
    if (Has_Line_Break_Or_Control(address))
        return QStringLiteral("the address \"%1\" holds a line break or control character")
            .arg(address.toHtmlEscaped()
                     .replace(QLatin1Char('\n'), QLatin1String("\\n"))
                     .replace(QLatin1Char('\r'), QLatin1String("\\r")));
    const int at = address.lastIndexOf(u'@');
    static const QString forbidden = QStringLiteral(" <>,;\"()[]\\");
    for (const QChar c : address)
        if (forbidden.contains(c) || c.unicode() > 0x7e)
            return QStringLiteral("\"%1\" is not a plain address").arg(address);
    if (at <= 0 || at == address.size() - 1 || address.count(u'@') != 1 ||
        !address.mid(at + 1).contains(u'.') || address.size() > 254)
        return QStringLiteral("\"%1\" is not an address").arg(address);
    return {};
}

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
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < subject.size(); ++i) {
        QString one(subject[i]);
        if (subject[i].isHighSurrogate() && i + 1 < subject.size()) one += subject[++i];
        const QByteArray bytes = one.toUtf8();
        if (chunk.size() + bytes.size() > 45) flush();
        chunk += bytes;
    }
    flush();
    return out;
}

QByteArray contentType(const QString& path) {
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
    if (Has_Line_Break_Or_Control(settings.login) || settings.server.contains(u'/') ||
        Has_Line_Break_Or_Control(settings.server)) {
        result.error = QStringLiteral("the mail server or login holds a character it may not");
        return result;
    }
    for (const Attachment& a : message.attachments)
        if (!QFileInfo(a.path).isFile()) {
            result.error = QStringLiteral("no file %1 to attach").arg(a.path);
            return result;
        }

    Global_Init();
    std::unique_ptr<CURL, Curl_Deleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("the mail library could not start");
        result.transient = true;
        return result;
    }
    CURL* c = curl.get();
    const QByteArray scheme = settings.security == SmtpSettings::Security::Tls ? "smtps" : "smtp";
    const QByteArray url = scheme + "://" + settings.server.trimmed().toUtf8() + ":" +
                           QByteArray::number(settings.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (settings.security == SmtpSettings::Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray login = settings.login.toUtf8(), password = settings.password.toUtf8();
    if (!login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + settings.sender.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, List_Deleter> rcpt;
    for (const QString& to : message.to) {
        const QByteArray r = "<" + to.toUtf8() + ">";
        rcpt.reset(curl_slist_append(rcpt.release(), r.constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(settings.timeoutSeconds));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray domain = settings.sender.mid(settings.sender.lastIndexOf(u'@') + 1).toUtf8();
    const QList<QByteArray> headerLines = {
        "Date: " + Date_Header(),
        "From: " + settings.sender.toUtf8(),
        "To: " + message.to.join(QStringLiteral(", ")).toUtf8(),
        "Subject: " + encodedSubject(message.subject),
        "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
            domain + ">",
    };
    std::unique_ptr<curl_slist, List_Deleter> headers;
    for (const QByteArray& h : headerLines)
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, Mime_Deleter> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray body = message.body.toUtf8();
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const Attachment& a : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const QByteArray path = a.path.toLocal8Bit();
        curl_mime_filedata(part, path.constData());
        const QByteArray name = QFileInfo(a.path).fileName().toUtf8();
        curl_mime_filename(part, name.constData());
        curl_mime_type(part, contentType(a.path).constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        result.ok = true;
        return result;
    }
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    result.error = QStringLiteral("%1 (%2)").arg(
        QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)),
        reply ? QStringLiteral("the server answered %1").arg(reply)
              : QStringLiteral("no answer from the server"));
    // A lasting refusal is 5xx; a bad login, a TLS the server does not
    // offer or a certificate that does not verify will not cure itself either.
    switch (code) {
        case CURLE_LOGIN_DENIED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_READ_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            result.transient = false;
            break;
        default:
            result.transient = reply < 500;
    }
    return result;
}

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
        if (wait) wait(delay);
        delay *= 2;
    }
    return r;
}

}  // namespace mail
