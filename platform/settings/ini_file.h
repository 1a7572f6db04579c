#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

// Small INI text files edited line by line: reading finds a key of a section
// (names compared without regard to case, as Windows does); writing changes
// only that key's line and keeps every other line byte for byte, unlike
// QSettings, which rewrites the whole file in its own form.
namespace ini {

// Settings files are small: a longer one is not read (nor rewritten).
inline constexpr qint64 MaxFileSize = 64 * 1024;

// A file that could not be written; message() names the file and the reason.
class IniFileError : public std::exception {
public:
    explicit IniFileError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The value of key in section, trimmed, with one pair of enclosing double
// quotes removed; fallback when the file is missing, unreadable, not a
// regular file, longer than MaxFileSize or holds no such key.
QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& fallback = {});

// Sets key in section to value, creating the file, the section or the key as
// needed; every other line is kept. The new file replaces the old one in one
// step, so a failure leaves the old file whole. Throws IniFileError.
void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value);

struct Entry {
    QString section, key, value;
};

// Every key line of the file in order, with its section (empty before the
// first one) and its value as readValue gives it; none when the file cannot
// be read, with the reason.
std::optional<QList<Entry>> readAll(const QString& path, QString* reason = nullptr);

// Sets several keys in one rewrite, as writeValue does for one. A target that
// exists and is not a regular file is refused. Throws IniFileError.
void writeValues(const QString& path, const QList<Entry>& entries);

}  // namespace ini
