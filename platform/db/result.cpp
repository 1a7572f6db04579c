/*
 * Takes ownership of a libpq result and turns its text cells into Qt and C++ values. The
 * constructor sets up the shared handle and a map from lower-cased column names to indexes, and
 * neither changes afterwards. Copies share the one pg_result, which PQclear frees when the last of
 * them goes. Each cell reader first asks isNull(), which also covers a missing result and bad
 * indexes, and only then touches libpq's buffer. The generic readers pick the conversion by the
 * column's type OID and pass the bytes to static converters, which work equally on text that
 * belongs to no result.
 */
#include "platform/db/result.h"

#include <libpq-fe.h>

#include <charconv>
#include <system_error>

#include "platform/db/error.h"
#include "platform/db/timestamp_text.h"

namespace db {

namespace {
// Type OIDs of the server's built-in types that the program reads.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kOid = 26;

}  // namespace

Result::Result(pg_result* result) : result_(result, PQclear) {
    if (!result) return;
    const int n = PQnfields(result);
    for (int c = 0; c < n; ++c) {
        const QString name = QString::fromUtf8(PQfname(result, c)).toLower();
        // The first column of a repeated name wins: for "SELECT a.id, b.id" the name "id" finds
        // column 0, and column 1 can be read only by its index.
        if (!columnsByName_.contains(name)) columnsByName_.insert(name, c);
    }
}

int Result::rows() const {
    return result_ ? PQntuples(result_.get()) : 0;
}
int Result::columns() const {
    return result_ ? PQnfields(result_.get()) : 0;
}

qint64 Result::affectedRows() const {
    if (!result_) return 0;
    const char* count = PQcmdTuples(result_.get());
    // libpq gives the count as text, "5" after an insert of five rows, and an empty string for
    // commands that have no count, such as CREATE TABLE; those yield 0.
    return count && *count ? QByteArray(count).toLongLong() : 0;
}

int Result::column(const QString& name) const {
    return columnsByName_.value(name.toLower(), -1);
}

QString Result::columnName(int column) const {
    return result_ ? QString::fromUtf8(PQfname(result_.get(), column)) : QString();
}

QStringList Result::columnNames() const {
    QStringList names;
    for (int c = 0; c < columns(); ++c) names << columnName(c);
    return names;
}

int Result::need(const QString& name) const {
    const int c = column(name);
    // Throwing matters here: isNull() takes a column of -1 for NULL, so a misspelt name would
    // otherwise quietly read as empty values and fallbacks.
    if (c < 0) throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return c;
}

bool Result::isNull(int row, int column) const {
    // The range checks must stand before PQgetisnull, which is reached only with valid indexes. A
    // cell outside the result counts as NULL, so the readers return their fallback or an empty
    // value for it.
    return !result_ || row < 0 || row >= rows() || column < 0 || column >= columns() ||
           PQgetisnull(result_.get(), row, column);
}

QString Result::text(int row, int column) const {
    if (isNull(row, column)) return {};
    return QString::fromUtf8(PQgetvalue(result_.get(), row, column),
                             PQgetlength(result_.get(), row, column));
}

const char* Result::rawText(int row, int column, int* length) const {
    if (isNull(row, column)) {
        *length = 0;
        // A null pointer means NULL; an empty string comes back as a valid pointer with length 0.
        return nullptr;
    }
    *length = PQgetlength(result_.get(), row, column);
    return PQgetvalue(result_.get(), row, column);
}

unsigned Result::typeOid(int column) const {
    if (!result_ || column < 0 || column >= columns()) return 0;
    return PQftype(result_.get(), column);
}

qint64 Result::toInt64(int row, int column, qint64 fallback) const {
    if (isNull(row, column)) return fallback;
    bool ok = false;
    const QByteArray raw(PQgetvalue(result_.get(), row, column));
    // Whole numbers are parsed as integers first, which keeps all 64 bits; a double is exact only
    // up to 2^53. Text such as "12.75" fails here and goes through the double below, which cuts
    // towards zero: 12, and "-3.9" gives -3.
    qint64 v = raw.toLongLong(&ok);
    if (!ok) {
        const double d = raw.toDouble(&ok);
        v = static_cast<qint64>(d);
    }
    return ok ? v : fallback;
}

double Result::toDouble(int row, int column, double fallback) const {
    return number(row, column).value_or(fallback);
}

std::optional<double> Result::number(int row, int column) const {
    if (isNull(row, column)) return std::nullopt;
    const char* const text = PQgetvalue(result_.get(), row, column);
    const char* const end = text + PQgetlength(result_.get(), row, column);
    // A count, a sum or a plain number as the server writes it ("17", "-3",
    // "566.75", "1e+20") straight from its bytes; anything else (blanks,
    // "NaN", "Infinity", texts) through Qt's parser, which copies the bytes
    // and goes through its locale code: most of a dashboard chart's time on
    // this side of the wire.
    const char* const digits = text != end && *text == '-' ? text + 1 : text;
    // from_chars also accepts "inf" and "nan", so a digit is required first. It reads the minus
    // sign itself, hence it is given text and not digits.
    if (digits != end && *digits >= '0' && *digits <= '9') {
        double v = 0;
        const auto [stop, error] = std::from_chars(text, end, v);
        // The whole cell must be used up: for "2024-01-05" parsing stops after 2024, so the text
        // goes on to Qt's parser, which refuses it.
        if (error == std::errc() && stop == end) return v;
    }
    bool ok = false;
    const double v = QByteArray::fromRawData(text, int(end - text)).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

bool Result::toBool(int row, int column, bool fallback) const {
    if (isNull(row, column)) return fallback;
    const char c = PQgetvalue(result_.get(), row, column)[0];
    // The fallback stands for NULL only; any other first character, such as the server's "f",
    // gives false even when the fallback is true.
    return c == 't' || c == 'T' || c == '1' || c == 'y' || c == 'Y';
}

QDateTime Result::toDateTime(int row, int column) const {
    if (isNull(row, column)) return {};
    return timestampFromText(PQgetvalue(result_.get(), row, column),
                             PQgetlength(result_.get(), row, column));
}

QDate Result::toDate(int row, int column) const {
    if (isNull(row, column)) return {};
    return dateFromText(PQgetvalue(result_.get(), row, column),
                        PQgetlength(result_.get(), row, column));
}

bool Result::isNumeric(int column) const {
    if (!result_ || column < 0 || column >= columns()) return false;
    switch (PQftype(result_.get(), column)) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return true;
        default:
            return false;
    }
}

bool Result::isDecimalType(unsigned type) {
    return type == kFloat4 || type == kFloat8 || type == kNumeric;
}

bool Result::isDecimal(int column) const {
    if (!result_ || column < 0 || column >= columns()) return false;
    return isDecimalType(PQftype(result_.get(), column));
}

QList<unsigned> Result::parameterTypes() const {
    QList<unsigned> types;
    if (!result_) return types;
    // Only the result of describing a prepared statement carries parameters; for others libpq
    // reports 0 and the list stays empty.
    const int n = PQnparams(result_.get());
    for (int i = 0; i < n; ++i) types << PQparamtype(result_.get(), i);
    return types;
}

QVariant Result::valueOfText(unsigned type, const char* text, int length) {
    if (!text) return {};
    switch (type) {
        case kBool: {
            // The length is checked because the text may be empty and, coming from outside a
            // result, need not end in a zero byte.
            const char c = length > 0 ? text[0] : '\0';
            return c == 't' || c == 'T' || c == '1' || c == 'y' || c == 'Y';
        }
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            bool ok = false;
            const QByteArray raw = QByteArray::fromRawData(text, length);
            qint64 v = raw.toLongLong(&ok);
            if (!ok) {
                const double d = raw.toDouble(&ok);
                v = static_cast<qint64>(d);
            }
            // Unreadable text becomes 0 here, not a null QVariant, unlike number(), which returns
            // nullopt. The cast keeps the QVariant's type at qint64.
            return ok ? v : qint64(0);
        }
        case kFloat4:
        case kFloat8:
        case kNumeric: {
            bool ok = false;
            // A numeric becomes a double too, so digits beyond about 15 significant ones can be
            // lost; text() keeps them.
            const double v = QByteArray::fromRawData(text, length).toDouble(&ok);
            return ok ? v : 0.0;
        }
        case kDate:
            return dateFromText(text, length);
        case kTimestamp:
        case kTimestampTz:
            return timestampFromText(text, length);
        default:
            return QString::fromUtf8(text, length);
    }
}

QVariant Result::wallClockValueOfText(unsigned type, const char* text, int length) {
    // Null text and all other types, dates included, fall through to valueOfText(), so the two
    // converters differ only for timestamps.
    if (text && (type == kTimestamp || type == kTimestampTz))
        return wallClockFromText(text, length);
    return valueOfText(type, text, length);
}

QVariant Result::value(int row, int column) const {
    if (isNull(row, column)) return {};
    return valueOfText(PQftype(result_.get(), column), PQgetvalue(result_.get(), row, column),
                       PQgetlength(result_.get(), row, column));
}

QVariant Result::wallClockValue(int row, int column) const {
    if (isNull(row, column)) return {};
    return wallClockValueOfText(PQftype(result_.get(), column),
                                PQgetvalue(result_.get(), row, column),
                                PQgetlength(result_.get(), row, column));
}

}  // namespace db
