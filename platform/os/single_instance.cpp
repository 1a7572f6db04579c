#include "platform/os/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace os {

namespace {

#ifdef _WIN32

// Named objects without a prefix already live in the session's own
// namespace; the user is added for the pipe, which does not.
QString sessionScope() {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    wchar_t user[256];
    DWORD size = 256;
    const QString name = GetUserNameW(user, &size) ? QString::fromWCharArray(user, int(size) - 1)
                                                   : QStringLiteral("user");
    return name + QLatin1Char('-') + QString::number(session);
}

#else

// A folder only this user can enter: owned by the user, mode 0700, not a link.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The login session: the desktop's own id where it has one.
QString loginSession() {
    const QString xdg = qEnvironmentVariable("XDG_SESSION_ID");
    if (!xdg.isEmpty()) return xdg;
    QFile audit(QStringLiteral("/proc/self/sessionid"));
    if (audit.open(QIODevice::ReadOnly)) {
        const QByteArray id = audit.read(32).trimmed();
        if (!id.isEmpty() && id != "4294967295") return QString::fromLatin1(id);
    }
    const QString display =
        qEnvironmentVariable("WAYLAND_DISPLAY", qEnvironmentVariable("DISPLAY"));
    return display.isEmpty() ? QStringLiteral("console") : display;
}

QString sessionScope() {
    return QString::number(::geteuid()) + QLatin1Char('-') + loginSession();
}

#endif

QString scopedName(const QString& name) {
    return name + QLatin1Char('-') + sessionScope();
}

// Short and plain: on Linux the socket's path must fit in about 100 bytes.
QString baseName(const QString& name) {
    const QByteArray digest =
        QCryptographicHash::hash(scopedName(name).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("kalvo-guard-") + QString::fromLatin1(digest.toHex().left(16));
}

QString socketName(const QString& name) {
#ifdef _WIN32
    return baseName(name);
#else
    // A full path in the private folder; a bare name would land in the
    // shared temporary folder, where anybody can take it first.
    const QString folder = SingleInstanceGuard::folder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(baseName(name));
#endif
}

}  // namespace

QString SingleInstanceGuard::folder() {
#ifdef _WIN32
    return {};
#else
    // The session's runtime folder, when the system gives a sound one.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime)) return runtime;
    // Else one of our own below the user's cache folder.
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    QDir().mkpath(cache);
    const QString own = cache + QStringLiteral("/kalvo-runtime");
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) != 0 && errno == EEXIST) {
        struct stat st {};
        // Ours but too open (made by an older release, or by hand): close it.
        if (::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            ::chmod(native.constData(), 0700);
    }
    return isPrivateFolder(own) ? own : QString();
#endif
}

#ifdef _WIN32
struct SingleInstanceGuard::Lock {
    HANDLE semaphore = nullptr;
    ~Lock() {
        if (semaphore) CloseHandle(semaphore);
    }
    bool acquire(const QString& name) {
        const std::wstring wide = (QStringLiteral("Local\\") + name).toStdWString();
        semaphore = CreateSemaphoreW(nullptr, 0, 1, wide.c_str());
        // A guard that cannot be created at all counts as the first copy.
        return !(semaphore && GetLastError() == ERROR_ALREADY_EXISTS);
    }
};
#else
struct SingleInstanceGuard::Lock {
    std::unique_ptr<QLockFile> file;
    bool acquire(const QString& name) {
        const QString folder = SingleInstanceGuard::folder();
        if (folder.isEmpty()) return true;  // nowhere private to lock: behave as the first copy
        file = std::make_unique<QLockFile>(
            QDir(folder).filePath(baseName(name) + QStringLiteral(".lock")));
        file->setStaleLockTime(0);  // held for the whole run: never stale while its owner lives
        if (file->tryLock(0)) return true;
        if (file->error() == QLockFile::LockFailedError) return false;
        return true;  // no lock could be made at all: behave as the first copy
    }
};
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString& name, QObject* parent)
    : QObject(parent), name_(name), lock_(std::make_unique<Lock>()) {
    owner_ = lock_->acquire(name);
    if (owner_) listen();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

void SingleInstanceGuard::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = socketName(name_);
    if (socket.isEmpty()) return;
    QLocalServer::removeServer(socket);  // a socket file left by a crashed copy
    if (!server_->listen(socket)) return;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("activate")) emit activationRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
}

bool SingleInstanceGuard::activateOther(int timeoutMs) const {
    const QString name = socketName(name_);
    if (name.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write("activate\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace os
