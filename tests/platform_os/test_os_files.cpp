// The checked writer and the bounded reader every settings file and export
// goes through: a full disk leaves the old file whole, things that are not
// regular files are refused at once, and a huge file is never read in.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "platform/os/safe_file.h"
#include "tests/platform_os/file_size_limit.h"

namespace {

// The helpers write and read through plain QFile, not through os::SafeFile, so a mistake in the
// writer cannot hide itself in the checks. Each test builds its own fixture and so starts with an
// empty temporary folder, which is removed with it.
class SafeFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "settings.kvx") const {
        return folder.filePath(QString::fromLatin1(name));
    }
    // Truncates what is there, so the full-disk loop can put the old content back for each case. A
    // failed ASSERT leaves only this helper, and the calling test runs on.
    void put(const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    // A file that cannot be opened gives a marker instead of an empty array, so a lost file is
    // told apart from an empty one.
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden and system entries are listed too, so a temporary file shows up even under a dot
    // name, and so do pipes and broken links.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir folder;
};

TEST_F(SafeFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    put(path(), "old content");
    // Set by chmod because the mode given at creation is cut by the umask; 0640 also differs from
    // the usual 0600 of a temporary file, so a mode that was not carried over is noticed.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    os::SafeFile file(path());
    ASSERT_TRUE(file.open()) << file.reason().toStdString();
    ASSERT_TRUE(file.write("new "));
    EXPECT_EQ(bytes(path()), QByteArray("old content")) << "untouched until commit";
    ASSERT_TRUE(file.write(QByteArray(200000, 'x')));  // past the buffer
    // The position counts what was handed over, buffered or not: 4 bytes of "new " and 200000
    // more.
    EXPECT_EQ(file.pos(), 200004);
    ASSERT_TRUE(file.commit()) << file.reason().toStdString();
    EXPECT_EQ(bytes(path()), "new " + QByteArray(200000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.kvx")}) << "no temporary left";

    // Dropped without commit: nothing changes.
    {
        // The inner block ends the writer's life before the checks, so they also cover what its
        // destructor leaves behind.
        os::SafeFile dropped(path());
        ASSERT_TRUE(dropped.open());
        dropped.write("never");
    }
    EXPECT_EQ(bytes(path()), "new " + QByteArray(200000, 'x'));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.kvx")});
}

// On a full disk the failing write may be any of them: one past the buffer,
// or only the last flush at commit. Either way the old file stays.
TEST_F(SafeFileTest, FullDiskKeepsTheOldFileAndSaysWhy) {
    struct Case {
        const char* what;
        qsizetype size;  // of the new content
        rlim_t limit;
    };
    // The content goes out in pieces of at most 1000 bytes: 3000 makes three writes, 1000000
    // passes its limit of 100000 after a hundred pieces, and 10 is one short write against a limit
    // of 0.
    const std::vector<Case> cases = {
        {"fails at the final flush", 3000, 1000},
        {"fails while writing", 1000000, 100000},
        {"fails at the first byte", 10, 0},
    };
    const QByteArray old(1500, 'o');
    for (const Case& c : cases) {
        // Must run while no limit is in force: the limit holds for the whole process, and the 1500
        // old bytes are more than the 1000 or 0 that two of the cases allow.
        put(path(), old);
        bool opened = false, written = true, committed = true;
        QString reason, message;
        {
            // Declared before the limit and so destroyed after it: the limit is lifted first, then
            // the writer goes. The results are copied out of the block, so the checks run with
            // normal file sizes again.
            os::SafeFile file(path());
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            opened = file.open();
            // The write stands left of the &&, so it is called again even after one has failed.
            // The reason checked below must therefore survive later writes and the commit.
            for (qsizetype done = 0; done < c.size; done += 1000)
                written = file.write(QByteArray(std::min<qsizetype>(1000, c.size - done), 'n')) &&
                          written;
            committed = file.commit();
            reason = file.reason();
            message = file.errorString();
        }
        EXPECT_TRUE(opened) << c.what;
        EXPECT_FALSE(committed) << c.what;
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG))) << c.what;
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path()))) << message.toStdString();
        EXPECT_EQ(bytes(path()), old) << c.what;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.kvx")}) << c.what;
    }
}

TEST_F(SafeFileTest, FollowsALinkToAFileAndKeepsTheLink) {
    put(path("real.kvx"), "old");
    // The link's target is relative and is resolved against the link's own folder, not the working
    // directory, so the writer has to do the same to reach real.kvx.
    ASSERT_EQ(::symlink("real.kvx", QFile::encodeName(path("link.kvx")).constData()), 0);
    os::SafeFile file(path("link.kvx"));
    ASSERT_TRUE(file.open());
    file.write("new");
    ASSERT_TRUE(file.commit()) << file.reason().toStdString();
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave real.kvx with its old content.
    EXPECT_TRUE(QFileInfo(path("link.kvx")).isSymLink());
    EXPECT_EQ(bytes(path("real.kvx")), QByteArray("new"));
}

// What may stand where a settings file is expected, for writing and reading.
TEST_F(SafeFileTest, RefusesWhatIsNotARegularFile) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        // False for the sparse file: it is a regular file, so it is too big for the reader but no
        // reason to refuse the writer.
        bool writeRefused;
    };
    // The inner lambda keeps just the pointer, which is fine for string literals because they live
    // as long as the program.
    const auto link = [](const char* to) {
        return [to](const QString& at) { ASSERT_EQ(::symlink(to, QFile::encodeName(at)), 0); };
    };
    const std::vector<Case> cases = {
        {"a pipe", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at), 0600), 0); },
         true},
        {"a link to a device", link("/dev/null"), true},
        {"a link to nothing", link("/no/such/file"), true},
        {"a folder", [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); }, true},
        {"a huge sparse file",
         [](const QString& at) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // The cast comes before the shift because 3 << 30, or 3221225472, does not fit an
             // int. Growing the file by resize writes no data.
             ASSERT_TRUE(f.resize(qint64(3) << 30));
         },
         false},
    };
    for (const Case& c : cases) {
        const QString at = path(c.what);
        c.make(at);
        // A plain blocking open of a pipe for reading waits until somebody opens the other end, so
        // the time is checked as well as the result.
        QElapsedTimer clock;
        clock.start();
        const os::FileContent read = os::readFile(at, 64 * 1024);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_FALSE(read.reason.isEmpty()) << c.what;
        EXPECT_LT(clock.elapsed(), 2000) << c.what << ": refused at once";

        os::SafeFile file(at);
        const bool opened = file.open();
        if (c.writeRefused) {
            EXPECT_FALSE(opened) << c.what;
            EXPECT_FALSE(file.reason().isEmpty()) << c.what;
        }
        file.discard();
    }
    // Nothing was replaced by a regular file.
    EXPECT_TRUE(QFileInfo(path("a pipe")).isFile() == false);
    // The link itself must still be there; a commit by rename would have put a file in its place.
    EXPECT_EQ(QFileInfo(path("a link to a device")).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_TRUE(QFileInfo(path("a folder")).isDir());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/no/such/file")));
    EXPECT_EQ(QFileInfo(path("a huge sparse file")).size(), qint64(3) << 30);
}

// The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99. KeepHead turns the
// refusal into a success with the first 10 bytes, and a file that is not there is marked apart
// from one that is refused.
TEST_F(SafeFileTest, ReadsWithinTheLimit) {
    put(path(), QByteArray(100, 'a'));
    EXPECT_EQ(os::readFile(path(), 100).data, QByteArray(100, 'a'));
    const os::FileContent over = os::readFile(path(), 99);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.reason.contains(QStringLiteral("larger"))) << over.reason.toStdString();
    const os::FileContent head = os::readFile(path(), 10, os::Oversize::KeepHead);
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.data, QByteArray(10, 'a'));

    const os::FileContent missing = os::readFile(path("nothing.kvx"), 100);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.missing);
}

}  // namespace
