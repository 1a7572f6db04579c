/*
 * Stamps processes so that a reused id is not mistaken for the old process, and silences or
 * bypasses standard error. currentProcess writes the start text that processState parses, so the
 * two must change together, separately for each platform: on Windows it is the creation time in
 * base 36, on Linux a boot mark, '_' and the start ticks in base 36. QuietStandardError and
 * writeStandardError share keptError and quietDepth without a lock.
 */
#include "platform/os/process.h"

#include <QList>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>  // after windows.h
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace os {

namespace {

// The real standard error while a QuietStandardError lives, else -1.
int keptError = -1;
// How many QuietStandardError objects live: the step from 0 to 1 redirects, the step back to 0
// restores.
int quietDepth = 0;

}  // namespace

#ifdef _WIN32

namespace {

quint64 ticksOf(const FILETIME& t) {
    // Widened before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 5
    // give 4294967301.
    return (quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace

ProcessStamp currentProcess() {
    ProcessStamp stamp;
    stamp.pid = qint64(GetCurrentProcessId());
    FILETIME created{}, exited{}, kernel{}, user{};
    // If the times cannot be read, start stays empty, and processState answers Unknown for such a
    // stamp.
    if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        stamp.start = QString::number(ticksOf(created), 36);
    return stamp;
}

ProcessState processState(const ProcessStamp& stamp) {
    // Checked before the id is narrowed to DWORD, where 4294967300 would turn into 4 and name
    // another process.
    if (stamp.pid <= 0 || stamp.pid > qint64(std::numeric_limits<DWORD>::max()))
        return ProcessState::Unknown;
    bool ok = false;
    const quint64 created = stamp.start.toULongLong(&ok, 36);
    if (!ok) return ProcessState::Unknown;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(stamp.pid));
    // This error means that no process has the id. Others, such as denied access, prove nothing
    // about it.
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Gone
                                                         : ProcessState::Unknown;
    ProcessState state = ProcessState::Unknown;
    FILETIME start{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(process, &start, &exited, &kernel, &user)) {
        if (ticksOf(start) != created) {
            state = ProcessState::Gone;  // the id went to a later process
        } else {
            // A process that has ended can still be opened while somebody holds a handle to it, so
            // the exit code decides. If the code cannot be read, the process counts as running.
            DWORD code = 0;
            state = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE
                        ? ProcessState::Gone
                        : ProcessState::Running;
        }
    }
    CloseHandle(process);
    return state;
}

QStringList programArguments(int argc, char** argv) {
    QStringList arguments;
    int count = 0;
    // The array and its strings are one block, released by the single LocalFree. Only if the split
    // fails do the narrow argv strings serve.
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) arguments << QString::fromWCharArray(wide[i]);
        LocalFree(wide);
        return arguments;
    }
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void reportOversizeWrites() {}

QuietStandardError::QuietStandardError() {
    if (quietDepth++ > 0) return;
    // Text buffered before the silence began still belongs on the real standard error.
    std::fflush(stderr);
    const int error = _fileno(stderr);
    if (error < 0) return;  // a program without a console has none
    keptError = _dup(error);
    const int nowhere = _open("NUL", _O_WRONLY);
    // Redirects only when the original was kept, as it could not be restored otherwise.
    if (keptError >= 0 && nowhere >= 0) _dup2(nowhere, error);
    if (nowhere >= 0) _close(nowhere);
}

QuietStandardError::~QuietStandardError() {
    if (--quietDepth > 0) return;
    // Pushes out what was buffered during the silence while the descriptor still leads nowhere;
    // after the restore it would show up.
    std::fflush(stderr);
    if (keptError < 0) return;
    _dup2(keptError, _fileno(stderr));
    _close(keptError);
    keptError = -1;
}

void writeStandardError(const QByteArray& text) {
    std::fflush(stderr);
    const int fd = keptError >= 0 ? keptError : _fileno(stderr);
    if (fd < 0) return;
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        // _write takes a 32-bit count, so the text goes in pieces of at most 1 MiB: 2.5 MiB takes
        // three calls or more.
        const int done = _write(fd, data, unsigned(std::min<qsizetype>(left, 1 << 20)));
        if (done <= 0) return;
        data += done;
        left -= done;
    }
}

#else

namespace {

// The first eight hex digits of this boot's random id: the processes of an
// earlier boot have all ended.
std::optional<QString> bootMark() {
    const int fd = ::open("/proc/sys/kernel/random/boot_id", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[64];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    QString mark;
    // Dashes are skipped, so "3f2a91c4-77..." gives "3f2a91c4".
    for (ssize_t i = 0; i < got && mark.size() < 8; ++i)
        if ((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))
            mark += QLatin1Char(text[i]);
    if (mark.size() < 8) return std::nullopt;
    return mark;
}

struct Proc_Stat {
    char state = 0;
    quint64 startTicks = 0;  // clock ticks after the boot
};

// /proc/<pid>/stat: "pid (name) state ppid ...", the start the 22nd field;
// the name may hold blanks and parentheses, so the fields count from the
// last ')'. Sets `error` to the errno of a failed open.
std::optional<Proc_Stat> procStat(qint64 pid, int* error) {
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errno;
        return std::nullopt;
    }
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0) return std::nullopt;
    const QByteArray text(buffer, got);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0) return std::nullopt;
    // Splitting after the name makes the state, field 3 of the line, fields[0]; field 22 is
    // therefore fields[19], and at least 20 fields are needed.
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
    bool ok = false;
    Proc_Stat stat;
    stat.state = fields[0][0];
    stat.startTicks = fields[19].toULongLong(&ok);
    if (!ok) return std::nullopt;
    return stat;
}

}  // namespace

ProcessStamp currentProcess() {
    ProcessStamp stamp;
    stamp.pid = qint64(::getpid());
    const std::optional<QString> boot = bootMark();
    const std::optional<Proc_Stat> stat = procStat(stamp.pid, nullptr);
    // Both parts or none: ticks count from the boot and mean nothing without its mark. Mark
    // 3f2a91c4 and 1000 ticks give "3f2a91c4_rs".
    if (boot && stat)
        stamp.start = *boot + QLatin1Char('_') + QString::number(stat->startTicks, 36);
    return stamp;
}

ProcessState processState(const ProcessStamp& stamp) {
    if (stamp.pid <= 0 || stamp.pid > qint64(std::numeric_limits<pid_t>::max()))
        return ProcessState::Unknown;
    const qsizetype cut = stamp.start.indexOf(QLatin1Char('_'));
    if (cut <= 0) return ProcessState::Unknown;
    bool ok = false;
    const quint64 ticks = stamp.start.mid(cut + 1).toULongLong(&ok, 36);
    const std::optional<QString> boot = bootMark();
    if (!ok || !boot) return ProcessState::Unknown;
    // Compared before the ticks, because equal ticks in two boots would not mean the same process.
    if (stamp.start.left(cut) != *boot) return ProcessState::Gone;  // an earlier boot's
    int error = 0;
    const std::optional<Proc_Stat> stat = procStat(stamp.pid, &error);
    // `error` stays 0 when the entry was opened but not understood, which gives Unknown. A system
    // may also hide entries of living processes, so signal 0, which only checks the id, has to
    // confirm the absence.
    if (!stat) {
        // No entry: gone if the system agrees that no process has the id.
        if (error == ENOENT && ::kill(pid_t(stamp.pid), 0) != 0 && errno == ESRCH)
            return ProcessState::Gone;
        return ProcessState::Unknown;
    }
    if (stat->startTicks != ticks) return ProcessState::Gone;  // the id went to a later process
    if (stat->state == 'Z' || stat->state == 'X') return ProcessState::Gone;  // ended, not reaped
    return ProcessState::Running;
}

QStringList programArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void reportOversizeWrites() {
    ::signal(SIGXFSZ, SIG_IGN);
}

QuietStandardError::QuietStandardError() {
    if (quietDepth++ > 0) return;
    std::fflush(stderr);
    // The copy gets descriptor 3 or higher, leaving the standard ones alone, and is not passed on
    // to programs started meanwhile. If standard error is closed, this yields -1 and nothing is
    // redirected.
    keptError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (keptError >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
    if (nowhere >= 0) ::close(nowhere);
}

QuietStandardError::~QuietStandardError() {
    if (--quietDepth > 0) return;
    std::fflush(stderr);
    if (keptError < 0) return;
    ::dup2(keptError, STDERR_FILENO);
    ::close(keptError);
    keptError = -1;
}

void writeStandardError(const QByteArray& text) {
    // Keeps the order: stdio text written earlier goes out before this text.
    std::fflush(stderr);
    const int fd = keptError >= 0 ? keptError : STDERR_FILENO;
    const char* data = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t done = ::write(fd, data, size_t(left));
        // A signal interrupted the call before it wrote anything, so the same bytes are tried
        // again. Other errors end the loop silently.
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        data += done;
        left -= done;
    }
}

#endif

}  // namespace os
