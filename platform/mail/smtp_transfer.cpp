// The module kalvo_smtp: one message through libcurl's SMTP and MIME API.

#include "platform/mail/smtp_transfer.h"

#include <curl/curl.h>

#include <QString>
#include <memory>

#ifdef _WIN32
#define KALVO_MODULE_EXPORT __declspec(dllexport)
#else
// Keeps the entry point visible even when the module is built with hidden symbols.
#define KALVO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

void Global_Init() {
    // A static local is initialised once, even when several threads get here together, so
    // libcurl's global set-up is not repeated.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

// These deleters let unique_ptr release the libcurl objects on each return path.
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

// C linkage keeps the exported name unmangled, so it matches the KALVO_SMTP_TRANSFER string the
// program looks up.
extern "C" KALVO_MODULE_EXPORT void kalvo_smtp_transfer(const mail::Transfer* transfer,
                                                        mail::SendResult* result) {
    const mail::Transfer& t = *transfer;
    *result = {};
    Global_Init();
    std::unique_ptr<CURL, Curl_Deleter> curl(curl_easy_init());
    if (!curl) {
        result->error = QStringLiteral("the mail library could not start");
        result->transient = true;
        return;
    }
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail if the server offers no STARTTLS, instead of going on
    // in plain text.
    if (t.startTls) curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!t.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, t.caFile.constData());
    if (!t.login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, t.login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, t.password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, t.from.constData());
    std::unique_ptr<curl_slist, List_Deleter> rcpt;
    // curl_slist_append returns the list's head, and starts a list when given null. release gives
    // up the old head first, so that reset does not free a list still in use.
    for (const QByteArray& to : t.to) rcpt.reset(curl_slist_append(rcpt.release(), to.constData()));
    // libcurl keeps the pointer and does not copy the list, so rcpt must live until the transfer
    // is done; the same goes for headers.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // Limits the whole transfer, connecting included. The option is read as a long, which is why
    // the field is one.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, t.timeoutSeconds);
    // Stops libcurl from using signals for timeouts, which would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    std::unique_ptr<curl_slist, List_Deleter> headers;
    for (const QByteArray& h : t.headers)
        headers.reset(curl_slist_append(headers.release(), h.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, Mime_Deleter> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    // The explicit size keeps a zero byte from cutting the text short.
    curl_mime_data(text, t.body.constData(), static_cast<size_t>(t.body.size()));
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const mail::TransferPart& a : t.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_filedata(part, a.path.constData());
        // Must follow curl_mime_filedata, which sets the name from the path itself.
        curl_mime_filename(part, a.name.constData());
        curl_mime_type(part, a.type.constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // Starts empty, so a first character of zero below means libcurl left no detail and the
    // general text for the code is used.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) {
        result->ok = true;
        return;
    }
    // Stays 0 when the server never answered.
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    result->error = QStringLiteral("%1 (%2)").arg(
        QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code)),
        reply ? QStringLiteral("the server answered %1").arg(reply)
              : QStringLiteral("no answer from the server"));
    // A lasting refusal is 5xx; a bad login, a TLS the server does not
    // offer or a certificate that does not verify will not cure itself either.
    switch (code) {
        // These codes are final whatever the reply: a refused login is not retried even after a
        // 4xx answer, nor is an attachment that cannot be read.
        case CURLE_LOGIN_DENIED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_READ_ERROR:
        case CURLE_URL_MALFORMAT:
        case CURLE_UNSUPPORTED_PROTOCOL:
            result->transient = false;
            break;
        default:
            // No answer (0) and 451 may be retried; 550 may not.
            result->transient = reply < 500;
    }
}
