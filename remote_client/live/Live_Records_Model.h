#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include "remote_client/live_grid/Live_Column.h"

namespace db {
class AsyncQuery;
class Error;
class Result;
class Session;
struct PreparedStatement;
}  // namespace db

// How a live records grid reads: rows per statement and pages kept at most.
struct Live_Records_Paging {
    int pageRows = 200;
    int heldPages = 12;
};

// The `count` newest calls of TelephoneCalls, oldest first (the newest is the
// last row), read from the server a page at a time as the grid shows them, so
// memory and the time to the first rows stay the same for any count.
//
// A read starts with the newest page; the row count, min(count, calls in the
// table), follows from a second statement and grows the grid upwards. Every
// other page is read when the view first asks for one of its rows: from a
// neighbouring page's edge through the CallDateTime index (keyset), or, for
// a jump, by counting on the index alone from the nearest known edge and a
// short offset among calls of the same second. Rows are ordered by
// CallDateTime, then TelephoneCallID, and counted from the newest call at the
// start of the read, so calls arriving later do not shift the pages.
//
// Only a few pages near the rows last asked for are held; farther ones are
// dropped and read again when needed. A row not held yet shows "…" until its
// page arrives. One statement runs at a time, always through the session's
// asynchronous path; none starts while the session runs another statement.
// A page far from the rows now asked for is cancelled.
//
// A failed statement empties the grid and is reported by Read_Failed; a
// cancelled one is not a failure. Not thread-safe: UI thread only.
class Live_Records_Model : public QAbstractTableModel {
    Q_OBJECT
public:
    Live_Records_Model(db::Session& session, QList<Live_Column> columns, QObject* parent = nullptr,
                       Live_Records_Paging paging = {});
    ~Live_Records_Model() override;

    // Starts reading the `count` newest calls (below 0: none); ends any read
    // still running.
    void Read(int count);
    // Empties the grid and stops any statement.
    void clear();

    // True while a statement runs or a page is still to be read.
    bool busy() const;
    // True once the first page and the row count are in.
    bool countKnown() const { return stage_ == Stage::Paging; }

    const QList<Live_Column>& columns() const { return columns_; }
    const Live_Records_Paging& paging() const { return paging_; }
    bool held(int row) const;
    // Rows held in memory, whatever the row count.
    int heldRows() const;
    // The shown text of a held row's cell; empty for a row not held.
    QString text(int row, int column) const;
    qint64 callId(int row) const;  // -1 for a row not held

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The newest page is in (or the read found no calls): the last row is
    // the newest call.
    void Newest_Ready();
    // The row count is final; rows above the newest page were inserted.
    void Count_Known();
    // Rows `first` to `last` came in.
    void Page_Arrived(int first, int last);
    // `connectionLost`: the server could not be reached (db::Error).
    void Read_Failed(const QString& message, bool connectionLost);

private:
    struct Row {
        qint64 id = -1;
        QString time;  // CallDateTime as the server writes it
        QStringList texts;
    };
    struct Key {
        QString time;
        qint64 id = -1;
    };
    enum class Stage { Idle, First, Count, Paging };

    void schedule(int delayMs = 0) const;
    void step();
    void stepPaging();
    void startFirst();
    void startCount();
    void startPage(int page);
    void run(const db::PreparedStatement& statement, const QList<QVariant>& params,
             std::function<void(const db::Result&)> handler);
    void firstRead(const db::Result& result);
    void countRead(const db::Result& result);
    void pageRead(int page, bool ascending, const db::Result& result);
    void failed(const db::Error& error);
    void stopQuery();
    void reset(int asked);
    QList<Row> takeRows(const db::Result& result) const;
    void keep(int page, QList<Row> rows);

    int rankOf(int row) const { return count_ - 1 - row; }
    int rowOf(qint64 rank) const { return static_cast<int>(count_ - 1 - rank); }
    int pageOf(int row) const { return rankOf(row) / paging_.pageRows; }
    int pageSize(int page) const;
    const Row* rowAt(int row) const;

    db::Session& session_;
    QList<Live_Column> columns_;
    Live_Records_Paging paging_;
    Stage stage_ = Stage::Idle;
    int asked_ = 0;                // the count the user asked for
    int count_ = 0;                // rows shown
    QMap<int, QList<Row>> pages_;  // by page number; page 0 holds the newest calls
    QMap<qint64, Key> edges_;      // keys of known rows by rank (0 = the newest)
    mutable QSet<int> wanted_;     // pages asked for and not held
    mutable int focusRow_ = -1;    // the row the view asked for last
    mutable QTimer stepTimer_;
    QPointer<db::AsyncQuery> query_;
    int queryPage_ = -1;
};
