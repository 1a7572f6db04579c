// The checked writer and the bounded reader every settings file and export
// goes through: a full disk leaves the old file whole, things that are not
// regular files are refused at once, a huge file is never read in, and the
// temporaries of killed writers do not stay for ever.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>

#include "platform/os/process.h"
#include "platform/os/safe_file.h"
#include "tests/platform_os/file_size_limit.h"

namespace {

// Drives the file functions through real files in a temporary folder that each fixture test gets
// fresh. os::SafeFile is taken through open and write to commit, or is dropped or discarded
// instead, and the tests compare the target before and after and look for leftover temporaries.
// os::readFile and os::sameTarget are checked on files of the same kind. The last two tests change
// state of the whole process, the size limit with its signal and the standard error descriptor, so
// they work in a child process or put it back themselves.
class SafeFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "settings.kvx") const {
        return folder.filePath(QString::fromLatin1(name));
    }
    // A failed ASSERT here ends only this helper; the calling test records the failure and goes
    // on.
    void put(const QString& file, const QByteArray& content) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    // The marker text keeps a file that cannot be opened apart from an empty one.
    static QByteArray bytes(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden is needed because the writer's temporaries start with a dot; System adds pipes and
    // broken links. Without them a leftover could go unseen.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QTemporaryDir folder;
};

TEST_F(SafeFileTest, ReplacesTheFileWholeAndKeepsItsMode) {
    put(path(), "old content");
    // A mode set by hand, so that the check after commit shows it was carried over to the new
    // content and not taken from the umask.
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    os::SafeFile file(path());
    ASSERT_TRUE(file.open()) << file.reason().toStdString();
    ASSERT_TRUE(file.write("new "));
    EXPECT_EQ(bytes(path()), QByteArray("old content")) << "untouched until commit";
    ASSERT_TRUE(file.write(QByteArray(200000, 'x')));  // past the buffer
    // The position counts both writes: 4 bytes of "new " and 200000 more.
    EXPECT_EQ(file.pos(), 200004);
    ASSERT_TRUE(file.commit()) << file.reason().toStdString();
    EXPECT_EQ(bytes(path()), "new " + QByteArray(200000, 'x'));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.kvx")}) << "no temporary left";

    // Dropped without commit: nothing changes.
    {
        // Leaving the block destroys the writer with its text uncommitted, and its destructor has
        // to take the temporary away.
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
    // The size and the limit together choose the failing step. With 3000 bytes against 1000 the
    // writer's buffer still holds everything until commit; 1000000 against 100000 overflows the
    // buffer on the way. Limit 0 still lets open() create an empty temporary, since only growth is
    // limited.
    const std::vector<Case> cases = {
        {"fails at the final flush", 3000, 1000},
        {"fails while writing", 1000000, 100000},
        {"fails at the first byte", 10, 0},
    };
    const QByteArray old(1500, 'o');
    for (const Case& c : cases) {
        put(path(), old);
        // The results are carried out of the block and checked after it, when the limit is lifted
        // and the writer is gone, so entries() shows what its destructor left behind.
        bool opened = false, written = true, committed = true;
        QString reason, message;
        {
            os::SafeFile file(path());
            // Declared after the writer, so it is destroyed first and the old limit is back when
            // the writer cleans up.
            FileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.active());
            opened = file.open();
            // Chunks of 1000 bytes, the last one cut to what remains: 3000 bytes make three
            // writes, 10 bytes make one. The loop does not stop at a failure, so the writer must
            // still hold the first reason when commit is called.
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
    // The link text is relative, so it is resolved from the link's own folder, not from the
    // current one. A writer that renamed its temporary over the link itself would leave a regular
    // file here and the old text in real.kvx.
    ASSERT_EQ(::symlink("real.kvx", QFile::encodeName(path("link.kvx")).constData()), 0);
    os::SafeFile file(path("link.kvx"));
    ASSERT_TRUE(file.open());
    file.write("new");
    ASSERT_TRUE(file.commit()) << file.reason().toStdString();
    EXPECT_TRUE(QFileInfo(path("link.kvx")).isSymLink());
    EXPECT_EQ(bytes(path("real.kvx")), QByteArray("new"));
}

// What may stand where a settings file is expected, for writing and reading.
TEST_F(SafeFileTest, RefusesWhatIsNotARegularFile) {
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
        // False for the huge file: it is a regular file, so only reading it is refused, for its
        // size.
        bool writeRefused;
    };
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
             // Sets the length to 3 GiB (3 * 2^30 bytes) without writing data. The cast matters,
             // as the value does not fit in a 32-bit int.
             ASSERT_TRUE(f.resize(qint64(3) << 30));
         },
         false},
    };
    for (const Case& c : cases) {
        const QString at = path(c.what);
        c.make(at);
        QElapsedTimer clock;
        clock.start();
        // Opening a pipe for reading normally blocks until a writer comes, and reading 3 GiB takes
        // long; the clock around this call catches both.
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
        // Called whether or not open() succeeded. For the huge file it gives up the replacement,
        // so the size checked after the loop is still 3 GiB.
        file.discard();
    }
    // Nothing was replaced by a regular file.
    EXPECT_TRUE(QFileInfo(path("a pipe")).isFile() == false);
    EXPECT_EQ(QFileInfo(path("a link to a device")).symLinkTarget(), QStringLiteral("/dev/null"));
    EXPECT_TRUE(QFileInfo(path("a folder")).isDir());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/no/such/file")));
    EXPECT_EQ(QFileInfo(path("a huge sparse file")).size(), qint64(3) << 30);
}

TEST_F(SafeFileTest, ReadsWithinTheLimit) {
    put(path(), QByteArray(100, 'a'));
    // The limit is inclusive: 100 bytes pass with a limit of 100 and are refused with 99. KeepHead
    // turns the refusal into success with the first 10 bytes.
    EXPECT_EQ(os::readFile(path(), 100).data, QByteArray(100, 'a'));
    const os::FileContent over = os::readFile(path(), 99);
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.reason.contains(QStringLiteral("larger"))) << over.reason.toStdString();
    const os::FileContent head = os::readFile(path(), 10, os::Oversize::KeepHead);
    EXPECT_TRUE(head.ok);
    EXPECT_EQ(head.data, QByteArray(10, 'a'));

    const os::FileContent missing = os::readFile(path("nothing.kvx"), 100);
    EXPECT_FALSE(missing.ok);
    // A separate flag tells a file that is not there from one that could not be read.
    EXPECT_TRUE(missing.missing);
}

// Two spellings of one file are one target; links lead to the file they name.
TEST_F(SafeFileTest, SameTargetSeesThroughSpellingsAndLinks) {
    put(path("x.pdf"), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    ASSERT_EQ(::symlink("x.pdf", QFile::encodeName(path("link.pdf")).constData()), 0);
    ASSERT_EQ(::symlink("new.pdf", QFile::encodeName(path("dangling.pdf")).constData()), 0);
    const QString before = QDir::currentPath();
    // The names in the table are relative, so they are resolved in the test folder; the old
    // current folder is put back at the end.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // "sub/../x.pdf" needs the real folder sub made above. The dangling link counts as new.pdf
    // although that file does not exist, and the "X.pdf" row expects a file system that tells
    // upper from lower case.
    const Case cases[] = {
        {"x.pdf", "./x.pdf", true},        {"x.pdf", "sub/../x.pdf", true},
        {"link.pdf", "x.pdf", true},       {"new.csv", "./new.csv", true},  // neither exists yet
        {"dangling.pdf", "new.pdf", true}, {"x.pdf", "y.pdf", false},
        {"x.pdf", "X.pdf", false},         {"sub/x.pdf", "x.pdf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::sameTarget(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.same)
            << c.a << " / " << c.b;
    EXPECT_TRUE(os::sameTarget(QStringLiteral("x.pdf"), path("x.pdf")));
    QDir::setCurrent(before);
}

// A writer killed in the middle (kill -9) leaves its temporary beside the
// target. The next write of the same target removes it, and nothing else:
// not the temporaries of running writers or of other targets, not names of
// another form, links, folders or another user's files.
TEST_F(SafeFileTest, TheNextWriterRemovesTheTemporariesOfKilledWriters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it writes in this folder.
    const char* const folderVariable = "KALVO_TEST_KILLED_WRITER_FOLDER";
    // The child gets a fixture folder of its own, so the parent's folder is handed down in the
    // environment. It is set only when absent: the child finds it set and keeps the parent's
    // value.
    if (!qEnvironmentVariableIsSet(folderVariable))
        qputenv(folderVariable, QFile::encodeName(folder.path()));
    const QString target =
        QDir(QFile::decodeName(qgetenv(folderVariable))).filePath(QStringLiteral("report.pdf"));
    // SIGKILL cannot be caught, so the child's writer is never destroyed and its temporary stays.
    // Exit code 2 would mean that open() failed, and does not match the expected signal.
    EXPECT_EXIT(
        {
            os::SafeFile file(target);
            if (!file.open()) std::_Exit(2);
            file.write(QByteArray(200000, 'x'));  // past the buffer: on the disk
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(folderVariable);

    const QString prefix = QStringLiteral(".report.pdf.tmp-");
    const QStringList left = entries().filter(prefix);
    ASSERT_EQ(left.size(), 1) << entries().join(u' ').toStdString();
    EXPECT_EQ(QFileInfo(path(left[0].toLatin1().constData())).size(), 200000);
    // After the prefix come the writer's process id, its start stamp and a tail, joined by dashes.
    // Exactly three parts means the stamp itself must contain no dash.
    const QStringList parts = left[0].mid(prefix.size()).split(u'-');
    ASSERT_EQ(parts.size(), 3) << left[0].toStdString();
    const os::ProcessStamp killed{parts[0].toLongLong(), parts[1]};
    EXPECT_EQ(os::processState(killed), os::ProcessState::Gone);
    const os::ProcessStamp self = os::currentProcess();
    EXPECT_EQ(os::processState(self), os::ProcessState::Running);
    ASSERT_NE(self.start.indexOf(u'_'), -1) << self.start.toStdString();

    // Builds a temporary's name as the writer does: first part, process id, start stamp, tail. Id
    // 4242 with tail "a1" gives ".report.pdf.tmp-4242-<start>-a1".
    const auto name = [](const QString& first, const os::ProcessStamp& writer, const char* tail) {
        return first + QString::number(writer.pid) + u'-' + writer.start + u'-' +
               QLatin1String(tail);
    };
    // This process's id with another start (the id given to a later
    // process), and with another boot.
    os::ProcessStamp reused = self, otherBoot = self;
    // Keeps the text before the first underscore and changes what follows: "abcd_77" would become
    // "abcd_1".
    reused.start = self.start.section(u'_', 0, 0) + QStringLiteral("_1");
    // Replaces the first eight characters, with ones if they are already zeros, so the stamp
    // surely differs from this process's own.
    otherBoot.start =
        (self.start.startsWith(QLatin1String("00000000")) ? QStringLiteral("11111111")
                                                          : QStringLiteral("00000000")) +
        self.start.mid(8);
    const QString running = name(prefix, self, "a1");
    const QString unstamped = prefix + QStringLiteral("1kz9q3");
    const QString otherTarget = name(QStringLiteral(".other.pdf.tmp-"), killed, "b2");
    const QString link = name(prefix, killed, "c3");
    const QString subfolder = name(prefix, killed, "d4");
    const QString foreign = name(prefix, killed, "e5");
    // The "f6" and "g7" files are missing from the kept list below: their process id is running,
    // but the stamp shows that their writer is not, so they must be removed.
    for (const QString& file : {running, unstamped, otherTarget, name(prefix, reused, "f6"),
                                name(prefix, otherBoot, "g7"), foreign})
        put(path(file.toLatin1().constData()), "left");
    put(path("outside.txt"), "linked");
    ASSERT_EQ(::symlink("outside.txt", QFile::encodeName(path(link.toLatin1().constData()))), 0);
    ASSERT_TRUE(QDir(folder.path()).mkdir(subfolder));
    // Giving a file to another user takes root. Otherwise the file is removed and left out of the
    // expected list, since it would be this user's own.
    const bool otherUser =
        ::geteuid() == 0 &&
        ::chown(QFile::encodeName(path(foreign.toLatin1().constData())), 65534, 65534) == 0;
    if (!otherUser) QFile::remove(path(foreign.toLatin1().constData()));

    os::SafeFile next(path("report.pdf"));
    ASSERT_TRUE(next.open()) << next.reason().toStdString();
    next.write("new");
    ASSERT_TRUE(next.commit()) << next.reason().toStdString();

    QStringList kept = {QStringLiteral("report.pdf"),
                        QStringLiteral("outside.txt"),
                        running,
                        unstamped,
                        otherTarget,
                        link,
                        subfolder};
    if (otherUser) kept << foreign;
    kept.sort();
    QStringList now = entries();
    now.sort();
    // Both lists are sorted and joined, so a mismatch prints all names. The killed writer's
    // temporary must be gone too.
    EXPECT_EQ(now.join(u' ').toStdString(), kept.join(u' ').toStdString());
    EXPECT_EQ(bytes(path("outside.txt")), QByteArray("linked"));
}

// Past the file-size limit a write fails and says why, instead of the
// signal ending the process with nothing said.
TEST(OversizeWrites, FailWithTheirReasonInsteadOfEndingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString target = QDir::temp().filePath(
        QStringLiteral("kalvo-oversize-%1.kvx").arg(QCoreApplication::applicationPid()));
    const auto writePastTheLimit = [&](bool reported) {
        ::signal(SIGXFSZ, SIG_DFL);
        // Only the soft limit is lowered, to 4096 bytes; the 100000 bytes written below go well
        // past it.
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        if (reported) os::reportOversizeWrites();
        os::SafeFile file(target);
        if (!file.open()) std::_Exit(2);
        file.write(QByteArray(100000, 'x'));
        const bool written = file.commit();
        // Exit code 0 means commit failed with the expected reason, 3 any other result, 2 that
        // open() failed. _Exit skips destructors and exit handlers.
        std::_Exit(!written && file.reason() == QLatin1String("File too large") ? 0 : 3);
    };
    EXPECT_EXIT(writePastTheLimit(true), ::testing::ExitedWithCode(0), "");
    // The counter-check: without os::reportOversizeWrites() the same write ends the child by the
    // signal, which shows that the call makes the difference.
    EXPECT_EXIT(writePastTheLimit(false), ::testing::KilledBySignal(SIGXFSZ), "");
    QFile::remove(target);
}

// A library's own lines on standard error are kept off it while the
// program's own still get through, in their order.
TEST(QuietStandardError, KeepsOtherLinesOffAndTheProgramsOn) {
    QTemporaryDir dir;
    const QString captured = dir.filePath(QStringLiteral("stderr.txt"));
    const int into = ::open(QFile::encodeName(captured).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(into, 0);
    // Text still buffered has to go out before the descriptor changes, or it would land in the
    // captured file.
    std::fflush(stderr);
    // Keeps the real standard error, which is put back before the captured file is read.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(into, STDERR_FILENO);
    ::close(into);
    std::fputs("before\n", stderr);
    {
        os::QuietStandardError quiet;
        std::fputs("[ERROR] from a library\n", stderr);
        {
            os::QuietStandardError nested;
            std::fputs("[ERROR] nested\n", stderr);
        }
        // Still kept off: the end of the nested object must not switch output back on while the
        // outer one lives.
        std::fputs("[ERROR] after the nested one\n", stderr);
        os::writeStandardError("the program's line\n");
    }
    std::fputs("after\n", stderr);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QFile f(captured);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("before\nthe program's line\nafter\n"));
}

}  // namespace
