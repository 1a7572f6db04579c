#include "platform/report/csv_export.h"

#include <QDateTime>
#include <QSaveFile>

namespace report {

namespace {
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
    }
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
        text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
        text != text.trimmed()) {
        text.replace(QLatin1String("\""), QLatin1String("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}
}  // namespace

bool exportCsv(DataCursor& cursor, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                         .arg(path, file.errorString());
        return false;
    }
    const QStringList names = cursor.fieldNames();
    QString line;
    file.write("\xEF\xBB\xBF");
    QStringList header;
    for (const QString& n : names) header << csvField(n);
    file.write((header.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8());
    for (bool row = cursor.first(); row; row = cursor.next()) {
        line.clear();
        for (int c = 0; c < names.size(); ++c) {
            if (c) line += QLatin1Char(',');
            line += csvField(cursor.value(c));
        }
        line += QStringLiteral("\r\n");
        file.write(line.toUtf8());
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("The file \"%1\" cannot be written: %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

}  // namespace report
