// Where the programs look for their templates and settings: beside the
// program in a build or a copied folder, in the Unix layout once installed
// (<prefix>/share/<package>, the user's configuration folder), so an
// installed program never writes into <prefix>/bin.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/os/system_info.h"

namespace {

TEST(ProgramFolders, BesideTheProgramOrInTheInstalledLayout) {
    QTemporaryDir root;
    const QString user = root.filePath(QStringLiteral("home/.config/Tavik/Kalvo"));

    // A build: the templates beside the program, settings with them.
    QDir(root.path()).mkpath(QStringLiteral("build/bin/reports"));
    const os::ProgramFolders build =
        os::programFolders(root.filePath(QStringLiteral("build/bin")), QStringLiteral("reports"),
                           QStringLiteral("kalvo-remote"), user);
    EXPECT_EQ(build.data, root.filePath(QStringLiteral("build/bin/")));
    EXPECT_EQ(build.settings, build.data);
    EXPECT_FALSE(QFileInfo::exists(user)) << "nothing is made in the user's folder";

    // Installed: <prefix>/bin without templates beside it.
    QDir(root.path()).mkpath(QStringLiteral("usr/bin"));
    QDir(root.path()).mkpath(QStringLiteral("usr/share/kalvo-remote/reports"));
    const os::ProgramFolders installed =
        os::programFolders(root.filePath(QStringLiteral("usr/bin")), QStringLiteral("reports"),
                           QStringLiteral("kalvo-remote"), user);
    EXPECT_EQ(installed.data, root.filePath(QStringLiteral("usr/share/kalvo-remote/")));
    EXPECT_EQ(installed.settings, user + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(user).isDir()) << "the settings folder is made for the first save";
}

// A copied folder nobody may write (a shared installation) keeps its
// templates and takes the user's folder for the settings.
TEST(ProgramFolders, ReadOnlyProgramFolderKeepsSettingsWithTheUser) {
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("shared"));
    QDir(root.path()).mkpath(QStringLiteral("shared/reports"));
    QFile::setPermissions(program,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    if (QFileInfo(program).isWritable()) {
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "this user may write any folder (root)";
    }
    const QString user = root.filePath(QStringLiteral("config"));
    const os::ProgramFolders f = os::programFolders(program, QStringLiteral("reports"),
                                                    QStringLiteral("kalvo-remote"), user);
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(f.data, program + QLatin1Char('/'));
    EXPECT_EQ(f.settings, user + QLatin1Char('/'));
}

}  // namespace
