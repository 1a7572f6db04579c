#include "platform/db/result.h"

#include <libpq-fe.h>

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
    if (c < 0) throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return c;
}

bool Result::isNull(int row, int column) const {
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
    qint64 v = raw.toLongLong(&ok);
    if (!ok) {
        const double d = raw.toDouble(&ok);
        v = static_cast<qint64>(d);
    }
    return ok ? v : fallback;
}

double Result::toDouble(int row, int column, double fallback) const {
    if (isNull(row, column)) return fallback;
    bool ok = false;
    const double v = QByteArray(PQgetvalue(result_.get(), row, column)).toDouble(&ok);
    return ok ? v : fallback;
}

bool Result::toBool(int row, int column, bool fallback) const {
    if (isNull(row, column)) return fallback;
    const char c = PQgetvalue(result_.get(), row, column)[0];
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

bool Result::isDecimal(int column) const {
    if (!result_ || column < 0 || column >= columns()) return false;
    const Oid type = PQftype(result_.get(), column);
    return type == kFloat4 || type == kFloat8 || type == kNumeric;
}

QVariant Result::value(int row, int column) const {
    if (isNull(row, column)) return {};
    switch (PQftype(result_.get(), column)) {
        case kBool:
            return toBool(row, column);
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return toInt64(row, column);
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return toDouble(row, column);
        case kDate:
            return toDate(row, column);
        case kTimestamp:
        case kTimestampTz:
            return toDateTime(row, column);
        default:
            return text(row, column);
    }
}

QVariant Result::wallClockValue(int row, int column) const {
    if (isNull(row, column)) return {};
    switch (PQftype(result_.get(), column)) {
        case kTimestamp:
        case kTimestampTz:
            return wallClockFromText(PQgetvalue(result_.get(), row, column),
                                     PQgetlength(result_.get(), row, column));
        default:
            return value(row, column);
    }
}

}  // namespace db
