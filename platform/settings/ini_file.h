#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Small INI text files edited line by line: reading finds a key of a section
// (names compared without regard to case, as Windows does); writing changes
// only that key's line and keeps every other line byte for byte, unlike
// QSettings, which rewrites the whole file in its own form.
namespace ini {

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
// quotes removed; fallback when the file is missing or unreadable or holds no
// such key.
QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& fallback = {});

// Sets key in section to value, creating the file, the section or the key as
// needed; every other line is kept. The new file replaces the old one in one
// step, so a failure leaves the old file whole. Throws IniFileError.
void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value);

}  // namespace ini
