#include "platform/os/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QMutex>
#include <iterator>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#endif

namespace os {

namespace {

// The program's own folder, also before (or without) an application object.
QString programFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
#ifdef _WIN32
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
#endif
}

// A module stays loaded until the process ends: code of it may still run
// (a thread, a handler) however late its last caller returns.
struct Loaded {
    QLibrary* library = nullptr;  // null when it could not be loaded
    QString error;
};

}  // namespace

QStringList moduleFolders() {
    const QDir program(programFolder());
    return {QDir::cleanPath(program.filePath(QStringLiteral("modules"))),
            QDir::cleanPath(program.filePath(QStringLiteral("../lib/kalvo-remote")))};
}

ModuleEntry moduleEntry(const QString& name, const char* symbol) {
    static QMutex mutex;
    static QHash<QString, Loaded> modules;
    const QMutexLocker lock(&mutex);
    auto found = modules.find(name);
    if (found == modules.end()) {
        Loaded loaded;
        QStringList reasons;
        const QStringList folders = moduleFolders();
        for (const QString& folder : folders) {
            // QLibrary adds the platform's prefix and suffix (lib….so, ….dll).
            auto library = std::make_unique<QLibrary>(QDir(folder).filePath(name));
            if (library->load()) {
                loaded.library = library.release();
                break;
            }
            reasons << library->errorString();
        }
        if (!loaded.library)
            loaded.error =
                QStringLiteral("the program's module %1 could not be loaded from %2 (%3)")
                    .arg(name, folders.join(QStringLiteral(" or ")),
                         reasons.join(QStringLiteral("; ")));
        found = modules.insert(name, loaded);
    }
    ModuleEntry entry;
    if (!found->library) {
        entry.error = found->error;
        return entry;
    }
    entry.address = reinterpret_cast<void*>(found->library->resolve(symbol));
    if (!entry.address)
        entry.error = QStringLiteral(
                          "the program's module %1 (%2) lacks %3: it belongs to "
                          "another release of the program")
                          .arg(name, found->library->fileName(), QString::fromLatin1(symbol));
    return entry;
}

}  // namespace os
