#pragma once

#include "platform/db/result.h"
#include "platform/report/data_cursor.h"

namespace report {

// The kind of RawField a column of server type `type` gives.
RawField::Kind rawFieldKind(unsigned type);

// The field `column` of `result`'s row `row`, typed by its server type.
RawField rawFieldOf(const db::Result& result, int row, int column);

// A statement's rows as a report dataset. The result is shared, not copied.
class ResultCursor final : public DataCursor {
public:
    explicit ResultCursor(db::Result result) : result_(std::move(result)) {}

    QStringList fieldNames() const override { return result_.columnNames(); }
    int fieldIndex(const QString& name) const override { return result_.column(name); }
    bool first() override;
    bool next() override;
    QVariant value(int field) const override { return result_.wallClockValue(row_, field); }
    qint64 rowCount() const override { return result_.rows(); }
    // Numeric columns as the server wrote them, every decimal kept.
    bool exactText(int field, QString* text) const override;
    bool rawField(int field, RawField* out) const override;

private:
    db::Result result_;
    int row_ = -1;
};

}  // namespace report
