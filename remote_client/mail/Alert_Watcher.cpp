/*
 * Runs the program without a window to mail alerts from the database to the recipients of their
 * rules. Alert_Watcher_Main() prepares signals, settings and logging, then Watcher::watch() loops:
 * connect, read unmailed alerts, send, record, wait. Alerts pass through a queue that is written
 * to a file when it changes, and an entry leaves it only once its mailing is recorded or the alert
 * no longer exists. Sending needs no database connection, so queued mail still goes out while the
 * server is away.
 */
#include "remote_client/mail/Alert_Watcher.h"

#include <libpq-fe.h>
#include <poll.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include "platform/mail/smtp_mail.h"
#include "platform/os/process.h"
#include "platform/os/safe_file.h"
#include "platform/os/system_info.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/main/Init_Application.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Mail_Settings.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"

namespace {

// The longest pause between two attempts at one message.
constexpr qint64 Longest_Retry_Ms = 15 * 60 * 1000;

// One alert's mail on its way out. A new entry, or one loaded from disk, has nextTryMs 0 and is
// due at once. The failure count is saved, so after a restart the pauses go on growing from where
// they were.
struct Queued {
    qint64 alertId = 0;
    QStringList to;
    QString subject;
    QString body;
    bool sent = false;  // accepted by the mail server, not yet recorded
    int failures = 0;
    qint64 nextTryMs = 0;  // not before (this run's clock)
};

// Control characters of a row's text become blanks: a rule's name goes into
// the subject, one header line.
QString Header_Safe(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = u' ';
    return text.simplified();
}

// Message boxes of a process nobody watches: the last kept for the log line.
class Quiet_Dialogs final : public DialogService {
public:
    void message(Kind, const QString& text, const QString&, QWidget*) override { last = text; }
    bool confirm(Kind, const QString&, const QString&, QWidget*) override { return false; }
    QString last;
};

// Fills context_.services while the watcher runs. The calls do nothing, and Progress_Cancelled()
// answers false so that no work takes itself for cancelled.
class Quiet_Services final : public MainServices {
public:
    void Set_StatusBar_Panel(int, const QString&) override {}
    void Show_Progress_Delay(int, int, const QString&) override {}
    bool Progress_Cancelled() const override { return false; }
    void Set_Lock_Indicator(int) override {}
    void Show_Dashboard_Panel(int, int) override {}
    void Set_Refresh_Timer(bool) override {}
    void Report_CleanUp() override {}
};

class Watcher {
public:
    Watcher(AppContext& context, const Watcher_Control& control)
        : context_(context), control_(control) {}

    int run() {
        // Nothing here may wait for a person; the caller's own are back after.
        DialogService* dialogs = context_.dialogs;
        MainServices* services = context_.services;
        context_.dialogs = &dialogs_;
        context_.services = &services_;
        const int status = watch();
        context_.dialogs = dialogs;
        context_.services = services;
        return status;
    }

private:
    // Returns 1 when the mail settings or the saved queue cannot be used, before any connection is
    // tried, and 0 after a requested stop.
    int watch() {
        const settings_files::Mail_Settings mail = settings_files::Read_Mail_Settings(context_);
        if (!mail.problem.isEmpty()) {
            log(mail.problem);
            return 1;
        }
        settings_ = mail;
        queuePath_ = settings_files::Mail_Queue_File(context_);
        if (!loadQueue()) return 1;
        qint64 nextConnectMs = 0;
        int connectFailures = 0;
        // Reading comes before sending, so a new alert can go out in the round that finds it, and
        // recording comes last to mark it in that same round. readUnmailed() closes the session on
        // an error, which is why connected() is asked again before recordSent().
        while (!stopped()) {
            if (!connected() && clock_.elapsed() >= nextConnectMs) {
                if (connect()) {
                    connectFailures = 0;
                } else {
                    ++connectFailures;
                    // The count is already 1 after the first failure, so the pauses run 2, 4, 8,
                    // 16 and 32 seconds; the sixth would be 64 and is cut to 60, where it stays.
                    nextConnectMs = clock_.elapsed() +
                                    std::min<qint64>(1000LL << std::min(connectFailures, 6), 60000);
                }
            }
            if (connected()) readUnmailed();
            sendDue();
            if (connected()) recordSent();
            waitForNews();
        }
        // The queue needs no last save, as its changes were saved when they were made; unsent
        // messages wait in the file for the next run.
        dataModule_.reset();
        context_.session().close();
        return 0;
    }

    bool stopped() const { return control_.stop && control_.stop(); }
    void log(const QString& line) const {
        if (control_.log) control_.log(line);
    }
    // A failure worth a row of the exception log too, where the server can take it.
    void logFailure(const QString& line, const char* type) {
        log(line);
        if (!connected()) return;
        try {
            context_.logbook().Log_Exception(QString::fromLatin1(Watcher_Source), line,
                                             QString::fromLatin1(type));
        } catch (const db::Error&) {
        }
    }

    // PQstatus() tells what libpq last knew and does not ask the server, so a lost connection
    // shows only after a call on it has failed.
    bool connected() const {
        pg_conn* c = context_.session().handle();
        return c && PQstatus(c) == CONNECTION_OK;
    }

    bool connect() {
        Session_Values& v = context_.values;
        // Cleared first, so that a failure left from an earlier attempt is not taken for one of
        // this attempt.
        v.Connect_Failed = false;
        // The data module's connection, kept while it lives.
        dataModule_.reset();
        context_.session().close();
        dataModule_ = std::make_unique<TDataModule1>(context_);
        dataModule_->DataModuleCreate();
        if (v.Connect_Failed || !connected()) {
            if (!lastConnectFailed_)
                log(QStringLiteral("cannot connect to the server %1 (%2); trying again")
                        .arg(settings_files::Server_Description(v), dialogs_.last.simplified()));
            lastConnectFailed_ = true;
            context_.session().close();
            return false;
        }
        try {
            // Listening starts before watch() reads the alerts, so a notification sent during that
            // read is kept for waitForNews() and not missed.
            context_.session().exec(QStringLiteral("LISTEN kalvo_alerts"));
        } catch (const db::Error& e) {
            log(QStringLiteral("cannot listen for alerts: ") + e.message());
            context_.session().close();
            return false;
        }
        listening_ = context_.session().handle();
        if (lastConnectFailed_ || !everConnected_)
            log(QStringLiteral("connected to %1, listening for alerts")
                    .arg(settings_files::Server_Description(v)));
        lastConnectFailed_ = false;
        everConnected_ = true;
        return true;
    }

    // Every alert of a rule with recipients not yet mailed and not in the
    // queue goes into the queue (on disk first).
    void readUnmailed() {
        db::Result rows;
        try {
            // cardinality() gives 0 for an empty array and NULL for a missing one, so both leave
            // the alert out. The join also leaves out an alert whose rule is gone.
            rows = context_.session().exec(QStringLiteral(
                "SELECT a.AlertID, a.RuleName, a.RuleKind, a.AlertDateTime::text, a.AlertKey, "
                "a.Figure::text, a.Threshold::text, a.Details, "
                "array_to_string(r.Recipients, ',') FROM Alerts a "
                "JOIN AlertRules r ON r.AlertRuleID = a.AlertRuleID "
                "WHERE a.MailedAt IS NULL AND cardinality(r.Recipients) > 0 ORDER BY a.AlertID"));
        } catch (const db::Error& e) {
            log(QStringLiteral("cannot read the alerts: ") + e.message());
            context_.session().close();
            return;
        }
        bool added = false;
        for (int r = 0; r < rows.rows(); ++r) {
            const qint64 id = rows.toInt64(r, 0);
            // An alert can still count as unmailed in the database while its entry waits to be
            // sent or recorded, so a read may return it again; without this test it would be
            // queued and mailed twice.
            if (std::any_of(queue_.begin(), queue_.end(),
                            [id](const Queued& q) { return q.alertId == id; }))
                continue;
            Queued q;
            q.alertId = id;
            q.to = rows.text(r, 8).split(u',', Qt::SkipEmptyParts);
            q.subject = QStringLiteral("Kalvo Remote alert: %1").arg(Header_Safe(rows.text(r, 1)));
            q.body = QStringLiteral(
                         "Rule:      %1 (%2)\n"
                         "Raised:    %3\n"
                         "Key:       %4\n"
                         "Figure:    %5\n"
                         "Threshold: %6\n"
                         "Details:   %7\n"
                         "Alert:     %8\n")
                         .arg(rows.text(r, 1), rows.text(r, 2), rows.text(r, 3), rows.text(r, 4),
                              rows.text(r, 5), rows.text(r, 6), rows.text(r, 7))
                         .arg(id);
            queue_.append(q);
            added = true;
        }
        if (added) saveQueue();
    }

    void sendDue() {
        bool changed = false;
        for (Queued& q : queue_) {
            if (stopped()) break;
            // A sent entry is still here when it could not be recorded; it waits for recordSent()
            // and must not go out again.
            if (q.sent || q.nextTryMs > clock_.elapsed()) continue;
            mail::Message m;
            m.to = q.to;
            m.subject = q.subject;
            m.body = q.body;
            const mail::SendResult r = mail::send(settings_.smtp, m);
            if (r.ok) {
                q.sent = true;
                // On disk before anything else: a restart must not send it again.
                saveQueue();
                log(QStringLiteral("alert %1 mailed to %2").arg(q.alertId).arg(q.to.join(u',')));
                continue;
            }
            ++q.failures;
            // The pause doubles with each failure: with retrySeconds at 60 it is 60, 120, 240 and
            // 480 seconds, then 960 is cut to the 900 of Longest_Retry_Ms. A setting below 1
            // counts as 1, and the shift stops at 20 so that the product stays within 64 bits.
            const qint64 delay = std::min<qint64>(
                qint64(std::max(settings_.retrySeconds, 1)) * 1000 << std::min(q.failures - 1, 20),
                Longest_Retry_Ms);
            // The clock is read after the send, so a slow attempt does not use up its own pause.
            q.nextTryMs = clock_.elapsed() + delay;
            changed = true;
            logFailure(QStringLiteral("alert %1: mail to %2 not sent (attempt %3, again in %4 s): "
                                      "%5")
                           .arg(q.alertId)
                           .arg(q.to.join(u','))
                           .arg(q.failures)
                           .arg(delay / 1000)
                           .arg(r.error),
                       "Mail not sent");
        }
        if (changed) saveQueue();
    }

    void recordSent() {
        bool changed = false;
        // The loop header has no step: removeAt() moves the next entry to position i, so i goes up
        // only past an entry that stays.
        for (int i = 0; i < queue_.size();) {
            if (!queue_[i].sent) {
                ++i;
                continue;
            }
            try {
                context_.session().exec(QStringLiteral("SELECT Alerts_Mailed($1)"),
                                        {queue_[i].alertId});
            } catch (const db::Error& e) {
                // An alert deleted meanwhile has nothing left to record.
                if (e.sqlState() != QLatin1String("P0002")) {
                    log(QStringLiteral("cannot record alert %1 as mailed: %2")
                            .arg(queue_[i].alertId)
                            .arg(e.message()));
                    // The entry stays marked as sent, so it is recorded after a later connection
                    // and not mailed again.
                    context_.session().close();
                    break;
                }
            }
            queue_.removeAt(i);
            changed = true;
        }
        if (changed) saveQueue();
    }

    // Until a notification, the socket's loss, the next retry or the poll
    // interval, whichever comes first.
    void waitForNews() {
        // With pollMs at 60000 and a retry due in 20000 ms the wait is 20000; a retry already due
        // makes it 0. Sent entries do not shorten it, as they have no further attempt to wait for.
        qint64 waitMs = control_.pollMs;
        for (const Queued& q : queue_)
            if (!q.sent)
                waitMs = std::min(waitMs, std::max<qint64>(q.nextTryMs - clock_.elapsed(), 0));
        pg_conn* c = context_.session().handle();
        if (!connected()) {
            // Without descriptors poll() just sleeps, here for at most a second, so that watch()
            // soon checks whether the next connection attempt is due.
            poll(nullptr, 0, static_cast<int>(std::min<qint64>(waitMs, 1000)));
            return;
        }
        if (c != listening_) {
            // The session made its connection again by itself: listen there too.
            try {
                context_.session().exec(QStringLiteral("LISTEN kalvo_alerts"));
                listening_ = c;
            } catch (const db::Error&) {
                context_.session().close();
                return;
            }
        }
        // Slices, so a stop is noticed soon.
        const qint64 until = clock_.elapsed() + waitMs;
        while (!stopped()) {
            // Input is read and notifications are taken before the first poll(), because some may
            // have come in with the answers to earlier queries; the socket would then show nothing
            // new.
            if (PQconsumeInput(c) == 0 || PQstatus(c) != CONNECTION_OK) {
                log(QStringLiteral("the connection to the server was lost; connecting again"));
                // Marks the loss as already reported: failed attempts stay quiet and the next
                // success is logged.
                lastConnectFailed_ = true;
                context_.session().close();
                return;
            }
            bool heard = false;
            while (PGnotify* n = PQnotifies(c)) {
                heard = true;
                PQfreemem(n);
            }
            if (heard) return;
            const qint64 left = until - clock_.elapsed();
            if (left <= 0) return;
            pollfd fd{PQsocket(c), POLLIN, 0};
            poll(&fd, 1, static_cast<int>(std::min<qint64>(left, 250)));
        }
    }

    // Returns true with an empty queue when there is no file yet. False ends the watcher before it
    // can save a new queue over a file it could not read.
    bool loadQueue() {
        QFile f(queuePath_);
        if (!f.exists()) return true;
        const os::FileContent file = os::readFile(queuePath_, 64 * 1024 * 1024);
        if (!file.ok) {
            log(QStringLiteral("cannot read the mail queue %1: %2").arg(queuePath_, file.reason));
            return false;
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(file.data, &error);
        if (!doc.isArray()) {
            log(QStringLiteral("the mail queue %1 cannot be read (%2); it is left as it is")
                    .arg(queuePath_, error.errorString()));
            return false;
        }
        for (const QJsonValue& v : doc.array()) {
            const QJsonObject o = v.toObject();
            Queued q;
            q.alertId = o.value(QStringLiteral("alert")).toInteger();
            for (const QJsonValue& to : o.value(QStringLiteral("to")).toArray())
                q.to << to.toString();
            q.subject = o.value(QStringLiteral("subject")).toString();
            q.body = o.value(QStringLiteral("body")).toString();
            q.sent = o.value(QStringLiteral("sent")).toBool();
            q.failures = o.value(QStringLiteral("failures")).toInt();
            // A missing or non-numeric id reads as 0, and such an entry is dropped.
            if (q.alertId > 0) queue_.append(q);
        }
        if (!queue_.isEmpty())
            log(QStringLiteral("%1 alert mail(s) waiting from before").arg(queue_.size()));
        return true;
    }

    // Writes the whole queue anew. nextTryMs is left out because it counts from the start of this
    // run and would mean nothing to the next.
    void saveQueue() {
        QJsonArray a;
        for (const Queued& q : queue_)
            a.append(QJsonObject{{QStringLiteral("alert"), q.alertId},
                                 {QStringLiteral("to"), QJsonArray::fromStringList(q.to)},
                                 {QStringLiteral("subject"), q.subject},
                                 {QStringLiteral("body"), q.body},
                                 {QStringLiteral("sent"), q.sent},
                                 {QStringLiteral("failures"), q.failures}});
        const QByteArray data = QJsonDocument(a).toJson();
        os::SafeFile file(queuePath_);
        if (!(file.open() && file.write(data.constData(), data.size()) && file.commit()))
            log(QStringLiteral("cannot write the mail queue %1: %2")
                    .arg(queuePath_, file.reason()));
    }

    AppContext& context_;
    const Watcher_Control& control_;
    Quiet_Dialogs dialogs_;
    Quiet_Services services_;
    std::unique_ptr<TDataModule1> dataModule_;
    settings_files::Mail_Settings settings_;
    QString queuePath_;
    QList<Queued> queue_;
    // Started at construction, because elapsed() has no defined result on a timer that was never
    // started.
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The connection LISTEN was last run on, kept only to be compared with the session's present
    // handle.
    pg_conn* listening_ = nullptr;
    bool lastConnectFailed_ = false;
    bool everConnected_ = false;
};

// A type that a signal handler may write; volatile makes the loop read it anew each time.
volatile std::sig_atomic_t Stop_Requested = 0;

extern "C" void On_Stop_Signal(int) {
    Stop_Requested = 1;
}

}  // namespace

bool Is_Watch_Command(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--watch-alerts") == 0;
}

int Run_Alert_Watcher(AppContext& context, const Watcher_Control& control) {
    Watcher w(context, control);
    return w.run();
}

int Alert_Watcher_Main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QStringList arguments = os::programArguments(argc, argv);
    if (arguments.size() > 1) {
        os::writeStandardError(
            QStringLiteral("remote_client: --watch-alerts takes no other option\n").toLocal8Bit());
        return 1;
    }
    // Qt is given the program name alone, so it does not see --watch-alerts. It keeps a reference
    // to this count, so the variable must live as long as app.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    Init_Application();
    struct sigaction action {};
    action.sa_handler = On_Stop_Signal;
    // The signal also interrupts a poll() in progress, so the loop can see the flag before the
    // slice is over.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    AppContext context;
    const Program_Folders folders = Find_Program_Folders();
    context.values.User_Bcc = startup::Find_Volume_Serial(context, os::systemRoot());
    startup::Init_Globals(context, folders.settings);
    settings_files::Read_Local_Setup_File(context);
    context.values.Session_Tag = startup::Generate_Session_Tag();
    Watcher_Control control;
    control.stop = [] { return Stop_Requested != 0; };
    control.log = [](const QString& line) {
        os::writeStandardError(
            (QStringLiteral("remote_client: ") + line + QLatin1Char('\n')).toLocal8Bit());
    };
    // Milliseconds with a floor of 100: 2000 stays 2000, while 50 or a text that is no number
    // gives 100. When unset, the default in Watcher_Control holds.
    if (const QByteArray poll = qgetenv("KALVO_WATCH_POLL_MS"); !poll.isEmpty())
        control.pollMs = std::max(100, poll.toInt());
    return Run_Alert_Watcher(context, control);
}
