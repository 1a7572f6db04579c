#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/db/async_query.h"
#include "platform/db/result.h"
#include "platform/db/session.h"
#include "platform/report/data_cursor.h"

namespace report {

// A statement's rows read from a server-side cursor a batch at a time, so a
// report of millions of lines holds two batches in memory, not its whole
// result. The cursor is declared SCROLL in a read-only repeatable-read
// transaction, so every read sees one snapshot and first() reads the same
// rows again (the CSV export after the layout). Held (the default), it is
// declared WITH HOLD and the transaction is committed right behind the
// first FETCH: the first rows come as soon as they exist, the server then
// keeps the rows, and nothing stays open while a preview is up. Not held,
// the transaction stays open until close() and each FETCH runs the
// statement on as far as its rows: a run that nobody looks at while it
// reads (the runner's files) gets every batch as soon as it exists.
//
// The first batch is short, so that the first page is out soon. As each
// batch arrives the read of the next is sent, and the server works on it
// while this one is laid out; at most that one read is outstanding, two
// for a cursor not held (the server then runs the statement on while the
// client still takes in the batch before).
//
// Each wait goes through the session (Session::wait), so the windows keep
// painting and `cancelled` is polled during every fetch; a failed, timed-out
// or cancelled read throws db::Error from first() or next(), after which the
// cursor has no current row. Values and exact texts are those of
// ResultCursor over the same rows.
//
// The server-side cursor lives until close() or the destructor; it is named
// uniquely within the process, hence within its session.
struct StreamOptions {
    int batchRows = 4000;
    int timeoutMs = 0;                // each statement's limit; <= 0 the session's
    std::function<bool()> cancelled;  // a true answer stops the waiting read
    int firstBatchRows = 500;         // the first read's rows (at most batchRows)
    bool held = true;                 // kept by the server past the transaction (see above)
    // Planned for its whole result, not for its first rows: for a reader
    // that takes the rows faster than the server finds them in order (a
    // CSV written straight from them). A statement that groups always is.
    bool wholeResultPlan = false;
};

class StreamedCursor final : public DataCursor {
public:
    using Options = StreamOptions;

    // Declares the cursor over `select` (one SELECT or WITH statement, no
    // trailing semicolon needed) and reads the first batch. Throws
    // db::Error, leaving no cursor behind on the server.
    StreamedCursor(db::Session& session, const QString& select, const db::Params& params = {},
                   Options options = {});
    ~StreamedCursor() override;
    StreamedCursor(const StreamedCursor&) = delete;
    StreamedCursor& operator=(const StreamedCursor&) = delete;

    // Whether a statement can be read through such a cursor: a SELECT, a
    // WITH … SELECT, a VALUES or a TABLE. Others run as plain statements.
    static bool canStream(const QString& sql);
    // Whether a statement groups or totals its rows (GROUP BY, DISTINCT or
    // an aggregate anywhere in it): its plan is then made for the whole
    // result, else for its first rows.
    static bool groups(const QString& sql);

    // Closes the server-side cursor; further reads find no rows. A failure
    // is not reported: a lost connection took the cursor with it.
    void close();
    bool isOpen() const { return open_; }
    QString name() const { return name_; }

    // Every row again in one result, for a caller that keeps a copy (tests);
    // the position is then before the first row. Throws as first() does.
    db::Result readAll();

    QStringList fieldNames() const override { return fields_; }
    bool first() override;
    bool next() override;
    QVariant value(int field) const override;
    bool exactText(int field, QString* text) const override;
    bool rawField(int field, RawField* out) const override;

private:
    db::Result run(const QString& sql);
    QString fetchSql(int rows) const;
    // Reads `rows` rows and waits for them; then sends the read after them.
    void fetch(int rows);
    // The batch sent for ahead becomes the current one.
    void takePrefetched();
    // A batch read with `asked` rows is the current one: its first row is
    // current, and the read after it is sent.
    void arrived(int asked);
    void prefetch();
    // Waits for the COMMIT sent behind the first FETCH; throws its failure.
    void awaitHolding();
    // Drops the reads sent ahead (asking the server to stop any that runs).
    void dropPrefetch();
    // Takes in the answers of the reads sent ahead and lets them go: a
    // cursor in its own open transaction must not see a read stopped,
    // which would end the transaction and the cursor with it.
    void settlePrefetch();
    void lose();
    bool onRow() const { return row_ >= 0 && row_ < batch_.rows(); }

    db::Session& session_;
    Options options_;
    QString name_;
    QString quoted_;
    bool open_ = false;
    QStringList fields_;
    db::Result batch_;
    int asked_ = 0;          // rows the current batch was read with
    qint64 batchStart_ = 0;  // row number (0-based) of the batch's first row
    int row_ = -1;           // within the batch
    bool atEnd_ = false;
    std::deque<std::unique_ptr<db::AsyncQuery>> ahead_;  // the next batches' reads, as sent
    // The COMMIT that ends the cursor's transaction, until it has answered.
    std::unique_ptr<db::AsyncQuery> holding_;
    bool ownTransaction_ = false;  // BEGIN and COMMIT are the cursor's
};

}  // namespace report
