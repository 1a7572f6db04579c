#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class AppContext;

// `remote_client --watch-alerts`: for a machine that runs all the time. It
// connects as the workstation does, listens for the server's alerts and
// mails each to its rule's Recipients through the [Mail] server of
// workstation.kvx, then records it on the server (Alerts_Mailed).
//
// Delivery: an alert is written to the local queue file before it is
// sent, marked sent in the file once the mail server accepted it, and
// leaves the file once the server recorded it. A message that fails is
// logged and tried again (doubling delays); a stopped watcher finds its
// queue on the next start, and alerts written while it or the connection
// was away are read when it connects. The one window left is between the
// mail server's acceptance and the queue file's update: a watcher killed
// there sends that alert once more, so an alert may arrive twice but is
// never lost.

inline constexpr const char* Watcher_Source = "Alert_Watcher";

bool Is_Watch_Command(int argc, char** argv);

struct Watcher_Control {
    // Asked between steps; true ends the watcher.
    std::function<bool()> stop;
    // Each line the watcher logs (standard error in the program).
    std::function<void(const QString&)> log;
    // Longest wait for a notification before the unmailed alerts are read
    // again anyway.
    int pollMs = 5000;
};

// The watcher over a context whose settings folder is set. Returns the exit
// status: 0 when stopped, 1 when the settings cannot be used.
int Run_Alert_Watcher(AppContext& context, const Watcher_Control& control);

// The whole process, ended cleanly by SIGTERM or SIGINT.
int Alert_Watcher_Main(int argc, char** argv);
