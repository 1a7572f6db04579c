#include "platform/report/streamed_cursor.h"

#include <QRegularExpression>
#include <atomic>

#include "platform/report/result_cursor.h"

namespace report {

namespace {
std::atomic<quint64> cursorsMade{0};
}  // namespace

StreamedCursor::StreamedCursor(db::Session& session, const QString& select,
                               const db::Params& params, Options options)
    : session_(session), options_(std::move(options)) {
    if (options_.batchRows < 1) options_.batchRows = 1;
    options_.firstBatchRows = qBound(1, options_.firstBatchRows, options_.batchRows);
    name_ = QStringLiteral("report_rows_%1").arg(++cursorsMade);
    quoted_ = session_.quoteIdentifier(name_);
    QString body = select.trimmed();
    while (body.endsWith(QLatin1Char(';'))) body.chop(1);
    // A statement that groups has its first row only once it has read all
    // its input: its plan is chosen for the whole result, not for its first
    // rows as a cursor's usually is (an index walk in the grouping order
    // instead of one hash over the rows: three times slower for an
    // overview). A list of rows gets the plan that starts soonest (an index
    // walk in the report's order in place of one sort of every row: the
    // first rows in tens of milliseconds, the whole about as soon).
    const bool whole = groups(body) || options_.wholeResultPlan;
    session_.execWaiting(QStringLiteral("SET cursor_tuple_fraction = %1")
                             .arg(whole ? QStringLiteral("1") : QStringLiteral("DEFAULT")),
                         {}, options_.timeoutMs, options_.cancelled);
    // Declared inside a read-only transaction, the cursor answers its first
    // FETCH as soon as those rows exist. The COMMIT is sent right behind it:
    // while the first page is laid out, the server runs the statement to its
    // end and keeps the rows (one snapshot) for the FETCHes and rewinds that
    // follow; no transaction stays open while a preview is up. The four are
    // queued together, so no other statement of the session comes between.
    // Inside a caller's transaction the cursor is that transaction's.
    // Not held, the cursor lives in its own transaction to its close.
    ownTransaction_ = !session_.inTransaction();
    const bool held = options_.held || !ownTransaction_;
    std::unique_ptr<db::AsyncQuery> begin;
    if (ownTransaction_)
        begin.reset(
            session_.execAsync(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"),
                               {}, options_.timeoutMs));
    std::unique_ptr<db::AsyncQuery> declare(session_.execAsync(
        QStringLiteral("DECLARE %1 SCROLL CURSOR %2 FOR ")
                .arg(quoted_, held ? QStringLiteral("WITH HOLD") : QStringLiteral("WITHOUT HOLD")) +
            body,
        params, options_.timeoutMs));
    std::unique_ptr<db::AsyncQuery> first(
        session_.execAsync(fetchSql(options_.firstBatchRows), {}, options_.timeoutMs));
    if (ownTransaction_ && held)
        holding_.reset(session_.execAsync(QStringLiteral("COMMIT"), {}, options_.timeoutMs));
    session_.sendQueued();
    open_ = true;
    try {
        if (begin) session_.wait(*begin, options_.cancelled);
        session_.wait(*declare, options_.cancelled);
        batch_ = session_.wait(*first, options_.cancelled);
        batchStart_ = 0;
        arrived(options_.firstBatchRows);
    } catch (...) {
        first.reset();
        declare.reset();
        begin.reset();
        close();
        throw;
    }
    fields_ = batch_.columnNames();
}

StreamedCursor::~StreamedCursor() {
    close();
}

bool StreamedCursor::canStream(const QString& sql) {
    static const QRegularExpression head(QStringLiteral("^[\\s(]*(select|with|values|table)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    return head.match(sql).hasMatch();
}

bool StreamedCursor::groups(const QString& sql) {
    static const QRegularExpression grouping(
        QStringLiteral("\\b(group\\s+by|distinct|count|sum|min|max|avg|bool_and|bool_or|"
                       "string_agg|array_agg)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return grouping.match(sql).hasMatch();
}

void StreamedCursor::close() {
    if (!open_) return;
    open_ = false;
    lose();
    // A COMMIT still running is stopped (the server then keeps nothing);
    // one still queued leaves the queue, and the ROLLBACK below ends it.
    holding_.reset();
    // A cursor not held goes with its transaction, ended below.
    const bool inOwn = ownTransaction_ && session_.inTransaction();
    if (!inOwn || options_.held) {
        try {
            session_.execWaiting(QStringLiteral("CLOSE %1").arg(quoted_), {}, options_.timeoutMs);
        } catch (const db::Error&) {
            // The connection (and the cursor with it) is gone, or a read that
            // failed took the cursor down; either way nothing is left to close.
        }
    }
    // The cursor's transaction, where its COMMIT never ran, must not
    // outlive it on a session others use.
    if (ownTransaction_ && session_.inTransaction()) {
        try {
            session_.execWaiting(QStringLiteral("ROLLBACK"), {}, options_.timeoutMs);
        } catch (const db::Error&) {
        }
    }
}

void StreamedCursor::lose() {
    dropPrefetch();
    batch_ = db::Result();
    row_ = -1;
    atEnd_ = true;
}

void StreamedCursor::dropPrefetch() {
    // A read still queued just leaves the queue; one the server is working
    // on is stopped, and the session takes in its answer before the next.
    while (!ahead_.empty()) ahead_.pop_back();
}

void StreamedCursor::settlePrefetch() {
    while (!ahead_.empty()) {
        const std::unique_ptr<db::AsyncQuery> read = std::move(ahead_.front());
        ahead_.pop_front();
        session_.wait(*read, options_.cancelled);
    }
}

void StreamedCursor::awaitHolding() {
    if (!holding_) return;
    // The COMMIT that keeps the rows: a failure of the statement past the
    // first batch (or its time limit) is its failure.
    const std::unique_ptr<db::AsyncQuery> commit = std::move(holding_);
    session_.wait(*commit, options_.cancelled);
}

db::Result StreamedCursor::run(const QString& sql) {
    if (!open_) return db::Result();
    try {
        awaitHolding();
        return session_.execWaiting(sql, {}, options_.timeoutMs, options_.cancelled);
    } catch (...) {
        lose();
        throw;
    }
}

QString StreamedCursor::fetchSql(int rows) const {
    return QStringLiteral("FETCH FORWARD %1 FROM %2").arg(rows).arg(quoted_);
}

void StreamedCursor::fetch(int rows) {
    dropPrefetch();
    // The batch read before is let go first.
    batch_ = db::Result();
    batch_ = run(fetchSql(rows));
    arrived(rows);
}

void StreamedCursor::arrived(int asked) {
    asked_ = asked;
    row_ = 0;
    atEnd_ = batch_.rows() == 0;
    prefetch();
}

void StreamedCursor::prefetch() {
    if (!open_) return;
    // A batch cut short was the last; a read sent beyond it finds nothing.
    if (batch_.rows() < asked_) {
        if (!ahead_.empty()) {
            try {
                settlePrefetch();
            } catch (...) {
                lose();
                throw;
            }
        }
        return;
    }
    const size_t depth = options_.held ? 1 : 2;
    if (ahead_.size() >= depth) return;
    while (ahead_.size() < depth)
        ahead_.push_back(std::unique_ptr<db::AsyncQuery>(
            session_.execAsync(fetchSql(options_.batchRows), {}, options_.timeoutMs)));
    session_.sendQueued();
}

void StreamedCursor::takePrefetched() {
    if (ahead_.empty()) {
        fetch(options_.batchRows);
        return;
    }
    const std::unique_ptr<db::AsyncQuery> read = std::move(ahead_.front());
    ahead_.pop_front();
    batch_ = db::Result();
    try {
        awaitHolding();
        batch_ = session_.wait(*read, options_.cancelled);
    } catch (...) {
        lose();
        throw;
    }
    arrived(options_.batchRows);
}

db::Result StreamedCursor::readAll() {
    if (open_ && !options_.held) {
        try {
            settlePrefetch();
        } catch (...) {
            lose();
            throw;
        }
    }
    lose();
    atEnd_ = false;
    batchStart_ = -1;  // first() must move back
    run(QStringLiteral("MOVE ABSOLUTE 0 IN %1").arg(quoted_));
    db::Result all = run(QStringLiteral("FETCH ALL FROM %1").arg(quoted_));
    run(QStringLiteral("MOVE ABSOLUTE 0 IN %1").arg(quoted_));
    return all;
}

bool StreamedCursor::first() {
    if (!open_) return false;
    if (batchStart_ != 0) {
        // The reads sent ahead are for rows further on.
        if (options_.held) {
            dropPrefetch();
        } else {
            try {
                settlePrefetch();
            } catch (...) {
                lose();
                throw;
            }
        }
        run(QStringLiteral("MOVE ABSOLUTE 0 IN %1").arg(quoted_));
        batchStart_ = 0;
        fetch(options_.firstBatchRows);
    }
    row_ = 0;
    atEnd_ = batch_.rows() == 0;
    return !atEnd_;
}

bool StreamedCursor::next() {
    if (!open_ || atEnd_) return false;
    if (batchStart_ < 0) return first();
    ++row_;
    if (row_ < batch_.rows()) return true;
    if (batch_.rows() < asked_) {
        atEnd_ = true;
        return false;
    }
    batchStart_ += batch_.rows();
    takePrefetched();
    return !atEnd_;
}

QVariant StreamedCursor::value(int field) const {
    return onRow() ? batch_.wallClockValue(row_, field) : QVariant();
}

bool StreamedCursor::exactText(int field, QString* text) const {
    // The decimal types only (read as doubles); no number is parsed here.
    if (!onRow() || !batch_.isDecimal(field) || batch_.isNull(row_, field)) return false;
    *text = batch_.text(row_, field);
    return true;
}

bool StreamedCursor::rawField(int field, RawField* out) const {
    if (!onRow() || field < 0 || field >= batch_.columns()) return false;
    *out = rawFieldOf(batch_, row_, field);
    return true;
}

}  // namespace report
