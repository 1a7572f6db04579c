#include "platform/report/csv_export.h"

#include <QDateTime>
#include <QDir>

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
    QString line;
    file.write("\xEF\xBB\xBF", 3);
    QStringList header;
    for (const QString& n : names) header << csvField(n);
    if (!file.write((header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8()))
        return failed();
    for (bool row = cursor.first(); row; row = cursor.next()) {
        line.clear();
        for (int c = 0; c < names.size(); ++c) {
            if (c) line += QLatin1Char(',');
            // Decimals as their source wrote them ("1.50"), not as the
            // nearest binary fraction.
            QString exact;
            if (cursor.exactText(c, &exact) && isPlainNumber(exact))
                line += exact;
            else
                line += csvField(cursor.value(c));
        }
        line += QStringLiteral("\r\n");
        if (!file.write(line.toUtf8())) return failed();
    }
    if (!file.commit()) return failed();
    return true;
}

}  // namespace report
