#include "platform/os/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace os {

namespace {

// The desktop-session scope of the guard: one per logged-on user.
QString scopedName(const QString& name) {
#ifdef _WIN32
    return name;
#else
    return name + QLatin1Char('-') + QString::number(geteuid());
#endif
}

QString socketName(const QString& name) {
    // Local socket names become file names on Linux: keep them short and plain.
    const QByteArray digest =
        QCryptographicHash::hash(scopedName(name).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("kalvo-guard-") + QString::fromLatin1(digest.toHex().left(16));
}

}  // namespace

#ifdef _WIN32
struct SingleInstanceGuard::Lock {
    HANDLE semaphore = nullptr;
    ~Lock() {
        if (semaphore) CloseHandle(semaphore);
    }
    bool acquire(const QString& name) {
        const std::wstring wide = name.toStdWString();
        semaphore = CreateSemaphoreW(nullptr, 0, 1, wide.c_str());
        // A guard that cannot be created at all counts as the first copy.
        return !(semaphore && GetLastError() == ERROR_ALREADY_EXISTS);
    }
};
#else
struct SingleInstanceGuard::Lock {
    std::unique_ptr<QLockFile> file;
    bool acquire(const QString& name) {
        file = std::make_unique<QLockFile>(
            QDir::temp().filePath(socketName(name) + QStringLiteral(".lock")));
        file->setStaleLockTime(0);  // held for the whole run: never stale while its owner lives
        if (file->tryLock(0)) return true;
        if (file->error() == QLockFile::LockFailedError) return false;
        return true;  // no lock could be made at all: behave as the first copy
    }
};
#endif

SingleInstanceGuard::SingleInstanceGuard(const QString& name, QObject* parent)
    : QObject(parent), name_(name), lock_(std::make_unique<Lock>()) {
    owner_ = lock_->acquire(scopedName(name));
    if (owner_) listen();
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

void SingleInstanceGuard::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString socket = socketName(name_);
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
    QLocalSocket socket;
    socket.connectToServer(socketName(name_));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write("activate\n");
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace os
