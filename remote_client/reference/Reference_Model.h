#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>

#include "platform/db/result.h"
#include "remote_client/reference/Reference_Description.h"

// The rows of a reference list: the described columns over one result, read
// in place (no copy of the rows, so a list of 100 000 entries costs one
// result). Hidden columns of the result stay readable through text().
class Reference_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Reference_Model(QList<Reference_Column> columns, QObject* parent = nullptr);

    void setResult(db::Result result);
    const db::Result& result() const { return result_; }
    const QList<Reference_Column>& columns() const { return columns_; }

    // A result column's text in a row; "" for an unknown column or row.
    QString text(int row, const QString& field) const;
    // Every column of a row as typed values (texts trimmed).
    Reference_Values rowValues(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<Reference_Column> columns_;
    QList<int> fieldIndex_;  // result column of each described column
    db::Result result_;
    QIcon marker_;
};
