#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include "platform/db/result.h"

namespace db {

// A read-only table model over a result, for grids. Header captions default
// to the column names; display text is the server's text, numbers align
// right. Views hide, mask or colour through their own roles or delegates.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setResult(Result result);
    const Result& result() const { return result_; }
    void setCaptions(const QStringList& captions);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Result result_;
    QStringList captions_;
};

}  // namespace db
