#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <functional>

#include "platform/db/session.h"
#include "remote_client/live_grid/Live_Column.h"

namespace db {
class Result;
}

// The statement of the live grids: the `count` newest calls through the
// CallDateTime index, returned oldest first. The record number breaks ties
// of calls in the same second, so consecutive reads agree on which calls
// are the newest and in what order. $1 is the count.
// A prepared statement with a generic plan: it runs every few seconds, and
// planning it over every month table of the calls would take longer than
// running it.
// Each row also says whether the call raised an alert (Raised_Alert).
db::PreparedStatement Live_Data_Statement(const QString& alias);
// The Raised_Alert column of a read of the calls named `alias`.
QString Raised_Alert_Column(const QString& alias);
// The same read limited to the calls from $2 (a CallDateTime) on. Once the
// grid holds `count` calls, the newest `count` are among those from its
// oldest call on, unless calls it shows were deleted or moved back in time:
// then fewer than `count` come back and the whole read is needed. The
// limit leaves the older month tables out of the run, which a refresh over
// years of calls otherwise opens every few seconds.
db::PreparedStatement Live_Data_Since_Statement(const QString& alias);

// The calls of a live grid. A new read replaces the rows in place: rows of
// calls still present stay (and keep their selection), calls gone are
// removed, new ones inserted, so a refresh does not reset the view.
// Highlights are worked out once per call as it arrives, not at every paint,
// and only for the columns that are shown: a cell of a hidden column is
// tested when its column is shown.
class Live_Calls_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    // Decides whether a cell of a highlighted column is drawn in its colour.
    using Highlight_Test = std::function<bool(Live_Highlight kind, const QString& text)>;
    // True for every cell of a call that raised an alert; such rows are
    // drawn on a red background.
    static constexpr int Live_Alert_Role = Qt::UserRole + 1;

    explicit Live_Calls_Model(QList<Live_Column> columns, QObject* parent = nullptr);
    ~Live_Calls_Model() override;

    const QList<Live_Column>& columns() const { return columns_; }

    // Cells of columns with a highlight kind are tested as rows arrive and
    // drawn in that kind's colour when the test says so.
    void setHighlighting(Highlight_Test test, QColor cost, QColor duration, QColor ring);
    // Which columns are shown (in column order); only their cells are tested.
    // Until told, every column counts as shown.
    void setTestedColumns(const QList<bool>& shown);

    // Takes the rows of a read of whole call records.
    void Replace_Rows(const db::Result& result);
    void clear();

    // The shown text of a cell (the call type for the picture column).
    QString text(int row, int column) const;
    bool highlighted(int row, int column) const;
    qint64 callId(int row) const;
    bool alerted(int row) const { return row >= 0 && row < rows_.size() && rows_[row].alerted; }
    // The server's text of the oldest row's CallDateTime; empty without rows.
    const QString& oldestCallTime() const { return oldestCallTime_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        qint64 id = -1;
        QStringList texts;
        quint32 highlights = 0;  // bit per column
        quint32 tested = 0;      // bit per column whose cell went through its test
        bool alerted = false;    // the call raised an alert
    };

    // The result's row as shown, its highlights tested.
    Row makeRow(const db::Result& result, int row, const QList<int>& fields, int idField,
                int alertField) const;
    // True when the result's row has the cells and the alert `shown` has.
    bool sameRow(const Row& shown, const db::Result& result, int row, const QList<int>& fields,
                 int alertField) const;
    // Tests the cells of shown columns not tested yet; true when a bit changed.
    bool applyHighlights(Row& row) const;
    // The rows moved up by the calls gone at the top, the new calls added
    // below; false, changing nothing, when the incoming calls are not the
    // shown ones so moved.
    bool shiftRows(const db::Result& result, const QList<qint64>& incoming,
                   const QList<int>& fields, int idField, int alertField);
    QColor colourFor(Live_Highlight kind) const;

    QList<Live_Column> columns_;
    QList<Row> rows_;
    QString oldestCallTime_;
    Highlight_Test test_;
    quint32 testedColumns_ = ~0u;
    QColor costColour_, durationColour_, ringColour_;
    QIcon out_, in_, unanswered_;
};
