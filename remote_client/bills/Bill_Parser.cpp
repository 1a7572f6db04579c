#include "remote_client/bills/Bill_Parser.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <optional>

namespace {

// One record of the file: its fields and the line it starts on.
struct Record {
    int line = 0;
    QStringList fields;
    QString fault;  // non-empty: the record cannot be read
};

bool Blank(const Record& r) {
    return r.fault.isEmpty() && r.fields.size() == 1 && r.fields[0].trimmed().isEmpty();
}

// Splits the text into records. A fault ends its record at the next line
// break outside quotes (or, for a quote never closed, at the end of the
// text), so the records after it are read as usual.
QList<Record> Records(const QString& text, QChar delimiter) {
    QList<Record> records;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        Record r;
        r.line = line;
        QString field;
        bool quoted = false;     // inside a quoted field
        bool wasQuoted = false;  // the field was quoted and has been closed
        const qsizetype start = i;
        bool ended = false;
        while (i < n && !ended) {
            const QChar c = text[i];
            if (quoted) {
                if (c == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    quoted = false;
                    wasQuoted = true;
                    ++i;
                    continue;
                }
                if (c == u'\n') ++line;
                field += c;
                ++i;
                continue;
            }
            if (c == delimiter) {
                r.fields << field;
                field.clear();
                wasQuoted = false;
                ++i;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                ended = true;
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
                ++i;
                ++line;
                break;
            }
            if (c == u'"') {
                if (field.isEmpty() && !wasQuoted) {
                    quoted = true;
                } else if (r.fault.isEmpty()) {
                    r.fault = wasQuoted ? QStringLiteral("text after a closing quote")
                                        : QStringLiteral("a quote inside a field without quotes");
                }
                ++i;
                continue;
            }
            if (wasQuoted && r.fault.isEmpty() && !c.isSpace())
                r.fault = QStringLiteral("text after a closing quote");
            field += c;
            ++i;
        }
        if (quoted && r.fault.isEmpty()) r.fault = QStringLiteral("a quoted field is not closed");
        r.fields << field;
        if (r.fault.isEmpty() && i - start > Bill_Limits::Line_Chars)
            r.fault = QStringLiteral("longer than %1 characters").arg(Bill_Limits::Line_Chars);
        if (r.fault.isEmpty() && r.fields.size() > Bill_Limits::Fields)
            r.fault = QStringLiteral("more than %1 fields").arg(Bill_Limits::Fields);
        records << r;
    }
    return records;
}

const QRegularExpression& Digits(int least, int most) {
    static QHash<int, QRegularExpression> cache;
    const int key = least * 100 + most;
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(
            key, QRegularExpression(QStringLiteral("^[0-9]{%1,%2}$").arg(least).arg(most)));
    return *it;
}

bool All_Digits(const QString& s, int least, int most) {
    return Digits(least, most).match(s).hasMatch();
}

// A date in the style's order of day, month and year, its parts separated
// by one of "-", "/", "." (the same twice); the year has four digits.
std::optional<QDate> Date_Of(const QString& text, const QString& style) {
    static const QRegularExpression parts(
        QStringLiteral("^([0-9]{1,4})([-/.])([0-9]{1,2})\\2([0-9]{1,4})$"));
    const QRegularExpressionMatch m = parts.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QString a = m.captured(1), b = m.captured(3), c = m.captured(4);
    QString y, mo, d;
    if (style == QLatin1String("YMD")) {
        y = a, mo = b, d = c;
    } else if (style == QLatin1String("DMY")) {
        d = a, mo = b, y = c;
    } else if (style == QLatin1String("MDY")) {
        mo = a, d = b, y = c;
    } else {
        return std::nullopt;
    }
    if (y.size() != 4 || d.size() > 2 || mo.size() > 2) return std::nullopt;
    const QDate date(y.toInt(), mo.toInt(), d.toInt());
    if (!date.isValid()) return std::nullopt;
    return date;
}

// "hh:mm" or "hh:mm:ss", hours of one or two digits.
std::optional<QString> Time_Of(const QString& text) {
    static const QRegularExpression time(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const QRegularExpressionMatch m = time.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    const int s = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(mi, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

int Column(const QStringList& header, const QString& name) {
    for (int i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

}  // namespace

QString Parse_Bill_Time(const QString& date, const QString& time, const QString& dateStyle,
                        QString& out) {
    QString datePart = date.trimmed(), timePart = time.trimmed();
    if (datePart.isEmpty()) {
        // Date and time in one field: "2026-12-01 09:15:02" or "2026-12-01T09:15".
        static const QRegularExpression split(QStringLiteral("^(\\S+)(?:T|\\s+)(\\S+)$"));
        const QRegularExpressionMatch m = split.match(timePart);
        if (!m.hasMatch()) return QStringLiteral("the time \"%1\" has no date and time").arg(time);
        datePart = m.captured(1);
        timePart = m.captured(2);
    }
    const std::optional<QDate> d = Date_Of(datePart, dateStyle);
    if (!d) return QStringLiteral("\"%1\" is not a date (%2)").arg(datePart, dateStyle);
    const std::optional<QString> t = Time_Of(timePart);
    if (!t) return QStringLiteral("\"%1\" is not a time (hh:mm or hh:mm:ss)").arg(timePart);
    out = d->toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + *t;
    return {};
}

QString Parse_Bill_Duration(const QString& text, const QString& style, int& out) {
    const QString t = text.trimmed();
    if (style == QLatin1String("seconds")) {
        if (!All_Digits(t, 1, 9))
            return QStringLiteral("the duration \"%1\" is not whole seconds").arg(text);
        out = t.toInt();
        return {};
    }
    // [h:]mm:ss
    const QStringList p = t.split(QLatin1Char(':'));
    const QString bad = QStringLiteral("the duration \"%1\" is not [h:]mm:ss").arg(text);
    if (p.size() == 2) {
        if (!All_Digits(p[0], 1, 5) || !All_Digits(p[1], 2, 2) || p[1].toInt() > 59) return bad;
        out = p[0].toInt() * 60 + p[1].toInt();
        return {};
    }
    if (p.size() == 3) {
        if (!All_Digits(p[0], 1, 4) || !All_Digits(p[1], 2, 2) || !All_Digits(p[2], 2, 2) ||
            p[1].toInt() > 59 || p[2].toInt() > 59)
            return bad;
        out = p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt();
        return {};
    }
    return bad;
}

QString Parse_Bill_Amount(const QString& text, QChar decimalMark, QString& out) {
    const QString bad = QStringLiteral("the amount \"%1\" is not a number").arg(text);
    QString t = text.trimmed();
    QString sign;
    if (t.startsWith(u'-')) {
        sign = QStringLiteral("-");
        t = t.mid(1);
    }
    const QChar group = decimalMark == u',' ? QLatin1Char('.') : QLatin1Char(',');
    const qsizetype mark = t.indexOf(decimalMark);
    if (mark >= 0 && t.indexOf(decimalMark, mark + 1) >= 0) return bad;
    QString whole = mark >= 0 ? t.left(mark) : t;
    const QString fraction = mark >= 0 ? t.mid(mark + 1) : QString();
    if (whole.contains(group)) {
        // Thousands marks only between groups of three digits.
        static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}(?:G[0-9]{3})+$"));
        QString pattern = grouped.pattern();
        pattern.replace(u'G', QRegularExpression::escape(QString(group)));
        if (!QRegularExpression(pattern).match(whole).hasMatch()) return bad;
        whole.remove(group);
    }
    if (!All_Digits(whole, 1, 10))
        return whole.size() > 10 ? QStringLiteral("the amount \"%1\" is too large").arg(text) : bad;
    if (mark >= 0 && !All_Digits(fraction, 1, 64)) return bad;
    if (fraction.size() > 4)
        return QStringLiteral("the amount \"%1\" has more than 4 decimals").arg(text);
    out = sign + whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
    return {};
}

Parsed_Bill Parse_Bill(const QByteArray& file, const Bill_Format& format) {
    Parsed_Bill p;
    if (file.size() > Bill_Limits::File_Bytes) {
        p.error = QStringLiteral("the file is larger than %1 MiB")
                      .arg(Bill_Limits::File_Bytes / (1024 * 1024));
        return p;
    }
    QByteArray bytes = file;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        p.error = QStringLiteral("the file is not UTF-8 text");
        return p;
    }
    QList<Record> records = Records(text, format.delimiter);
    qsizetype first = 0;
    while (first < records.size() && Blank(records[first])) ++first;
    if (first == records.size()) {
        p.error = QStringLiteral("the file is empty");
        return p;
    }
    const Record& head = records[first];
    if (!head.fault.isEmpty()) {
        p.error = QStringLiteral("the header (line %1) cannot be read: %2")
                      .arg(head.line)
                      .arg(head.fault);
        return p;
    }
    const QStringList& header = head.fields;
    struct Wanted {
        const QString& name;
        bool required;
        int index = -1;
    };
    Wanted time{format.timeColumn, true}, date{format.dateColumn, false},
        number{format.numberColumn, true}, duration{format.durationColumn, true},
        amount{format.amountColumn, true}, trunk{format.trunkColumn, false},
        rate{format.rateColumn, false};
    for (Wanted* w : {&time, &date, &number, &duration, &amount, &trunk, &rate}) {
        if (w->name.trimmed().isEmpty()) continue;
        w->index = Column(header, w->name);
        if (w->index < 0) {
            p.error = QStringLiteral("the header has no column \"%1\" (the format %2 needs it)")
                          .arg(w->name, format.name);
            return p;
        }
    }
    const auto text64 = [](const QString& value, const char* what, QString& reason) {
        const QString t = value.trimmed();
        if (t.size() > Bill_Limits::Text_Chars && reason.isEmpty())
            reason = QStringLiteral("the %1 is longer than %2 characters")
                         .arg(QLatin1String(what))
                         .arg(Bill_Limits::Text_Chars);
        return t;
    };
    for (qsizetype i = first + 1; i < records.size(); ++i) {
        const Record& r = records[i];
        if (Blank(r)) continue;
        if (!r.fault.isEmpty()) {
            p.bad << Bad_Line{r.line, r.fault};
            continue;
        }
        if (r.fields.size() != header.size()) {
            p.bad << Bad_Line{r.line, QStringLiteral("%1 fields where the header has %2")
                                          .arg(r.fields.size())
                                          .arg(header.size())};
            continue;
        }
        Bill_Line l;
        l.lineNumber = r.line;
        QString reason;
        if (date.index >= 0 && r.fields[date.index].trimmed().isEmpty())
            reason = QStringLiteral("no date");
        else
            reason = Parse_Bill_Time(date.index >= 0 ? r.fields[date.index] : QString(),
                                     r.fields[time.index], format.dateStyle, l.carrierTime);
        l.number = text64(r.fields[number.index], "number", reason);
        if (reason.isEmpty() && l.number.isEmpty()) reason = QStringLiteral("no dialled number");
        if (reason.isEmpty())
            reason =
                Parse_Bill_Duration(r.fields[duration.index], format.durationStyle, l.duration);
        if (reason.isEmpty())
            reason = Parse_Bill_Amount(r.fields[amount.index], format.decimalMark, l.amount);
        if (trunk.index >= 0) l.trunk = text64(r.fields[trunk.index], "trunk", reason);
        if (rate.index >= 0) l.rate = text64(r.fields[rate.index], "rate", reason);
        if (!reason.isEmpty()) {
            p.bad << Bad_Line{r.line, reason};
            continue;
        }
        p.lines << l;
    }
    if (p.lines.isEmpty() && p.bad.isEmpty())
        p.error = QStringLiteral("the file has no lines after its header");
    return p;
}
