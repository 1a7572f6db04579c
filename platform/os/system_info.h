#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Facts about the machine and the logged-on user. Each function has a Linux
// and a Windows body; callers never test the platform themselves.
namespace os {

// 32-bit identifier of the file system that holds `rootPath` (the volume
// serial of a Windows drive, the file-system id on Linux). Empty when the
// system cannot tell.
std::optional<std::uint32_t> volumeSerial(const QString& rootPath);

// The root the workstation key is taken from: "C:\" on Windows, "/" elsewhere.
QString systemRoot();

// Login name of the process owner; empty when the system cannot tell.
QString userName();

// Network name of this computer; empty when the system cannot tell.
QString computerName();

// True when the process's standard error goes to a terminal (not a file,
// a pipe or a mail from cron).
bool standardErrorIsTerminal();

// True when users other than the file's owner may read it (a secret kept
// in such a file is refused, as libpq refuses such a password file); false
// on Windows, whose folder rights guard the user's files.
bool readableByOthers(const QString& path);

// Where a program finds its data and its settings. A program folder that
// holds the data folder `dataName` (a build, a copied folder, a Windows
// installation) keeps both beside the program, the settings going to the
// user's configuration folder only when the program folder cannot be
// written. Otherwise the program is installed in the Unix way, in
// <prefix>/bin: its data in <prefix>/share/<package>/, its settings in the
// user's configuration folder. The settings folder is made when missing.
// Both paths end with a separator.
struct ProgramFolders {
    QString data;      // holds `dataName`
    QString settings;  // the program's own settings files
};
ProgramFolders programFolders(const QString& programFolder, const QString& dataName,
                              const QString& package, const QString& userConfigFolder);

// Makes the C library read the machine's time zone once instead of at every
// local-time conversion. Without TZ set it looks at /etc/localtime again
// each time (a file-system call per timestamp of a long report, most of the
// cost of reading one); TZ naming that file keeps the same zone, read once.
// A zone set beforehand is kept. Windows has no such cost: nothing to do.
// A change of the machine's zone while the program runs is then seen at its
// next start, as the server session's zone already is.
void keepLocalTimeZone();

// True when the process may show a window: always on Windows; elsewhere when
// a display is named for the platform Qt will use (DISPLAY for X,
// WAYLAND_DISPLAY for Wayland, either when QT_QPA_PLATFORM is unset) or Qt
// is set to one that needs no display server (offscreen, vnc …). Without one
// Qt's start aborts the process, so a program asks first.
bool displayAvailable();

}  // namespace os
