#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace os {

// Detects a second copy of the program on the same desktop session and lets
// it ask the first copy to come forward. The first copy owns a named lock for
// its whole life and listens on a local socket of the same name; a later
// copy finds the lock taken, sends "activate" and ends.
//
// The lock and the socket are the user's and the login session's own: on
// Linux they sit in the session's runtime folder (or a folder of mode 0700
// below the user's cache folder), never in the shared temporary folder,
// where another user could take them first; on Windows they are named
// objects of the session.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceGuard(const QString& name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when another copy already holds the guard.
    bool anotherInstanceRunning() const { return !owner_; }

    // Asks the copy that holds the guard to bring its main window forward.
    // Returns false when it could not be reached.
    bool activateOther(int timeoutMs = 2000) const;

    // The private folder holding the lock and the socket (Linux); empty when
    // there is none to be had, and on Windows.
    static QString folder();

signals:
    // Emitted in the first copy when a later copy asks it to come forward.
    void activationRequested();

private:
    void listen();

    QString name_;
    bool owner_ = false;
    struct Lock;
    std::unique_ptr<Lock> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace os
