#include "platform/report/csv_export.h"

#include <QDateTime>
#include <QDir>
#include <cstring>

#include "platform/os/safe_file.h"

namespace report {

namespace {
// "-?[0-9]+(\.[0-9]+)?" and nothing else (a newline at the very end aside,
// as a pattern's end allows), tested by hand: this runs for every number of
// every row.
bool isPlainNumber(QStringView text, bool negative) {
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == QLatin1Char('-'))
        ++i;
    else if (negative)
        return false;
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i;
        return i > from;
    };
    if (!digits()) return false;
    if (i == n) return true;
    if (text[i] != QLatin1Char('.')) return false;
    ++i;
    return digits() && i == n;
}

bool isPlainNumber(const QString& text) {
    return isPlainNumber(QStringView(text), false);
}

bool isPlainNegative(const QString& text) {
    return isPlainNumber(QStringView(text), true);
}

// Quoted where it holds a comma, a quote or a line break, or begins or ends
// with white space.
bool needsQuotes(const QString& text) {
    if (text.isEmpty()) return false;
    if (text.front().isSpace() || text.back().isSpace()) return true;
    for (const QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    return false;
}

QString quoted(QString text) {
    if (needsQuotes(text)) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString csvField(const QVariant& v) {
    QString text;
    if (v.isNull() || !v.isValid()) return text;
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        case QMetaType::QDate:
            text = v.toDate().toString(Qt::ISODate);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            text = QString::number(v.toDouble(), 'g', 15);
            break;
        default:
            text = v.toString();
            // Spreadsheet programs run a cell that starts like a formula; an
            // apostrophe makes it plain text there. Negative numbers kept as
            // text are still numbers, not formulas.
            if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()) &&
                !isPlainNegative(text))
                text.prepend(QLatin1Char('\''));
    }
    return quoted(text);
}

// Bytes of a plain number: what isPlainNumber() accepts.
bool isPlainNumber(const char* s, int n) {
    int i = 0;
    const auto digits = [&] {
        const int from = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i > from;
    };
    if (i < n && s[i] == '-') ++i;
    if (!digits()) return false;
    if (i == n) return true;
    if (s[i] != '.') return false;
    ++i;
    return digits() && i == n;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "yyyy-MM-dd HH:mm:ss" exactly, as the server writes a timestamp without
// fractions of a second: the text the CSV gets from the time itself.
bool isPlainTimestamp(const char* s, int n) {
    if (n != 19) return false;
    for (int i = 0; i < 19; ++i) {
        const char c = s[i];
        const bool ok = i == 4 || i == 7     ? c == '-'
                        : i == 10            ? c == ' '
                        : i == 13 || i == 16 ? c == ':'
                                             : isDigit(c);
        if (!ok) return false;
    }
    return true;
}

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A text field written straight from its UTF-8 bytes, as csvField() writes
// it: false where the first or last character is not ASCII (whether it is
// white space is then QChar's to say).
bool appendText(QByteArray& out, const char* s, int n) {
    if (n == 0) return true;
    const auto first = static_cast<unsigned char>(s[0]);
    const auto last = static_cast<unsigned char>(s[n - 1]);
    if (first >= 0x80 || last >= 0x80) return false;
    // A negative number kept as text is no formula (a newline at its very
    // end aside, as isPlainNegative() allows).
    const int bare = s[n - 1] == '\n' ? n - 1 : n;
    const bool formula = s[0] != '\0' && std::strchr("=+-@\t\r", s[0]) != nullptr &&
                         !(s[0] == '-' && isPlainNumber(s, bare));
    // The apostrophe of a formula comes first, so the text then starts with
    // no white space.
    bool quotes = (!formula && isAsciiSpace(s[0])) || isAsciiSpace(s[n - 1]);
    for (int i = 0; i < n && !quotes; ++i)
        quotes = s[i] == ',' || s[i] == '"' || s[i] == '\n' || s[i] == '\r';
    if (!quotes) {
        if (formula) out += '\'';
        out.append(s, n);
        return true;
    }
    out += '"';
    if (formula) out += '\'';
    for (int i = 0; i < n; ++i) {
        if (s[i] == '"') out += '"';
        out += s[i];
    }
    out += '"';
    return true;
}

// The field as the server wrote it, where that is the text csvField()
// gives; false where value() has to be written instead.
bool appendRaw(QByteArray& out, const RawField& f) {
    switch (f.kind) {
        case RawField::Kind::Null:
            return true;
        case RawField::Kind::Integer:
            out.append(f.data, f.size);
            return true;
        case RawField::Kind::Decimal:
            // Decimals as their source wrote them ("1.50"), not as the
            // nearest binary fraction.
            if (!isPlainNumber(f.data, f.size)) return false;
            out.append(f.data, f.size);
            return true;
        case RawField::Kind::Timestamp:
            if (!isPlainTimestamp(f.data, f.size)) return false;
            out.append(f.data, f.size);
            return true;
        case RawField::Kind::Text:
            return appendText(out, f.data, f.size);
        case RawField::Kind::Other:
            break;
    }
    return false;
}

// Lines gather here and go to the file in pieces of this size.
constexpr qsizetype kFlushBytes = 1 << 16;
}  // namespace

bool exportCsv(DataCursor& cursor, const QString& path, QString* error) {
    // Written beside the target and renamed over it at the end, so a failed
    // export (a full disk) leaves any earlier file as it was.
    os::SafeFile file(path);
    const auto failed = [&] {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                         .arg(QDir::toNativeSeparators(path), file.reason());
        file.discard();
        return false;
    };
    if (!file.open()) return failed();
    const QStringList names = cursor.fieldNames();
    QByteArray out;
    out.reserve(kFlushBytes + 4096);
    out.append("\xEF\xBB\xBF", 3);
    QStringList header;
    for (const QString& n : names) header << csvField(n);
    out += (header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
    RawField raw;
    for (bool row = cursor.first(); row; row = cursor.next()) {
        for (int c = 0; c < names.size(); ++c) {
            if (c) out += ',';
            // Most fields go through as the server wrote them; the rest
            // (and every field of a cursor without the server's text) as
            // their values are written.
            if (cursor.rawField(c, &raw) && appendRaw(out, raw)) continue;
            QString exact;
            if (cursor.exactText(c, &exact) && isPlainNumber(exact))
                out += exact.toUtf8();
            else
                out += csvField(cursor.value(c)).toUtf8();
        }
        out += "\r\n";
        if (out.size() >= kFlushBytes) {
            if (!file.write(out)) return failed();
            out.clear();
        }
    }
    if (!out.isEmpty() && !file.write(out)) return failed();
    if (!file.commit()) return failed();
    return true;
}

}  // namespace report
