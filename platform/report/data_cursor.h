#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace report {

// A field of the current row as the server wrote it, for writers that copy
// text through unchanged (the CSV export of millions of rows).
struct RawField {
    enum class Kind : quint8 {
        Null,       // SQL NULL
        Text,       // text, varchar, char, name: UTF-8
        Integer,    // int2, int4, int8, oid: digits with an optional minus
        Decimal,    // numeric, float4, float8
        Timestamp,  // timestamp without time zone
        Other       // anything else: read value() instead
    };
    Kind kind = Kind::Other;
    const char* data = nullptr;
    int size = 0;
};

// The rows a report is laid out over, read forward once per layout. Field
// names are compared without regard to case, as the server folds them.
class DataCursor {
public:
    virtual ~DataCursor() = default;

    virtual QStringList fieldNames() const = 0;
    // -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const;
    // Move to the first or the next row; false when there is none.
    virtual bool first() = 0;
    virtual bool next() = 0;
    // The current row's value; a null QVariant for SQL NULL. The engine
    // keeps a time's date and time of day only, so a cursor over server
    // rows gives a timestamp as written, in a Qt::UTC QDateTime.
    virtual QVariant value(int field) const = 0;
    // -1 when the cursor cannot tell in advance.
    virtual qint64 rowCount() const { return -1; }
    // The current row's value as its source wrote it, where that text is
    // exact and the value() is not (a decimal as the doubles nearest it):
    // "85888.57", "1.50". False where value() says it all.
    virtual bool exactText(int field, QString* text) const {
        Q_UNUSED(field);
        Q_UNUSED(text);
        return false;
    }
    // The current row's field as its source wrote it (see RawField); false
    // where the cursor has no such text (value() says it all).
    virtual bool rawField(int field, RawField* out) const {
        Q_UNUSED(field);
        Q_UNUSED(out);
        return false;
    }
};

// Rows held in memory, for tests and small lists built by the program.
class MemoryCursor final : public DataCursor {
public:
    explicit MemoryCursor(QStringList fields, QList<QVariantList> rows = {});

    void addRow(QVariantList row) { rows_.append(std::move(row)); }

    QStringList fieldNames() const override { return fields_; }
    bool first() override;
    bool next() override;
    QVariant value(int field) const override;
    qint64 rowCount() const override { return rows_.size(); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    qsizetype row_ = -1;
};

}  // namespace report
