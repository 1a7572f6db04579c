#pragma once

#include <QList>
#include <QStringList>
#include <QVariant>

namespace report {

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
