#pragma once

#include <QByteArray>
#include <QString>

// Settings files and exports are replaced whole or not at all, and read only
// when they are plain files of a sane size. Both halves have a Linux and a
// Windows body.
namespace os {

// Writes a new version of a file beside it and puts it in the old one's
// place only when every byte reached the disk. Until commit() succeeds the
// old file stays as it was; on any failure the temporary file is removed and
// reason() tells why (the system's own words: "No space left on device").
//
// The temporary's name carries the writer's process stamp. A writer that
// never got to remove its temporary (killed, or the machine stopped) is
// cleaned up after by the next one of the same target: a temporary of it
// whose writer provably no longer runs, a plain file of this user, goes.
//
// A target that exists and is not a regular file (a device, a pipe, a
// folder, a link to nothing) is refused. A symbolic link to a regular file is
// followed: the file it names is replaced and the link stays. A replaced
// file keeps its permissions (and, for an administrator, its owner).
//
// Not thread-safe; one object writes one file once.
class SafeFile {
public:
    explicit SafeFile(QString path);
    ~SafeFile();  // an uncommitted temporary is removed
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file. False with reason() set when the target
    // is refused or nothing can be created beside it.
    bool open();

    // For a library that writes the file by name: creates the temporary and
    // closes it again; the caller writes temporaryPath() itself and then
    // calls commit(), which makes sure the content is on disk.
    bool openForOtherWriter();
    QString temporaryPath() const { return tempPath_; }

    // Appends data. Output is buffered; a failure is remembered, later writes
    // do nothing and commit() fails.
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    qint64 pos() const { return written_; }

    // Flushes, forces the data to disk, closes and renames the temporary
    // over the target. False with reason() set (the old file untouched).
    bool commit();
    // Drops the temporary; the target stays as it was.
    void discard();

    bool failed() const { return !reason_.isEmpty(); }
    QString reason() const { return reason_; }
    // The target as given.
    QString fileName() const { return path_; }
    // "Unable to write to <file>: <reason>".
    QString errorString() const;

private:
    bool create(bool keepOpen);
    bool flushBuffer();
    void fail(const QString& reason);
    void closeHandle();

    QString path_;    // as given
    QString target_;  // after following a link
    QString tempPath_;
    QByteArray buffer_;
    qint64 written_ = 0;
    QString reason_;
    bool replacing_ = false;  // the target exists
    bool committed_ = false;
    bool otherWriter_ = false;  // write() is not for this file
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
    unsigned modeOfTarget_ = 0;
    long long ownerOfTarget_ = -1, groupOfTarget_ = -1;
#endif
};

// True when writes to the two paths would replace the same file: links
// followed, "." and ".." resolved, and without regard to case where the
// system's file names do not tell it apart (Windows).
bool sameTarget(const QString& a, const QString& b);

// What readFile found.
struct FileContent {
    bool ok = false;
    bool missing = false;  // nothing at all at the path
    QByteArray data;
    QString reason;  // why not ok
};

// What to do with a file longer than the limit.
enum class Oversize {
    Refuse,    // an error: the file is not what it claims to be
    KeepHead,  // the first `limit` bytes are enough for the caller
};

// Reads a regular file of at most `limit` bytes. Anything else at the path
// (a pipe, a device, a folder) is refused at once, without waiting for a
// writer, and a longer file is refused (or cut, see Oversize) before its
// content is read.
FileContent readFile(const QString& path, qint64 limit, Oversize oversize = Oversize::Refuse);

}  // namespace os
