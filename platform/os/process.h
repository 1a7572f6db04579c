#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The running process as other processes see it, and how it meets the
// system's limits. Each function has a Linux and a Windows body.
namespace os {

// Marks a process for later: its id, and when it started (on Linux within
// which boot), so that once it has ended, its id given to a new process
// does not pass for it.
struct ProcessStamp {
    qint64 pid = 0;
    QString start;  // ASCII letters, digits and '_' only; empty when the system does not tell
    bool operator==(const ProcessStamp&) const = default;
};

// This process's stamp.
ProcessStamp currentProcess();

// Whether the process of a stamp still runs. Gone only when that is proven:
// no process has the id, the one that has it started at another time (or
// boot), or it has ended and waits only to be reaped. Unknown when the
// system does not tell (a stamp without a start, a process of another user
// whose details are hidden); callers treat Unknown as Running.
enum class ProcessState { Running, Gone, Unknown };
ProcessState processState(const ProcessStamp& stamp);

// The program's arguments after its name, as they were typed (on Windows
// from the wide command line, so no character is lost to the code page).
QStringList programArguments(int argc, char** argv);

// From here on a write past the process's file-size limit fails with an
// error of its own ("File too large") instead of ending the process (the
// signal Linux sends is ignored). Windows has no such limit: nothing to do.
void reportOversizeWrites();

// While one lives, whatever the process writes to its standard error goes
// nowhere (the error lines a library prints of its own accord), except what
// writeStandardError writes. They nest; not thread-safe.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};

// Writes to the process's real standard error, also while a
// QuietStandardError lives.
void writeStandardError(const QByteArray& text);

}  // namespace os
