#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

struct pg_result;

namespace db {

// A statement's rows, owned and read-only. Columns are found by name without
// regard to case, since the server folds unquoted identifiers.
class Result {
public:
    Result() = default;
    explicit Result(pg_result* result);

    int rows() const;
    int columns() const;
    qint64 affectedRows() const;  // rows inserted, updated or deleted
    bool empty() const { return rows() == 0; }

    // Column index by name, -1 when the result has no such column.
    int column(const QString& name) const;
    QString columnName(int column) const;
    QStringList columnNames() const;

    bool isNull(int row, int column) const;
    bool isNull(int row, const QString& name) const { return isNull(row, need(name)); }

    // The value as the server sent it ("" for NULL).
    QString text(int row, int column) const;
    QString text(int row, const QString& name) const { return text(row, need(name)); }

    qint64 toInt64(int row, int column, qint64 fallback = 0) const;
    int toInt(int row, int column, int fallback = 0) const {
        return static_cast<int>(toInt64(row, column, fallback));
    }
    double toDouble(int row, int column, double fallback = 0) const;
    // The value read as a number; none for NULL or a text that is not one.
    std::optional<double> number(int row, int column) const;
    bool toBool(int row, int column, bool fallback = false) const;
    QDateTime toDateTime(int row, int column) const;
    QDate toDate(int row, int column) const;

    int toInt(int row, const QString& name, int fallback = 0) const {
        return toInt(row, need(name), fallback);
    }
    qint64 toInt64(int row, const QString& name, qint64 fallback = 0) const {
        return toInt64(row, need(name), fallback);
    }
    double toDouble(int row, const QString& name, double fallback = 0) const {
        return toDouble(row, need(name), fallback);
    }
    bool toBool(int row, const QString& name, bool fallback = false) const {
        return toBool(row, need(name), fallback);
    }
    QDateTime toDateTime(int row, const QString& name) const { return toDateTime(row, need(name)); }

    // The value converted by the column's server type: integers, floating
    // point and numeric as numbers, booleans, dates and timestamps; a null
    // QVariant for NULL.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString& name) const { return value(row, need(name)); }
    // As value(), with a timestamp as its wall-clock time in a Qt::UTC
    // QDateTime (wallClockFromText): for readers that keep only the wall
    // clock, such as the report engine, which reads millions of them.
    QVariant wallClockValue(int row, int column) const;

    // The value's bytes as the server sent them (UTF-8 text), with their
    // length; null for NULL. Valid while this result lives.
    const char* rawText(int row, int column, int* length) const;
    // The column's server type (its OID); 0 without such a column.
    unsigned typeOid(int column) const;

    // A described statement's parameters' server types ($1 first); none
    // for a result of rows.
    QList<unsigned> parameterTypes() const;

    // A value of server type `type` in its text form, converted as value()
    // and wallClockValue() convert a column's: for rows that come as text
    // outside a result (COPY).
    static QVariant valueOfText(unsigned type, const char* text, int length);
    static QVariant wallClockValueOfText(unsigned type, const char* text, int length);
    // True for the floating-point and numeric types (see isDecimal()).
    static bool isDecimalType(unsigned type);

    // True for the integer, floating-point and numeric column types.
    bool isNumeric(int column) const;
    // True for the floating-point and numeric types: those value() gives as
    // a double.
    bool isDecimal(int column) const;

private:
    int need(const QString& name) const;  // throws db::Error for an unknown column

    std::shared_ptr<pg_result> result_;
    QHash<QString, int> columnsByName_;
};

}  // namespace db
