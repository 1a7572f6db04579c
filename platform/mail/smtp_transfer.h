#pragma once

#include <QByteArray>
#include <QList>

#include "platform/mail/smtp_mail.h"

// One checked message handed to the mail transport (libcurl's SMTP), which
// lives in the module kalvo_smtp: the program loads it the first time it
// sends, so a start never maps libcurl and the libraries beneath it.
namespace mail {

struct TransferPart {
    QByteArray path;  // the file, in the system's encoding
    QByteArray name;  // the attachment's name, UTF-8
    QByteArray type;  // its content type
};

struct Transfer {
    QByteArray url;  // smtp://host:port or smtps://host:port
    bool startTls = false;
    QByteArray caFile;  // empty: the system's authorities
    QByteArray login;   // empty: no authentication
    QByteArray password;
    QByteArray from;       // <sender>
    QList<QByteArray> to;  // <recipient>, each
    QList<QByteArray> headers;
    QByteArray body;  // UTF-8 text
    QList<TransferPart> attachments;
    long timeoutSeconds = 60;
};

}  // namespace mail

// The module's entry point: sends `transfer` and fills `result`.
#define KALVO_SMTP_MODULE "kalvo_smtp"
#define KALVO_SMTP_TRANSFER "kalvo_smtp_transfer"
using Kalvo_Smtp_Transfer = void(const mail::Transfer* transfer, mail::SendResult* result);
