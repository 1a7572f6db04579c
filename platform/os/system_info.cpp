/*
 * Answers questions about the machine, the user and the terminal or display through one set of
 * bodies for Windows and one for other systems, then picks the program's folders in code both
 * share. The functions keep no state between calls, and a failed name or serial lookup comes back
 * empty instead of as an error. Only keepLocalTimeZone() changes the process itself, through its
 * environment.
 */
#include "platform/os/system_info.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ctime>
#endif

namespace os {

#ifdef _WIN32

std::optional<std::uint32_t> volumeSerial(const QString& rootPath) {
    DWORD serial = 0;
    const std::wstring root = rootPath.toStdWString();
    if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    return static_cast<std::uint32_t>(serial);
}

QString systemRoot() {
    return QStringLiteral("C:\\");
}

QString userName() {
    wchar_t buffer[256];
    DWORD size = 256;
    if (!GetUserNameW(buffer, &size)) return {};
    // GetUserNameW counts the closing null in size, so one is taken off; GetComputerNameW below
    // leaves it out of its count.
    return QString::fromWCharArray(buffer, static_cast<int>(size) - 1);
}

bool standardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool readableByOthers(const QString&) {
    return false;
}

QString computerName() {
    wchar_t buffer[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(buffer, &size)) return {};
    return QString::fromWCharArray(buffer, static_cast<int>(size));
}

void keepLocalTimeZone() {}

bool displayAvailable() {
    return true;
}

#else

std::optional<std::uint32_t> volumeSerial(const QString& rootPath) {
    struct statvfs info {};
    if (statvfs(rootPath.toLocal8Bit().constData(), &info) != 0) return std::nullopt;
    // f_fsid is the kernel's identifier of the mounted file system; its low
    // 32 bits play the part of a volume serial.
    const auto fsid = static_cast<std::uint64_t>(info.f_fsid);
    // Both halves count: 0x0000000200000005 folds to 2 ^ 5 = 7. Equal halves cancel to 0, which is
    // reported as no identifier.
    const auto folded = static_cast<std::uint32_t>(fsid ^ (fsid >> 32));
    if (folded == 0) return std::nullopt;
    return folded;
}

QString systemRoot() {
    return QStringLiteral("/");
}

QString userName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return {};
}

QString computerName() {
    char buffer[256] = {};
    // One byte less than the zeroed buffer is offered, so a name cut short still ends in a null.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return QString::fromLocal8Bit(buffer);
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

bool readableByOthers(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

void keepLocalTimeZone() {
    // A TZ that is set but empty also counts as the user's choice and stays.
    if (qEnvironmentVariableIsSet("TZ")) return;
    // The leading colon makes the C library take the rest as a file to read. Child processes
    // started later inherit the variable.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

bool displayAvailable() {
    const bool x = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (chosen.isEmpty()) return x || wayland;
    // A list ("wayland;xcb") is tried in turn: one that can start is enough.
    for (const QString& platform : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Options after a colon are dropped before the name is compared. With only DISPLAY set,
        // "wayland;xcb" fails on its first entry and succeeds on its second.
        const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb")) {
            if (x) return true;
        } else if (name.startsWith(QLatin1String("wayland"))) {
            if (wayland) return true;
        } else {
            return true;  // offscreen, vnc, eglfs …: no display server needed
        }
    }
    return false;
}

#endif

namespace {
QString withSeparator(const QString& folder) {
    // cleanPath() drops a trailing slash except on a root, so "/" must not be given a second one.
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
}  // namespace

ProgramFolders programFolders(const QString& programFolder, const QString& dataName,
                              const QString& package, const QString& userConfigFolder) {
    const QDir program(programFolder);
    ProgramFolders f;
    if (QFileInfo(program.filePath(dataName)).isDir()) {
        f.data = withSeparator(program.path());
        f.settings =
            QFileInfo(program.path()).isWritable() ? f.data : withSeparator(userConfigFolder);
    } else {
        // A program in /opt/app/bin gets /opt/app/share/<package>/, the ".." being resolved in the
        // text of the path.
        f.data = withSeparator(program.filePath(QStringLiteral("../share/") + package));
        f.settings = withSeparator(userConfigFolder);
    }
    if (f.settings != f.data) QDir().mkpath(f.settings);
    return f;
}

}  // namespace os
