/*
 * Turns the bytes of a carrier's delimited file into typed call lines plus a list of the lines
 * that could not be read. Parse_Bill decodes the text, takes the first non-blank record as the
 * header, finds the format's columns in it and then converts each later record field by field. The
 * helpers return a reason as text, with an empty one meaning success, and the first reason found
 * for a line is the one reported. Times are held as a day number and a second of the day, and
 * amounts as whole ten-thousandths, so no floating point is involved.
 */
#include "remote_client/bills/Bill_Parser.h"

#include <QDate>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>
#include <cstdio>
#include <optional>

// The fields are read by hand rather than by regular expressions: a bill
// of a million lines is parsed in about a second.

namespace {

// One record of the file: its fields and the line it starts on.
struct Record {
    int line = 0;
    QStringList fields;
    QString fault;  // non-empty: the record cannot be read
};

// An empty line still yields one empty field, which is why the count is compared with 1. A record
// with a fault is never blank, so it gets reported instead of skipped.
bool Blank(const Record& r) {
    return r.fault.isEmpty() && r.fields.size() == 1 && r.fields[0].trimmed().isEmpty();
}

// Reads the text record by record. A fault ends its record at the next line
// break outside quotes (or, for a quote never closed, at the end of the
// text), so the records after it are read as usual.
class Record_Reader {
public:
    Record_Reader(const QString& text, QChar delimiter) : text_(text), delimiter_(delimiter) {}

    // Fills r with the next record and returns false only at the end of the text. A malformed
    // record also returns true, so the caller must look at r.fault before using the fields. The
    // position and line number carry over between calls.
    bool next(Record& r) {
        const qsizetype n = text_.size();
        if (i_ >= n) return false;
        r.line = line_;
        r.fields.clear();
        r.fault.clear();
        const qsizetype start = i_;
        qsizetype fieldStart = i_;
        QString quotedText;
        bool quoted = false;     // inside a quoted field
        bool wasQuoted = false;  // the field was quoted and has been closed
        // For a quoted field the unescaped copy is used, which drops the quotes and any blanks
        // after the closing one. An unquoted field is cut straight from the text, blanks included.
        const auto endField = [&](qsizetype end) {
            r.fields << (wasQuoted ? quotedText : text_.mid(fieldStart, end - fieldStart));
            quotedText.clear();
            wasQuoted = false;
        };
        while (i_ < n) {
            const QChar c = text_[i_];
            if (quoted) {
                if (c == u'"') {
                    // A doubled quote stands for one quote and does not close the field: "a ""b"""
                    // gives a "b".
                    if (i_ + 1 < n && text_[i_ + 1] == u'"') {
                        quotedText += u'"';
                        i_ += 2;
                        continue;
                    }
                    quoted = false;
                    wasQuoted = true;
                    ++i_;
                    continue;
                }
                // A line feed inside quotes belongs to the field but still counts as a line, so
                // later records keep the file's numbering. r.line was set earlier and stays at the
                // record's first line.
                if (c == u'\n') ++line_;
                quotedText += c;
                ++i_;
                continue;
            }
            if (c == delimiter_) {
                endField(i_);
                fieldStart = ++i_;
                continue;
            }
            if (c == u'\r' || c == u'\n') break;
            if (c == u'"') {
                // A quote opens a quoted field only as its very first character; even a blank
                // before it makes the quote a fault.
                if (i_ == fieldStart && !wasQuoted) {
                    quoted = true;
                } else if (r.fault.isEmpty()) {
                    r.fault = wasQuoted ? QStringLiteral("text after a closing quote")
                                        : QStringLiteral("a quote inside a field without quotes");
                }
                ++i_;
                continue;
            }
            if (wasQuoted && r.fault.isEmpty() && !c.isSpace())
                r.fault = QStringLiteral("text after a closing quote");
            ++i_;
        }
        if (quoted && r.fault.isEmpty()) r.fault = QStringLiteral("a quoted field is not closed");
        endField(i_);
        const qsizetype length = i_ - start;
        // A break at the very end moves i_ to n, so the next call returns false and no empty
        // record follows it. CRLF is consumed as a pair and counted as one line.
        if (i_ < n) {
            // The line break: CRLF, LF or CR alone.
            if (text_[i_] == u'\r' && i_ + 1 < n && text_[i_ + 1] == u'\n') ++i_;
            ++i_;
            ++line_;
        }
        if (r.fault.isEmpty() && length > Bill_Limits::Line_Chars)
            r.fault = QStringLiteral("longer than %1 characters").arg(Bill_Limits::Line_Chars);
        if (r.fault.isEmpty() && r.fields.size() > Bill_Limits::Fields)
            r.fault = QStringLiteral("more than %1 fields").arg(Bill_Limits::Fields);
        return true;
    }

private:
    // Held by reference: the text must outlive the reader, so a temporary must not be passed in.
    const QString& text_;
    QChar delimiter_;
    qsizetype i_ = 0;
    int line_ = 1;
};

// The number of `s` when it is `least` to `most` ASCII digits.
std::optional<int> Digits(QStringView s, int least, int most) {
    // The length limit also guards the int below: callers ask for at most 9 digits, and 999999999
    // still fits.
    if (s.size() < least || s.size() > most) return std::nullopt;
    int value = 0;
    for (const QChar c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool All_Digits(QStringView s, int least, int most) {
    if (s.size() < least || s.size() > most) return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A date in the style's order of day, month and year, its parts separated
// by one of "-", "/", "." (the same twice); the year has four digits.
std::optional<QDate> Date_Of(QStringView text, const QString& style) {
    const qsizetype first = text.indexOf(u'-') >= 0   ? text.indexOf(u'-')
                            : text.indexOf(u'/') >= 0 ? text.indexOf(u'/')
                                                      : text.indexOf(u'.');
    // Catches both a text without a separator and one that starts with it, which would leave the
    // first part empty.
    if (first <= 0) return std::nullopt;
    const QChar separator = text[first];
    const qsizetype second = text.indexOf(separator, first + 1);
    // Exactly two separators are required. "3.12.2026" splits into 3, 12 and 2026, which DMY reads
    // as 3 December 2026.
    if (second < 0 || text.indexOf(separator, second + 1) >= 0) return std::nullopt;
    const QStringView a = text.left(first), b = text.mid(first + 1, second - first - 1),
                      c = text.mid(second + 1);
    QStringView y, mo, d;
    if (style == QLatin1String("YMD")) {
        y = a, mo = b, d = c;
    } else if (style == QLatin1String("DMY")) {
        d = a, mo = b, y = c;
    } else if (style == QLatin1String("MDY")) {
        mo = a, d = b, y = c;
    } else {
        return std::nullopt;
    }
    const std::optional<int> year = Digits(y, 4, 4), month = Digits(mo, 1, 2),
                             day = Digits(d, 1, 2);
    if (!year || !month || !day) return std::nullopt;
    const QDate date(*year, *month, *day);
    // The digit counts alone would let 30 February through; the calendar check stops it.
    if (!date.isValid()) return std::nullopt;
    return date;
}

// "hh:mm" or "hh:mm:ss", hours of one or two digits; seconds of the day.
std::optional<int> Time_Of(QStringView text) {
    const qsizetype first = text.indexOf(u':');
    if (first < 0) return std::nullopt;
    const qsizetype second = text.indexOf(u':', first + 1);
    // "9:05" gives 9 * 3600 + 5 * 60 = 32700. A third colon needs no check of its own, because it
    // would end up in the seconds part and fail its two-digit rule.
    const std::optional<int> h = Digits(text.left(first), 1, 2);
    const std::optional<int> m =
        Digits(second < 0 ? text.mid(first + 1) : text.mid(first + 1, second - first - 1), 2, 2);
    const std::optional<int> s =
        second < 0 ? std::optional<int>(0) : Digits(text.mid(second + 1), 2, 2);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
    return *h * 3600 + *m * 60 + *s;
}

int Column(const QStringList& header, const QString& name) {
    // Case and surrounding blanks do not matter. If the header repeats a name, the leftmost column
    // is used.
    for (int i = 0; i < header.size(); ++i)
        if (header[i].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Returns the reason, empty on success; day and second are written only then. An empty date means
// that time holds both parts.
QString Time_Fields(const QString& date, const QString& time, const QString& dateStyle, qint64& day,
                    int& second) {
    QStringView datePart = QStringView(date).trimmed(), timePart = QStringView(time).trimmed();
    if (datePart.isEmpty()) {
        // Date and time in one field: "2026-12-01 09:15:02" or "2026-12-01T09:15".
        qsizetype split = -1;
        for (qsizetype i = 0; i < timePart.size() && split < 0; ++i)
            if (timePart[i] == u'T' || timePart[i].isSpace()) split = i;
        // Zero is refused as well as -1: a text that begins with "T" has nothing in front of it to
        // be the date.
        if (split <= 0) return QStringLiteral("the time \"%1\" has no date and time").arg(time);
        datePart = timePart.left(split);
        timePart = timePart.mid(split + 1).trimmed();
        if (timePart.isEmpty())
            return QStringLiteral("the time \"%1\" has no date and time").arg(time);
    }
    const std::optional<QDate> d = Date_Of(datePart, dateStyle);
    if (!d) return QStringLiteral("\"%1\" is not a date (%2)").arg(datePart.toString(), dateStyle);
    const std::optional<int> t = Time_Of(timePart);
    if (!t)
        return QStringLiteral("\"%1\" is not a time (hh:mm or hh:mm:ss)").arg(timePart.toString());
    day = d->toJulianDay();
    second = *t;
    return {};
}

// Gives the amount in ten-thousandths. With "." as the decimal mark, "-1,234.5" loses its sign,
// the whole part becomes 1234 and the fraction 5, the value 12345000, and out is -12345000. As in
// Time_Fields, out is set only on success.
QString Amount_Value(const QString& text, QChar decimalMark, qint64& out) {
    QStringView t = QStringView(text).trimmed();
    const auto bad = [&] { return QStringLiteral("the amount \"%1\" is not a number").arg(text); };
    const bool negative = t.startsWith(u'-');
    if (negative) t = t.mid(1);
    // The thousands mark is whichever of comma and point is not the decimal mark, so with a
    // decimal comma "1.234,56" is read as 1234.56.
    const QChar group = decimalMark == u',' ? QLatin1Char('.') : QLatin1Char(',');
    const qsizetype mark = t.indexOf(decimalMark);
    if (mark >= 0 && t.indexOf(decimalMark, mark + 1) >= 0) return bad();
    const QStringView whole = mark >= 0 ? t.left(mark) : t;
    const QStringView fraction = mark >= 0 ? t.mid(mark + 1) : QStringView();
    QString digits;
    if (whole.contains(group)) {
        // Thousands marks only between groups of three digits.
        const QList<QStringView> groups = whole.split(group);
        if (!All_Digits(groups[0], 1, 3)) return bad();
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (!All_Digits(groups[i], 3, 3)) return bad();
        for (const QStringView g : groups) digits += g;
    } else {
        if (!All_Digits(whole, 1, 64)) return bad();
        digits = whole.toString();
    }
    // Ten whole digits and four decimals stay below 10^14, well inside qint64, so the arithmetic
    // below cannot overflow.
    if (digits.size() > 10) return QStringLiteral("the amount \"%1\" is too large").arg(text);
    // A mark needs digits after it, and the whole part was checked above, so both "5." and ".5"
    // are refused.
    if (mark >= 0 && !All_Digits(fraction, 1, 64)) return bad();
    if (fraction.size() > 4)
        return QStringLiteral("the amount \"%1\" has more than 4 decimals").arg(text);
    qint64 value = 0;
    for (const QChar c : digits) value = value * 10 + (c.unicode() - u'0');
    // Runs four times whatever the length of the fraction, padding with zeros: 5 becomes 5000 and
    // 25 becomes 2500.
    for (int k = 0; k < 4; ++k)
        value = value * 10 + (k < fraction.size() ? fraction[k].unicode() - u'0' : 0);
    out = negative ? -value : value;
    return {};
}

}  // namespace

// Writes the form the INSERT casts to timestamp, year first whatever the file's date style. Second
// 33302 gives 09:15:02, since 33302 / 3600 is 9, 33302 / 60 % 60 is 15 and 33302 % 60 is 2.
QString Bill_Line::carrierTime() const {
    const QDate d = QDate::fromJulianDay(carrierDay);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  carrierSecond / 3600, carrierSecond / 60 % 60, carrierSecond % 60);
    return QString::fromLatin1(text);
}

QString Bill_Line::amountText() const {
    // The sign is written separately because whole / 10000 is 0 for small amounts and would lose
    // it: -2500 becomes "-0.2500".
    const qint64 whole = amount < 0 ? -amount : amount;
    char text[64];
    std::snprintf(text, sizeof text, "%s%lld.%04lld", amount < 0 ? "-" : "",
                  static_cast<long long>(whole / 10000), static_cast<long long>(whole % 10000));
    return QString::fromLatin1(text);
}

// Applies the rules of the import to a single time and gives it back in the normalised form of
// carrierTime(). On failure out keeps its old value.
QString Parse_Bill_Time(const QString& date, const QString& time, const QString& dateStyle,
                        QString& out) {
    Bill_Line l;
    const QString reason = Time_Fields(date, time, dateStyle, l.carrierDay, l.carrierSecond);
    if (reason.isEmpty()) out = l.carrierTime();
    return reason;
}

QString Parse_Bill_Amount(const QString& text, QChar decimalMark, QString& out) {
    Bill_Line l;
    const QString reason = Amount_Value(text, decimalMark, l.amount);
    if (reason.isEmpty()) out = l.amountText();
    return reason;
}

// Any style other than "seconds" is read as [h:]mm:ss. The digit limits keep the results within
// int: the largest with hours, 9999:59:59, is 35999999 seconds.
QString Parse_Bill_Duration(const QString& text, const QString& style, int& out) {
    const QStringView t = QStringView(text).trimmed();
    if (style == QLatin1String("seconds")) {
        const std::optional<int> s = Digits(t, 1, 9);
        if (!s) return QStringLiteral("the duration \"%1\" is not whole seconds").arg(text);
        out = *s;
        return {};
    }
    // [h:]mm:ss
    const QString bad = QStringLiteral("the duration \"%1\" is not [h:]mm:ss").arg(text);
    const qsizetype first = t.indexOf(u':');
    if (first < 0) return bad;
    const qsizetype second = t.indexOf(u':', first + 1);
    if (second < 0) {
        // With a single colon the first part is minutes, not hours, and may exceed 59: "90:05" is
        // 90 * 60 + 5 = 5405 seconds.
        const std::optional<int> m = Digits(t.left(first), 1, 5),
                                 s = Digits(t.mid(first + 1), 2, 2);
        if (!m || !s || *s > 59) return bad;
        out = *m * 60 + *s;
        return {};
    }
    if (t.indexOf(u':', second + 1) >= 0) return bad;
    const std::optional<int> h = Digits(t.left(first), 1, 4);
    const std::optional<int> m = Digits(t.mid(first + 1, second - first - 1), 2, 2);
    const std::optional<int> s = Digits(t.mid(second + 1), 2, 2);
    if (!h || !m || !s || *m > 59 || *s > 59) return bad;
    out = *h * 3600 + *m * 60 + *s;
    return {};
}

Parsed_Bill Parse_Bill(const QByteArray& file, const Bill_Format& format) {
    Parsed_Bill p;
    if (file.size() > Bill_Limits::File_Bytes) {
        p.error = QStringLiteral("the file is larger than %1 MiB")
                      .arg(Bill_Limits::File_Bytes / (1024 * 1024));
        return p;
    }
    QByteArrayView bytes(file);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a later call. The conversion happens on assignment to the QString, so hasError()
    // has to be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        p.error = QStringLiteral("the file is not UTF-8 text");
        return p;
    }
    Record_Reader reader(text, format.delimiter);
    Record head;
    bool found = false;
    // Blank lines before the header are passed over. A faulty record does end the search, because
    // it may be the header itself.
    while (reader.next(head))
        if (!Blank(head)) {
            found = true;
            break;
        }
    if (!found) {
        p.error = QStringLiteral("the file is empty");
        return p;
    }
    if (!head.fault.isEmpty()) {
        p.error = QStringLiteral("the header (line %1) cannot be read: %2")
                      .arg(head.line)
                      .arg(head.fault);
        return p;
    }
    const QStringList header = head.fields;
    struct Wanted {
        const QString& name;
        int index = -1;
    };
    Wanted time{format.timeColumn}, date{format.dateColumn}, number{format.numberColumn},
        duration{format.durationColumn}, amount{format.amountColumn}, trunk{format.trunkColumn},
        rate{format.rateColumn};
    for (Wanted* w : {&time, &date, &number, &duration, &amount, &trunk, &rate}) {
        // A column the format leaves blank keeps index -1, which the loop below tests for date,
        // trunk and rate.
        if (w->name.trimmed().isEmpty()) continue;
        w->index = Column(header, w->name);
        if (w->index < 0) {
            p.error = QStringLiteral("the header has no column \"%1\" (the format %2 needs it)")
                          .arg(w->name, format.name);
            return p;
        }
    }
    // Returns the trimmed text even when it is too long, and leaves an earlier reason in place, so
    // a line reports its first problem.
    const auto short_text = [](const QString& value, const char* what, QString& reason) {
        const QString t = value.trimmed();
        if (t.size() > Bill_Limits::Text_Chars && reason.isEmpty())
            reason = QStringLiteral("the %1 is longer than %2 characters")
                         .arg(QLatin1String(what))
                         .arg(Bill_Limits::Text_Chars);
        return t;
    };
    // Trunks and rates repeat: each text is kept once.
    QHash<QString, QString> texts;
    // Qt strings share their data, so handing out the stored copy lets all lines with the same
    // trunk or rate point at one buffer.
    const auto shared = [&texts](const QString& t) {
        auto it = texts.constFind(t);
        if (it == texts.constEnd()) it = texts.insert(t, t);
        return *it;
    };
    Record r;
    while (reader.next(r)) {
        if (Blank(r)) continue;
        if (!r.fault.isEmpty()) {
            p.bad << Bad_Line{r.line, r.fault};
            continue;
        }
        // The indexes were found in the header, so equal counts are what keeps them in range for
        // this record.
        if (r.fields.size() != header.size()) {
            p.bad << Bad_Line{r.line, QStringLiteral("%1 fields where the header has %2")
                                          .arg(r.fields.size())
                                          .arg(header.size())};
            continue;
        }
        Bill_Line l;
        l.lineNumber = r.line;
        QString reason;
        // A blank date must be caught here: passed on as empty, it would make Time_Fields look for
        // a date inside the time field.
        if (date.index >= 0 && r.fields[date.index].trimmed().isEmpty())
            reason = QStringLiteral("no date");
        else
            reason =
                Time_Fields(date.index >= 0 ? r.fields[date.index] : QString(),
                            r.fields[time.index], format.dateStyle, l.carrierDay, l.carrierSecond);
        l.number = short_text(r.fields[number.index], "number", reason);
        if (reason.isEmpty() && l.number.isEmpty()) reason = QStringLiteral("no dialled number");
        if (reason.isEmpty())
            reason =
                Parse_Bill_Duration(r.fields[duration.index], format.durationStyle, l.duration);
        if (reason.isEmpty())
            reason = Amount_Value(r.fields[amount.index], format.decimalMark, l.amount);
        if (trunk.index >= 0) l.trunk = shared(short_text(r.fields[trunk.index], "trunk", reason));
        if (rate.index >= 0) l.rate = shared(short_text(r.fields[rate.index], "rate", reason));
        // Each non-blank record after the header ends up in exactly one of bad and lines, so the
        // two sizes add up to the total that Store_Bill quotes.
        if (!reason.isEmpty()) {
            p.bad << Bad_Line{r.line, reason};
            continue;
        }
        p.lines << l;
    }
    // A file with only malformed lines is not an error at this point; the caller still gets their
    // reasons.
    if (p.lines.isEmpty() && p.bad.isEmpty())
        p.error = QStringLiteral("the file has no lines after its header");
    return p;
}
