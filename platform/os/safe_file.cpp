/*
 * Writes files by replacement and reads them under a size limit. A SafeFile collects its data in a
 * temporary file beside the target, and commit forces that to the disk before moving it over the
 * target, so a failed write leaves the old content in place. The order is open or
 * openForOtherWriter, then the writing, then commit; destruction without a commit removes the
 * temporary. The first failure is kept in reason_ for errorString. Temporary names carry the
 * writer's process stamp, by which a later writer of the same target finds and clears abandoned
 * ones.
 */
#include "platform/os/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>

#include "platform/os/process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace os {

namespace {

// Output is handed to the system in pieces of this size.
constexpr qsizetype BufferSize = 64 * 1024;

QString notRegular() {
    return QStringLiteral("It is not a regular file");
}

QString tooLarge(qint64 limit) {
    // The division rounds down: 524288 reads as 512 KiB, 1572864 as 1 MiB.
    return limit >= 1024 * 1024
               ? QStringLiteral("It is larger than %1 MiB").arg(limit / (1024 * 1024))
               : QStringLiteral("It is larger than %1 KiB").arg(limit / 1024);
}

// What every temporary name of a target begins with.
QString temporaryPrefix(const QFileInfo& target) {
    // Shared by the naming and the cleanup, which must agree: "report.txt" gives
    // ".report.txt.tmp-".
    return QStringLiteral(".") + target.fileName() + QStringLiteral(".tmp-");
}

// A name beside the target that no other writer picks, naming its writer:
// ".NAME.tmp-<pid>-<start>-<random>", so that a temporary left behind by a
// writer that was killed can be told from one still being written.
QString temporaryName(const QFileInfo& target) {
    // An empty start is written as "0", because removeLeftovers recognises only names in which all
    // three parts are present.
    const ProcessStamp writer = currentProcess();
    return target.absolutePath() + QLatin1Char('/') + temporaryPrefix(target) +
           QString::number(writer.pid) + QLatin1Char('-') +
           (writer.start.isEmpty() ? QStringLiteral("0") : writer.start) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 36);
}

// Removes `path` if it is a plain file (no link, no folder) of this user.
bool removeOwnPlainFile(const QString& path);

// The temporaries of this target whose writers provably no longer run
// (killed, or the machine stopped while they wrote): plain files of this
// user named by this writer's scheme. Anything else is left alone: the
// temporaries of running writers, names of another form, links, folders.
void removeLeftovers(const QFileInfo& target) {
    // Matches what follows the prefix: "4211-3f2a91c4_rs-k9" gives the id 4211 and the start
    // "3f2a91c4_rs". A start holds no '-', so the parts cannot run together, and 18 digits always
    // fit a qint64.
    static const QRegularExpression stamped(
        QStringLiteral("^([0-9]{1,18})-([0-9A-Za-z_]+)-[0-9a-z]+$"));
    const QString prefix = temporaryPrefix(target);
    const QDir folder(target.absolutePath());
    const QStringList names =
        folder.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        // Compared as plain text instead of being given to entryList as a pattern, since a
        // target's name may hold characters such as '[' that a pattern reads differently.
        if (!name.startsWith(prefix)) continue;
        const QRegularExpressionMatch m = stamped.match(QStringView(name).mid(prefix.size()));
        if (!m.hasMatch()) continue;
        const ProcessStamp writer{m.captured(1).toLongLong(), m.captured(2)};
        // A leftover that cannot be removed is passed over; the cleanup does not fail the write.
        if (processState(writer) == ProcessState::Gone) removeOwnPlainFile(folder.filePath(name));
    }
}

// The file a write to `path` replaces: links followed, "." and ".." gone.
QString resolvedTarget(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) return file.canonicalFilePath();
    // A link to nothing names the file it would make.
    const QFileInfo named(file.isSymLink() ? file.symLinkTarget() : file.absoluteFilePath());
    // The folder is resolved even if the file does not exist yet, so that two spellings of a new
    // file compare equal: with /a/link leading to /b, "/a/link/x" gives "/b/x". If the folder is
    // missing too, the absolute path has to do.
    const QString folder = QFileInfo(named.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? named.absolutePath() : folder) + QLatin1Char('/') + named.fileName();
}

}  // namespace

// Only notes the path; the disk is first touched by open or openForOtherWriter.
SafeFile::SafeFile(QString path) : path_(std::move(path)) {}

SafeFile::~SafeFile() {
    // Leaving early on an error therefore needs no cleanup by the caller, and the target keeps its
    // old content.
    if (!committed_) discard();
}

bool SafeFile::open() {
    return create(true);
}

bool SafeFile::openForOtherWriter() {
    // From here on write refuses, since the content comes from someone else who opens the
    // temporary by its name. commit opens it again to finish the job.
    otherWriter_ = true;
    return create(false);
}

void SafeFile::fail(const QString& reason) {
    // The first reason wins, as later ones are often only its consequences. An empty text is
    // replaced, so that reason_ is never empty after a failure.
    if (reason_.isEmpty()) reason_ = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

QString SafeFile::errorString() const {
    return QStringLiteral("Unable to write to %1: %2")
        .arg(QDir::toNativeSeparators(path_), reason_);
}

bool SafeFile::write(const char* data, qint64 size) {
    if (failed()) return false;
    // tempPath_ is empty before opening and again after discard, so both cases are refused here.
    if (tempPath_.isEmpty() || committed_ || otherWriter_) {
        fail(QStringLiteral("The file is not open for writing"));
        return false;
    }
    buffer_.append(data, size);
    written_ += size;
    // True means accepted, not yet stored: with 60 KiB waiting, 10 KiB more makes 70 KiB and sends
    // all of it, while smaller amounts wait for a later write or commit. written_ counts the
    // waiting bytes too.
    return buffer_.size() < BufferSize || flushBuffer();
}

#ifdef _WIN32

namespace {

std::wstring wide(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

QString lastReason() {
    // Reads the thread's last error, so it has to run before another system call, CloseHandle for
    // one, can replace it.
    return qt_error_string(int(GetLastError()));
}

bool isDiskFile(HANDLE handle) {
    // Consoles, pipes and serial ports can be opened by name as well; the type of the open handle
    // tells them apart.
    return GetFileType(handle) == FILE_TYPE_DISK;
}

}  // namespace

namespace {

bool removeOwnPlainFile(const QString& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes &
         (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    return DeleteFileW(wide(path).c_str()) != 0;
}

}  // namespace

bool sameTarget(const QString& a, const QString& b) {
    // The system's file names do not tell case apart.
    return resolvedTarget(a).compare(resolvedTarget(b), Qt::CaseInsensitive) == 0;
}

void SafeFile::closeHandle() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
    // Cleared so that a second call, such as discard after a close, does nothing.
    handle_ = nullptr;
}

bool SafeFile::create(bool keepOpen) {
    // Calling again makes no second temporary; it only reports whether the writer has failed so
    // far.
    if (!tempPath_.isEmpty() || committed_) return !failed();
    target_ = path_;
    const DWORD attributes = GetFileAttributesW(wide(path_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            fail(notRegular());
            return false;
        }
        // Asks for no read or write access, only for a handle whose type can be checked. Sharing
        // everything keeps the probe out of the way of others using the file.
        const HANDLE probe = CreateFileW(wide(path_).c_str(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            fail(lastReason());
            return false;
        }
        const bool disk = isDiskFile(probe);
        CloseHandle(probe);
        if (!disk) {
            fail(notRegular());
            return false;
        }
        replacing_ = true;
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // The temporary then lies beside the file the link names, and the link itself survives
            // the replacement.
            target_ = QFileInfo(path_).canonicalFilePath();
            if (target_.isEmpty()) {
                fail(notRegular());
                return false;
            }
        }
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        // "Not found" does not come here, as it is the normal case of a new file. A missing folder
        // passes as well and is reported when the temporary cannot be created.
        fail(qt_error_string(int(error)));
        return false;
    }

    const QFileInfo target(target_);
    removeLeftovers(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = temporaryName(target);
        // CREATE_NEW fails if the name is taken, and the loop then draws another random one; other
        // errors end it at once. Share mode 0 keeps every other open out while the handle lives.
        const HANDLE handle = CreateFileW(wide(tempPath_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = handle;
            break;
        }
        const DWORD error = GetLastError();
        tempPath_.clear();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            fail(qt_error_string(int(error)));
            return false;
        }
    }
    if (tempPath_.isEmpty()) {
        fail(QStringLiteral("No temporary file could be made beside it"));
        return false;
    }
    // Another writer could not open the file while this unshared handle is held.
    if (!keepOpen) closeHandle();
    return true;
}

bool SafeFile::flushBuffer() {
    const char* data = buffer_.constData();
    qint64 left = buffer_.size();
    while (left > 0) {
        // WriteFile takes a 32-bit count, so a buffer of 2.5 GiB goes in three pieces at least.
        const DWORD chunk = DWORD(std::min<qint64>(left, 1 << 30));
        DWORD done = 0;
        if (!WriteFile(static_cast<HANDLE>(handle_), data, chunk, &done, nullptr)) {
            fail(lastReason());
            return false;
        }
        // Success without progress would repeat for ever, so it is reported as a full disk.
        if (done == 0) {
            fail(qt_error_string(ERROR_DISK_FULL));
            return false;
        }
        data += done;
        left -= done;
    }
    buffer_.clear();
    return true;
}

bool SafeFile::commit() {
    if (committed_) return true;
    if (tempPath_.isEmpty()) {
        fail(QStringLiteral("The file was not opened"));
        return false;
    }
    if (failed()) {
        discard();
        return false;
    }
    // The handle is missing after openForOtherWriter. Opening without sharing also fails while the
    // other writer still has the file open, so that writer must close it before commit.
    if (!handle_) {
        const HANDLE handle = CreateFileW(wide(tempPath_).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            fail(lastReason());
            discard();
            return false;
        }
        handle_ = handle;
    }
    if (!flushBuffer() || !FlushFileBuffers(static_cast<HANDLE>(handle_))) {
        // Takes effect only if FlushFileBuffers failed: a failure in flushBuffer has already set
        // its reason, and fail keeps the first.
        fail(lastReason());
        discard();
        return false;
    }
    // The unshared handle would block the move, so it is closed first. handle_ is cleared before
    // the result is looked at, so that discard does not close it a second time.
    const BOOL closed = CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    if (!closed) {
        fail(lastReason());
        discard();
        return false;
    }
    // ReplaceFile keeps the old file's attributes and security; a plain move
    // stands in where it cannot (another volume behind a link, for one).
    bool moved = replacing_ && ReplaceFileW(wide(target_).c_str(), wide(tempPath_).c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    // For a new file replacing_ is false, and this move is the first attempt.
    if (!moved)
        moved = MoveFileExW(wide(tempPath_).c_str(), wide(target_).c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        fail(lastReason());
        discard();
        return false;
    }
    // The temporary has become the target; its old name must no longer be used for a deletion.
    tempPath_.clear();
    committed_ = true;
    return true;
}

void SafeFile::discard() {
    // Closed before the deletion, which the open unshared handle would prevent. reason_ is kept,
    // so errorString still explains the failure afterwards.
    closeHandle();
    if (!tempPath_.isEmpty()) DeleteFileW(wide(tempPath_).c_str());
    tempPath_.clear();
    buffer_.clear();
}

FileContent readFile(const QString& path, qint64 limit, Oversize oversize) {
    FileContent out;
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A missing folder counts as a missing file.
        out.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        out.reason = qt_error_string(int(error));
        return out;
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        out.reason = notRegular();
        return out;
    }
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        out.reason = lastReason();
        return out;
    }
    LARGE_INTEGER size{};
    if (!isDiskFile(handle) || !GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        out.reason = notRegular();
        return out;
    }
    // Refuses by the reported size before anything is read; with the other choice the first
    // `limit` bytes are wanted, so reading goes on.
    if (size.QuadPart > limit && oversize == Oversize::Refuse) {
        CloseHandle(handle);
        out.reason = tooLarge(limit);
        return out;
    }
    QByteArray data;
    char chunk[BufferSize];
    // Runs until the end or just past the limit, which tells a file of exactly `limit` bytes from
    // a larger one. With a limit of 100000 and full chunks, 65536 is not enough, 131072 ends the
    // loop, and the excess is refused or cut off.
    while (data.size() <= limit) {
        DWORD got = 0;
        if (!ReadFile(handle, chunk, DWORD(sizeof chunk), &got, nullptr)) {
            out.reason = lastReason();
            CloseHandle(handle);
            return out;
        }
        if (got == 0) break;
        data.append(chunk, got);
    }
    CloseHandle(handle);
    if (data.size() > limit) {
        // Reached with Refuse when the file grew after its size was taken.
        if (oversize == Oversize::Refuse) {
            out.reason = tooLarge(limit);
            return out;
        }
        data.truncate(limit);
    }
    out.ok = true;
    out.data = std::move(data);
    return out;
}

#else

namespace {

QString reasonOf(int error) {
    return qt_error_string(error);
}

bool removeOwnPlainFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the link itself, so a link is refused and not followed. The owner check
    // leaves files of other users in a shared folder alone.
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return ::unlink(native.constData()) == 0;
}

}  // namespace

bool sameTarget(const QString& a, const QString& b) {
    return resolvedTarget(a) == resolvedTarget(b);
}

void SafeFile::closeHandle() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool SafeFile::create(bool keepOpen) {
    if (!tempPath_.isEmpty() || committed_) return !failed();
    const QByteArray native = QFile::encodeName(path_);
    target_ = path_;
    struct stat st {};
    // stat follows links: type, mode and owner are those of the file that gets replaced. The lstat
    // below then asks whether the path itself is a link.
    if (::stat(native.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            fail(notRegular());
            return false;
        }
        replacing_ = true;
        // Only the permission bits are carried over: 0100640 gives 0640, while set-user-id and
        // similar bits are dropped.
        modeOfTarget_ = st.st_mode & 0777;
        ownerOfTarget_ = st.st_uid;
        groupOfTarget_ = st.st_gid;
        struct stat link {};
        if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // The link stays; the file it names gets the new content.
            target_ = QFileInfo(path_).canonicalFilePath();
            if (target_.isEmpty()) {
                fail(notRegular());
                return false;
            }
        }
    } else if (errno != ENOENT) {
        fail(reasonOf(errno));
        return false;
    } else if (struct stat link{}; ::lstat(native.constData(), &link) == 0) {
        // A link to nothing: whatever it was meant to name is unknown.
        fail(QStringLiteral("It is a link to a file that does not exist"));
        return false;
    }

    const QFileInfo target(target_);
    removeLeftovers(target);
    // O_EXCL makes the open fail with EEXIST if the name is taken, even by a link; only then is
    // another name tried.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        tempPath_ = temporaryName(target);
        // Private while it is written; a new file gets the usual mode (the
        // process's umask applies), a replaced one the old file's at commit.
        fd_ = ::open(QFile::encodeName(tempPath_).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                     replacing_ ? 0600 : 0666);
        if (fd_ < 0) {
            // Saved at once, because later calls may change errno.
            const int error = errno;
            tempPath_.clear();
            if (error != EEXIST) {
                fail(reasonOf(error));
                return false;
            }
        }
    }
    if (fd_ < 0) {
        fail(QStringLiteral("No temporary file could be made beside it"));
        return false;
    }
    if (!keepOpen) closeHandle();
    return true;
}

bool SafeFile::flushBuffer() {
    const char* data = buffer_.constData();
    qint64 left = buffer_.size();
    while (left > 0) {
        const ssize_t done = ::write(fd_, data, size_t(left));
        if (done < 0) {
            // Interrupted before anything was written; the same bytes are sent again.
            if (errno == EINTR) continue;
            fail(reasonOf(errno));
            return false;
        }
        if (done == 0) {
            fail(reasonOf(ENOSPC));
            return false;
        }
        data += done;
        left -= done;
    }
    buffer_.clear();
    return true;
}

bool SafeFile::commit() {
    if (committed_) return true;
    if (tempPath_.isEmpty()) {
        fail(QStringLiteral("The file was not opened"));
        return false;
    }
    // Takes the error as an argument so that errno is read before discard, whose close and unlink
    // may overwrite it.
    const auto failWith = [this](int error) {
        fail(reasonOf(error));
        discard();
        return false;
    };
    if (failed()) {
        discard();
        return false;
    }
    // After openForOtherWriter the file is opened again by name, refusing a link in its place. The
    // fsync below also covers what the other writer wrote through its own descriptor.
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(tempPath_).constData(),
                     O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
        if (fd_ < 0) return failWith(errno);
    }
    if (!flushBuffer()) {
        discard();
        return false;
    }
    // Comes before the rename: otherwise a crash could leave the target's name on content that
    // never reached the disk.
    if (::fsync(fd_) != 0) return failWith(errno);
    if (replacing_) {
        // Best effort: a user may not hand a file to another owner.
        if (::geteuid() == 0 && ::fchown(fd_, uid_t(ownerOfTarget_), gid_t(groupOfTarget_)) != 0) {
        }
        // Replaces the private 0600 while the file still has its temporary name, so the target
        // does not appear with the wrong permissions.
        if (::fchmod(fd_, mode_t(modeOfTarget_)) != 0) return failWith(errno);
    }
    // Some file systems report a failed write only here. fd_ is reset either way, as the
    // descriptor must not be closed twice.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) return failWith(errno);
    // Both names are in the same folder, so the switch is atomic: a reader opening the target gets
    // the old file or the new one, whole.
    if (::rename(QFile::encodeName(tempPath_).constData(),
                 QFile::encodeName(target_).constData()) != 0)
        return failWith(errno);
    tempPath_.clear();
    committed_ = true;
    // The new name itself reaches the disk with its folder.
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Errors are ignored from here on, since the new content is already in place.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SafeFile::discard() {
    closeHandle();
    // After a successful rename tempPath_ is empty and nothing is deleted.
    if (!tempPath_.isEmpty()) ::unlink(QFile::encodeName(tempPath_).constData());
    tempPath_.clear();
    buffer_.clear();
}

FileContent readFile(const QString& path, qint64 limit, Oversize oversize) {
    FileContent out;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        out.missing = errno == ENOENT;
        out.reason = reasonOf(errno);
        return out;
    }
    // Checked before opening: opening a device can have effects of its own.
    if (!S_ISREG(st.st_mode)) {
        out.reason = notRegular();
        return out;
    }
    if (st.st_size > limit && oversize == Oversize::Refuse) {
        out.reason = tooLarge(limit);
        return out;
    }
    // Non-blocking, so that a pipe put there since the check cannot stall
    // the open; fstat then tells what was really opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.reason = reasonOf(errno);
        return out;
    }
    // Asks the open descriptor, not the path, so the answer holds for the file that is read below.
    // It also refreshes the size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.reason = notRegular();
        return out;
    }
    QByteArray data;
    // Bounded by the limit: a 10 GiB file read with a limit of 1 MiB reserves 1 MiB and one byte.
    data.reserve(qsizetype(std::min<qint64>(st.st_size, limit) + 1));
    char chunk[BufferSize];
    // Reads to the real end instead of relying on st_size, which is 0 for many files under /proc
    // and out of date for a growing one. It stops once the limit is passed.
    while (data.size() <= limit) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            out.reason = reasonOf(errno);
            ::close(fd);
            return out;
        }
        if (got == 0) break;
        data.append(chunk, got);
    }
    ::close(fd);
    if (data.size() > limit) {
        // The size check before the open cannot settle this, as more bytes may have come than were
        // reported then.
        if (oversize == Oversize::Refuse) {
            out.reason = tooLarge(limit);
            return out;
        }
        data.truncate(qsizetype(limit));
    }
    out.ok = true;
    out.data = std::move(data);
    return out;
}

#endif

}  // namespace os
