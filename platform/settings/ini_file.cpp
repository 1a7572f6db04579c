/*
 * Turns a file's bytes into pairs of text and line ending, sorts lines into section headers, key
 * lines and the rest, and compares names after decoding them. On top of that, readValue scans for
 * one key and readAll collects the key lines. writeValue hands over to writeValues, which checks
 * its input, loads the same list, lets setKey transform it once per entry, and puts the result out
 * through os::SafeFile. Nothing is cached between calls, so a call sees the file as it is at that
 * moment.
 */
#include "platform/settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <optional>

#include "platform/os/safe_file.h"

namespace ini {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

struct Line {
    QByteArray text;  // without its line break
    QByteArray end;   // "\r\n", "\n" or empty for a last line without one
};

// Putting text and end back together gives the input byte for byte, which writing relies on.
// "a\r\nb" becomes "a" with "\r\n" and "b" with an empty end; empty content gives an empty list,
// and a closing "\n" adds no further empty line.
QList<Line> splitLines(const QByteArray& content) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype nl = content.indexOf('\n', start);
        if (nl < 0) {
            lines.append({content.mid(start), {}});
            break;
        }
        // The test on start keeps index -1 from being read when the file begins with "\n".
        const bool cr = nl > start && content.at(nl - 1) == '\r';
        lines.append({content.mid(start, nl - start - (cr ? 1 : 0)),
                      cr ? QByteArray("\r\n") : QByteArray("\n")});
        start = nl + 1;
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<QByteArray> sectionOf(QByteArray text) {
    // trimmed() does not take the mark away, and a header on the first line would go unrecognised
    // behind it. text is a copy, so the mark stays in the line that gets written back.
    if (text.startsWith(Utf8Bom)) text.remove(0, Utf8Bom.size());
    text = text.trimmed();
    if (!text.startsWith('[')) return std::nullopt;
    const qsizetype close = text.indexOf(']');
    if (close < 0) return std::nullopt;
    return text.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line; none for comments and other lines.
std::optional<QByteArray> keyOf(const QByteArray& text) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
        return std::nullopt;
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c".
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) return std::nullopt;
    return text.left(eq).trimmed();
}

bool sameName(const QByteArray& a, const QString& b) {
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

// Expects a line that keyOf accepted. Spaces are trimmed before the quotes come off, so quoted
// spaces survive; the length test keeps a lone quote from counting as both ends.
QString valueOf(const QByteArray& text) {
    QByteArray value = text.mid(text.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

// The lines of the file, or none when it cannot be read as a file.
std::optional<QList<Line>> readLines(const QString& path, QString* reason = nullptr,
                                     bool* missing = nullptr) {
    const os::FileContent file = os::readFile(path, MaxFileSize);
    if (missing) *missing = file.missing;
    if (!file.ok) {
        if (reason) *reason = file.reason;
        return std::nullopt;
    }
    return splitLines(file.data);
}

IniFileError failure(const QString& path, const QString& reason) {
    return IniFileError(
        QStringLiteral("Unable to write to %1\r\r%2").arg(QDir::toNativeSeparators(path), reason));
}

// Sets one key in the lines, as writeValue describes.
void setKey(QList<Line>& lines, const QString& section, const QString& key, const QString& value) {
    // New lines take the first line ending found in the file; CRLF serves where there is none yet.
    QByteArray eol("\r\n");
    for (const Line& line : lines)
        if (!line.end.isEmpty()) {
            eol = line.end;
            break;
        }
    const QByteArray keyLine = key.toUtf8() + '=' + value.toUtf8();

    QList<Line> out;
    bool inSection = false;
    bool inFirstSection = false;
    bool written = false;
    qsizetype insertAt = -1;  // where the key goes when its section lacks it
    for (const Line& line : lines) {
        if (const auto name = sectionOf(line.text)) {
            inSection = sameName(*name, section);
            // insertAt is still negative at the first matching header alone, so a repeated section
            // cannot move the insertion point, though copies of the key inside it are still
            // replaced or dropped. With "[A]", "x=1", a blank line and "[B]", insertAt goes to 1,
            // then 2, and stays there: a new key lands right below "x=1".
            inFirstSection = inSection && insertAt < 0;
            out.append(line);
            if (inFirstSection) insertAt = out.size();
            continue;
        }
        if (inSection) {
            const auto lineKey = keyOf(line.text);
            if (lineKey && sameName(*lineKey, key)) {
                // Later copies of the key go, so every reader sees the new value.
                if (!written) out.append({keyLine, line.end.isEmpty() ? eol : line.end});
                written = true;
                continue;
            }
        }
        out.append(line);
        // Blank lines closing the section stay below an added key.
        if (inFirstSection && !line.text.trimmed().isEmpty()) insertAt = out.size();
    }

    if (!written) {
        if (insertAt < 0) {
            // Without this the new header would be glued to an unfinished last line.
            if (!out.isEmpty() && out.last().end.isEmpty()) out.last().end = eol;
            if (!out.isEmpty() && !out.last().text.trimmed().isEmpty()) out.append({{}, eol});
            out.append({'[' + section.toUtf8() + ']', eol});
            out.append({keyLine, eol});
        } else {
            if (out[insertAt - 1].end.isEmpty()) out[insertAt - 1].end = eol;
            out.insert(insertAt, {keyLine, eol});
        }
    }
    lines = std::move(out);
}

}  // namespace

IniFileError::IniFileError(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

// The first match wins, even where the section or key is repeated. Lines above the first header
// are skipped.
QString readValue(const QString& path, const QString& section, const QString& key,
                  const QString& fallback) {
    const std::optional<QList<Line>> lines = readLines(path);
    if (!lines) return fallback;
    bool inSection = false;
    for (const Line& line : *lines) {
        if (const auto name = sectionOf(line.text)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        const auto lineKey = keyOf(line.text);
        if (lineKey && sameName(*lineKey, key)) return valueOf(line.text);
    }
    return fallback;
}

std::optional<QList<Entry>> readAll(const QString& path, QString* reason) {
    const std::optional<QList<Line>> lines = readLines(path, reason);
    if (!lines) return std::nullopt;
    QList<Entry> entries;
    QString section;
    for (const Line& line : *lines) {
        if (const auto name = sectionOf(line.text)) {
            section = QString::fromUtf8(*name);
            continue;
        }
        if (const auto key = keyOf(line.text))
            entries.append({section, QString::fromUtf8(*key), valueOf(line.text)});
    }
    return entries;
}

void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value) {
    writeValues(path, {{section, key, value}});
}

void writeValues(const QString& path, const QList<Entry>& entries) {
    // A line break in a name or value would end the key line and start another.
    const auto breaks = [](const QString& text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    // The whole batch is checked before the file is touched, so one bad entry stops all of it.
    for (const Entry& e : entries)
        if (breaks(e.section) || breaks(e.key) || breaks(e.value))
            throw failure(path, QStringLiteral("The value holds a line break"));

    // A file that exists but cannot be read is left alone: rewriting it from
    // nothing would lose whatever else it holds.
    QString reason;
    bool missing = false;
    std::optional<QList<Line>> lines = readLines(path, &reason, &missing);
    if (!lines && !missing) throw failure(path, reason);
    if (!lines) lines.emplace();
    // Entries apply in order to the same list, so a later one for the same key wins.
    for (const Entry& e : entries) setKey(*lines, e.section, e.key, e.value);

    os::SafeFile file(path);
    if (!file.open()) throw failure(path, file.reason());
    for (const Line& line : *lines) {
        file.write(line.text);
        file.write(line.end);
    }
    if (!file.commit()) throw failure(path, file.reason());
}

}  // namespace ini
