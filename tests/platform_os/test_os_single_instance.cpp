// The single-instance guard belongs to the user and the login session: what
// another user leaves in the shared temporary folder does not stop the
// program, and the guard's folder is closed to everybody else.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QTemporaryDir>

#include "platform/os/single_instance.h"

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // Whether the variable was set is kept beside its value, because qgetenv gives an empty array
    // both for an unset and for an empty one. The name is kept as a pointer and must outlive the
    // object.
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// Uses lstat, so a link is judged itself and not by its target. The failure value 0xFFFF has bits
// outside the 07777 mask and so equals no real mode.
unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
}

// The process id keeps test runs going on at the same time from meeting each other's guards.
QString guardName(const char* what) {
    return QStringLiteral("KALVO TEST %1 %2").arg(QLatin1String(what)).arg(::getpid());
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runtime.isValid()); }
    QTemporaryDir runtime;  // made with mode 0700, as a session's runtime folder is
};

TEST_F(SingleInstanceTest, LockAndSocketInTheSessionsPrivateFolder) {
    // Set before the first guard is built, and restored after both are gone, since locals are
    // destroyed in reverse order.
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = guardName("private");
    os::SingleInstanceGuard first(name);
    EXPECT_FALSE(first.anotherInstanceRunning());
    EXPECT_EQ(os::SingleInstanceGuard::folder(), runtime.path());
    EXPECT_EQ(modeOf(runtime.path()), 0700u);
    const QStringList inside =
        QDir(runtime.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(inside.filter(QStringLiteral(".lock")).size(), 1) << inside.join(' ').toStdString();
    EXPECT_EQ(inside.size(), 2) << "lock and socket: " << inside.join(' ').toStdString();

    // Made while the first guard is still alive, so a second guard counts as another instance even
    // within one process.
    os::SingleInstanceGuard second(name);
    EXPECT_TRUE(second.anotherInstanceRunning());
}

// The names an earlier release used in the shared temporary folder, taken by
// somebody else: they no longer matter.
TEST_F(SingleInstanceTest, WhatOthersPlantInTheSharedTemporaryFolderDoesNotBlock) {
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = guardName("planted");
    // The first 16 of the 40 hex digits of a SHA-1 over the name, a dash and the effective user
    // id, behind a fixed prefix.
    const QString old =
        QStringLiteral("kalvo-guard-") +
        QString::fromLatin1(
            QCryptographicHash::hash((name + QStringLiteral("-%1").arg(::geteuid())).toUtf8(),
                                     QCryptographicHash::Sha1)
                .toHex()
                .left(16));
    // Lock and socket are locals of the test, so both are still held when the guard is built
    // below. A timeout of 0 tries once without waiting.
    QLockFile planted(QDir::temp().filePath(old + QStringLiteral(".lock")));
    ASSERT_TRUE(planted.tryLock(0));
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(QDir::temp().filePath(old)));

    os::SingleInstanceGuard guard(name);
    EXPECT_FALSE(guard.anotherInstanceRunning());
}

TEST_F(SingleInstanceTest, ARuntimeFolderOthersCanEnterIsNotUsed) {
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0777), 0);
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = os::SingleInstanceGuard::folder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_NE(folder, runtime.path());
    // The folder taken instead must be closed to others and belong to the effective user. Both
    // checks use lstat, so they look at the entry itself and not at what a link points to.
    EXPECT_EQ(modeOf(folder), 0700u);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
}

TEST_F(SingleInstanceTest, EachLoginSessionHasItsOwnGuard) {
    ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString name = guardName("sessions");
    // Held by pointer so that it outlives the block with session 7 and still keeps its lock when
    // session 8 starts. Name and runtime folder are the same for both, which leaves the session id
    // as the one difference.
    std::unique_ptr<os::SingleInstanceGuard> first;
    {
        ScopedEnv session("XDG_SESSION_ID", "7");
        first = std::make_unique<os::SingleInstanceGuard>(name);
        ASSERT_FALSE(first->anotherInstanceRunning());
    }
    ScopedEnv session("XDG_SESSION_ID", "8");
    os::SingleInstanceGuard other(name);
    EXPECT_FALSE(other.anotherInstanceRunning());
}

}  // namespace
