#pragma once

#include <QString>

#include "platform/mail/smtp_mail.h"

class AppContext;

// The mail server the report runner and the alert watcher send through, from
// the [Mail] section of workstation.kvx: Server=, Port=, Security=
// (starttls, tls or none), Sender=, Login=, PasswordFile= (a file only its
// owner may read; its first line is the password), CAFile=.
namespace settings_files {

struct Mail_Settings {
    mail::SmtpSettings smtp;
    // A message that could not be sent is tried again after RetrySeconds=
    // (doubling each time), Attempts= times in all (the report runner; the
    // alert watcher keeps trying at that pace until it goes).
    int retrySeconds = 30;
    int attempts = 5;
    // Why the settings cannot be used; empty when they can.
    QString problem;
};

Mail_Settings Read_Mail_Settings(const AppContext& context);

// The watcher's queue of alert messages not yet sent, beside the settings
// files (Queue= in [Mail] names another).
QString Mail_Queue_File(const AppContext& context);

}  // namespace settings_files
