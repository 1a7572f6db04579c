#include "platform/settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <optional>

namespace ini {

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

struct Line {
    QByteArray text;  // without its line break
    QByteArray end;   // "\r\n", "\n" or empty for a last line without one
};

QList<Line> splitLines(const QByteArray& content) {
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype nl = content.indexOf('\n', start);
        if (nl < 0) {
            lines.append({content.mid(start), {}});
            break;
        }
        const bool cr = nl > start && content.at(nl - 1) == '\r';
        lines.append({content.mid(start, nl - start - (cr ? 1 : 0)),
                      cr ? QByteArray("\r\n") : QByteArray("\n")});
        start = nl + 1;
    }
    return lines;
}

// The section name of a "[name]" line.
std::optional<QByteArray> sectionOf(QByteArray text) {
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
    const qsizetype eq = text.indexOf('=');
    if (eq < 0) return std::nullopt;
    return text.left(eq).trimmed();
}

bool sameName(const QByteArray& a, const QString& b) {
    return QString::fromUtf8(a).compare(b, Qt::CaseInsensitive) == 0;
}

QString valueOf(const QByteArray& text) {
    QByteArray value = text.mid(text.indexOf('=') + 1).trimmed();
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return QString::fromUtf8(value);
}

// The lines of the file, or none when it cannot be read as a file.
std::optional<QList<Line>> readLines(const QString& path, QString* reason = nullptr) {
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        if (reason) *reason = QStringLiteral("Not a file");
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason) *reason = file.errorString();
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason) *reason = file.errorString();
        return std::nullopt;
    }
    return splitLines(content);
}

}  // namespace

IniFileError::IniFileError(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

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

void writeValue(const QString& path, const QString& section, const QString& key,
                const QString& value) {
    const auto failure = [&path](const QString& reason) {
        return IniFileError(QStringLiteral("Unable to write to %1\r\r%2")
                                .arg(QDir::toNativeSeparators(path), reason));
    };

    // A line break in the value would end the key line and start another.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw failure(QStringLiteral("The value holds a line break"));

    QList<Line> lines;
    if (QFileInfo::exists(path)) {
        // A file that exists but cannot be read is left alone: rewriting it
        // from nothing would lose whatever else it holds.
        QString reason;
        const std::optional<QList<Line>> read = readLines(path, &reason);
        if (!read) throw failure(reason);
        lines = *read;
    }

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
            if (!out.isEmpty() && out.last().end.isEmpty()) out.last().end = eol;
            if (!out.isEmpty() && !out.last().text.trimmed().isEmpty()) out.append({{}, eol});
            out.append({'[' + section.toUtf8() + ']', eol});
            out.append({keyLine, eol});
        } else {
            if (out[insertAt - 1].end.isEmpty()) out[insertAt - 1].end = eol;
            out.insert(insertAt, {keyLine, eol});
        }
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw failure(file.errorString());
    for (const Line& line : out) {
        file.write(line.text);
        file.write(line.end);
    }
    if (!file.commit()) throw failure(file.errorString());
}

}  // namespace ini
