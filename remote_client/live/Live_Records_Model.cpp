#include "remote_client/live/Live_Records_Model.h"

#include <QColor>
#include <algorithm>
#include <limits>

#include "platform/db/async_query.h"
#include "platform/db/session.h"

namespace {

// The statements run as prepared statements with generic plans: a grid
// scrolled through reads page after page, and each would otherwise be
// planned again over every month table of the calls. The generic plans keep
// to the CallDateTime index and skip the months the keys rule out when they
// start.

// The newest calls: the first page of every read.
const db::PreparedStatement Newest_Page(
    QStringLiteral("live_records_newest_page"),
    QStringLiteral("SELECT * FROM TelephoneCalls ORDER BY CallDateTime DESC, TelephoneCallID DESC "
                   "LIMIT $1::bigint"));

// min($3, calls up to the newest call of the read, key $1, $2): the calls of
// that second up to it, and the older ones counted on the index alone.
const db::PreparedStatement Row_Count(
    QStringLiteral("live_records_row_count"),
    QStringLiteral(
        "SELECT LEAST($3::bigint, "
        "(SELECT count(*) FROM TelephoneCalls WHERE CallDateTime = $1::timestamp "
        "AND TelephoneCallID <= $2::bigint) + "
        "(SELECT count(*) FROM (SELECT 1 FROM TelephoneCalls WHERE CallDateTime < $1::timestamp "
        "ORDER BY CallDateTime DESC LIMIT $3::bigint) AS older))"));

// The $3 calls just older than the call with key $1, $2.
const db::PreparedStatement Older_Page(
    QStringLiteral("live_records_older_page"),
    QStringLiteral("SELECT * FROM TelephoneCalls WHERE CallDateTime <= $1::timestamp "
                   "AND (CallDateTime, TelephoneCallID) < ($1::timestamp, $2::bigint) "
                   "ORDER BY CallDateTime DESC, TelephoneCallID DESC LIMIT $3::bigint"));

// The $3 calls just newer than the call with key $1, $2, oldest first.
const db::PreparedStatement Newer_Page(
    QStringLiteral("live_records_newer_page"),
    QStringLiteral("SELECT * FROM TelephoneCalls WHERE CallDateTime >= $1::timestamp "
                   "AND (CallDateTime, TelephoneCallID) > ($1::timestamp, $2::bigint) "
                   "ORDER BY CallDateTime, TelephoneCallID LIMIT $3::bigint"));

// $4 calls from the $3-th call older than the call with key $1, $2 (0: that
// call itself). A plain OFFSET would fetch every skipped row from the table;
// here the skipped rows are counted on the CallDateTime index only: the
// second at that depth, then how many calls are newer than that second, so
// the offset that reads rows is only the calls within that second.
const db::PreparedStatement Far_Page(
    QStringLiteral("live_records_far_page"),
    QStringLiteral(
        "WITH later AS (SELECT count(*) AS n FROM TelephoneCalls "
        "WHERE CallDateTime = $1::timestamp AND TelephoneCallID > $2::bigint), "
        "depth AS (SELECT CallDateTime AS t FROM TelephoneCalls WHERE CallDateTime <= "
        "$1::timestamp "
        "ORDER BY CallDateTime DESC OFFSET $3::bigint + (SELECT n FROM later) LIMIT 1), "
        "newer AS (SELECT count(*) AS n FROM TelephoneCalls "
        "WHERE CallDateTime > (SELECT t FROM depth) AND CallDateTime <= $1::timestamp) "
        "SELECT * FROM TelephoneCalls WHERE CallDateTime <= (SELECT t FROM depth) "
        "ORDER BY CallDateTime DESC, TelephoneCallID DESC "
        "OFFSET $3::bigint + (SELECT n FROM later) - (SELECT n FROM newer) LIMIT $4::bigint"));

// The same towards newer calls, oldest first: $4 calls from the $3-th call
// newer than the call with key $1, $2 (0: that call itself). With the key
// '-infinity', 0 it counts from the oldest call of the table.
const db::PreparedStatement Far_Newer_Page(
    QStringLiteral("live_records_far_newer_page"),
    QStringLiteral(
        "WITH earlier AS (SELECT count(*) AS n FROM TelephoneCalls "
        "WHERE CallDateTime = $1::timestamp AND TelephoneCallID < $2::bigint), "
        "depth AS (SELECT CallDateTime AS t FROM TelephoneCalls WHERE CallDateTime >= "
        "$1::timestamp "
        "ORDER BY CallDateTime OFFSET $3::bigint + (SELECT n FROM earlier) LIMIT 1), "
        "older AS (SELECT count(*) AS n FROM TelephoneCalls "
        "WHERE CallDateTime < (SELECT t FROM depth) AND CallDateTime >= $1::timestamp) "
        "SELECT * FROM TelephoneCalls WHERE CallDateTime >= (SELECT t FROM depth) "
        "ORDER BY CallDateTime, TelephoneCallID "
        "OFFSET $3::bigint + (SELECT n FROM earlier) - (SELECT n FROM older) LIMIT $4::bigint"));

// Pages this far from the rows the view asks for are not read (and a running
// read of one is cancelled): the view has moved on.
constexpr int Near_Pages = 2;
// How soon a step that found the session taken tries again.
constexpr int Session_Retry_Ms = 25;
// Edges kept beyond the held pages' before they are thinned out.
constexpr int Max_Edges = 4096;

const QString Placeholder = QStringLiteral("…");

}  // namespace

Live_Records_Model::Live_Records_Model(db::Session& session, QList<Live_Column> columns,
                                       QObject* parent, Live_Records_Paging paging)
    : QAbstractTableModel(parent),
      session_(session),
      columns_(std::move(columns)),
      paging_(paging) {
    paging_.pageRows = qMax(1, paging_.pageRows);
    paging_.heldPages = qMax(2, paging_.heldPages);
    stepTimer_.setSingleShot(true);
    connect(&stepTimer_, &QTimer::timeout, this, &Live_Records_Model::step);
}

Live_Records_Model::~Live_Records_Model() {
    stopQuery();
}

void Live_Records_Model::reset(int asked) {
    stopQuery();
    stepTimer_.stop();
    beginResetModel();
    pages_.clear();
    edges_.clear();
    wanted_.clear();
    count_ = 0;
    asked_ = qMax(asked, 0);
    focusRow_ = -1;
    endResetModel();
}

void Live_Records_Model::Read(int count) {
    reset(count);
    stage_ = Stage::First;
    // Sent at once, so the server works while the emptied grid repaints.
    if (session_.busy())
        schedule(Session_Retry_Ms);
    else
        startFirst();
}

void Live_Records_Model::clear() {
    reset(0);
    stage_ = Stage::Idle;
}

bool Live_Records_Model::busy() const {
    return query_ || stage_ == Stage::First || stage_ == Stage::Count || !wanted_.isEmpty();
}

void Live_Records_Model::stopQuery() {
    if (!query_) return;
    disconnect(query_, nullptr, this, nullptr);
    if (query_->isDone())
        query_->deleteLater();  // it may be emitting the signal that got us here
    else
        delete query_.data();  // an unfinished statement is cancelled
    query_ = nullptr;
    queryPage_ = -1;
}

void Live_Records_Model::schedule(int delayMs) const {
    // Statements start from the event loop: never inside a view's paint, nor
    // inside the signal of a statement another caller may be waiting on.
    if (!stepTimer_.isActive() || delayMs == 0) stepTimer_.start(delayMs);
}

void Live_Records_Model::step() {
    if (stage_ == Stage::Idle) return;
    if (stage_ == Stage::Paging) {
        stepPaging();
        return;
    }
    if (query_) return;
    if (session_.busy()) {
        schedule(Session_Retry_Ms);
        return;
    }
    if (stage_ == Stage::First)
        startFirst();
    else
        startCount();
}

void Live_Records_Model::stepPaging() {
    if (focusRow_ < 0 || focusRow_ >= count_) {
        wanted_.clear();
        return;
    }
    const int focus = pageOf(focusRow_);
    if (query_) {
        if (qAbs(queryPage_ - focus) > Near_Pages) query_->cancel();
        return;
    }
    for (auto it = wanted_.begin(); it != wanted_.end();) {
        if (pages_.contains(*it) || qAbs(*it - focus) > Near_Pages)
            it = wanted_.erase(it);
        else
            ++it;
    }
    if (wanted_.isEmpty()) return;
    if (session_.busy()) {
        schedule(Session_Retry_Ms);
        return;
    }
    const int page = *std::min_element(wanted_.begin(), wanted_.end(), [focus](int a, int b) {
        return qAbs(a - focus) < qAbs(b - focus);
    });
    wanted_.remove(page);
    startPage(page);
}

void Live_Records_Model::run(const db::PreparedStatement& statement, const QList<QVariant>& params,
                             std::function<void(const db::Result&)> handler) {
    db::AsyncQuery* query = nullptr;
    try {
        query = session_.execAsync(statement, params);
    } catch (const db::Error& e) {
        failed(e);
        return;
    }
    query_ = query;
    connect(query, &db::AsyncQuery::succeeded, this, std::move(handler));
    connect(query, &db::AsyncQuery::failed, this, &Live_Records_Model::failed);
    connect(query, &db::AsyncQuery::done, this, [this, query] {
        query->deleteLater();
        if (query_ == query) {
            query_ = nullptr;
            queryPage_ = -1;
        }
        if (stage_ != Stage::Idle) schedule();
    });
}

void Live_Records_Model::startFirst() {
    run(Newest_Page, {qMin(asked_, paging_.pageRows)},
        [this](const db::Result& r) { firstRead(r); });
}

void Live_Records_Model::startCount() {
    const Key& newest = edges_.value(0);
    run(Row_Count, {newest.time, newest.id, asked_}, [this](const db::Result& r) { countRead(r); });
}

void Live_Records_Model::startPage(int page) {
    const qint64 from = qint64(page) * paging_.pageRows;
    const int rows = pageSize(page);
    const qint64 last = from + rows - 1;  // the page's oldest call
    const auto older = [this, page](const db::Result& r) { pageRead(page, false, r); };
    const auto newer = [this, page](const db::Result& r) { pageRead(page, true, r); };
    // A neighbour's edge: read on through the index.
    if (const auto edge = edges_.constFind(from - 1); edge != edges_.constEnd()) {
        run(Older_Page, {edge->time, edge->id, rows}, older);
    } else if (const auto next = edges_.constFind(last + 1);
               !edges_.contains(from) && next != edges_.constEnd()) {
        run(Newer_Page, {next->time, next->id, rows}, newer);
    } else {
        // A jump: counted from the nearest known call, newer or older, or
        // from the oldest call when the read shows every call there is.
        // The newest call of the read (rank 0) is always known.
        auto above = edges_.upperBound(from);
        --above;
        const auto below = edges_.lowerBound(last);
        const qint64 fromAbove = from - above.key();
        const qint64 fromBelow =
            below != edges_.constEnd() ? below.key() - last : std::numeric_limits<qint64>::max();
        const qint64 fromOldest = count_ < asked_ ? count_ - 1 - last : fromBelow;
        if (fromAbove <= qMin(fromBelow, fromOldest))
            run(Far_Page, {above->time, above->id, fromAbove, rows}, older);
        else if (fromBelow <= fromOldest)
            run(Far_Newer_Page, {below->time, below->id, fromBelow, rows}, newer);
        else
            run(Far_Newer_Page, {QStringLiteral("-infinity"), 0, fromOldest, rows}, newer);
    }
    queryPage_ = query_ ? page : -1;
}

QList<Live_Records_Model::Row> Live_Records_Model::takeRows(const db::Result& result) const {
    QList<int> fields;
    for (const Live_Column& c : columns_) fields << result.column(c.field);
    const int idField = result.column(QStringLiteral("TelephoneCallID"));
    const int timeField = result.column(QStringLiteral("CallDateTime"));
    QList<Row> rows;
    rows.reserve(result.rows());
    for (int r = 0; r < result.rows(); ++r) {
        Row row;
        row.id = idField >= 0 ? result.toInt64(r, idField, -1) : -1;
        row.time = timeField >= 0 ? result.text(r, timeField) : QString();
        row.texts.reserve(fields.size());
        for (const int f : fields) row.texts << (f >= 0 ? result.text(r, f) : QString());
        rows << std::move(row);
    }
    return rows;
}

void Live_Records_Model::firstRead(const db::Result& result) {
    QList<Row> rows = takeRows(result);
    const int n = static_cast<int>(rows.size());
    if (n == 0) {
        stage_ = Stage::Paging;
        emit Newest_Ready();
        emit Count_Known();
        return;
    }
    // Shown at once; the rows above them follow with the count.
    beginInsertRows({}, 0, n - 1);
    count_ = n;
    keep(0, std::move(rows));
    endInsertRows();
    const bool complete = n < paging_.pageRows || asked_ <= n;
    stage_ = complete ? Stage::Paging : Stage::Count;
    emit Newest_Ready();
    if (complete) emit Count_Known();
}

void Live_Records_Model::countRead(const db::Result& result) {
    const qint64 total = result.rows() > 0 ? result.toInt64(0, 0, count_) : count_;
    const int n = static_cast<int>(qBound(qint64(count_), total, qint64(asked_)));
    if (n > count_) {
        beginInsertRows({}, 0, n - count_ - 1);
        count_ = n;
        endInsertRows();
    }
    stage_ = Stage::Paging;
    emit Count_Known();
}

void Live_Records_Model::pageRead(int page, bool ascending, const db::Result& result) {
    if (stage_ != Stage::Paging || page * qint64(paging_.pageRows) >= count_) return;
    QList<Row> rows = takeRows(result);
    if (ascending) std::reverse(rows.begin(), rows.end());
    keep(page, std::move(rows));
    const qint64 from = qint64(page) * paging_.pageRows;
    const int first = rowOf(from + pageSize(page) - 1);
    const int last = rowOf(from);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    emit Page_Arrived(first, last);
}

void Live_Records_Model::keep(int page, QList<Row> rows) {
    const int size = pageSize(page);
    const qint64 from = qint64(page) * paging_.pageRows;
    // Calls removed on the server since the count leave blank rows rather
    // than a page that is never complete.
    if (rows.size() > size) rows.resize(size);
    const int real = static_cast<int>(rows.size());
    while (rows.size() < size) rows << Row{-1, QString(), QStringList(columns_.size(), QString())};
    if (real > 0) {
        edges_.insert(from, {rows.first().time, rows.first().id});
        edges_.insert(from + real - 1, {rows[real - 1].time, rows[real - 1].id});
    }
    pages_.insert(page, std::move(rows));

    const int focus = focusRow_ >= 0 && focusRow_ < count_ ? pageOf(focusRow_) : page;
    while (pages_.size() > paging_.heldPages) {
        int farthest = -1;
        for (auto it = pages_.cbegin(); it != pages_.cend(); ++it)
            if (it.key() != page &&
                (farthest < 0 || qAbs(it.key() - focus) > qAbs(farthest - focus)))
                farthest = it.key();
        pages_.remove(farthest);
    }
    if (edges_.size() > Max_Edges) {
        // Keep the newest call and the edges of what is held.
        QMap<qint64, Key> kept;
        kept.insert(0, edges_.value(0));
        for (auto it = pages_.cbegin(); it != pages_.cend(); ++it) {
            const qint64 start = qint64(it.key()) * paging_.pageRows;
            for (const qint64 rank : {start, start + it.value().size() - 1})
                if (edges_.contains(rank)) kept.insert(rank, edges_.value(rank));
        }
        edges_ = std::move(kept);
    }
}

void Live_Records_Model::failed(const db::Error& error) {
    if (error.cancelled() && stage_ == Stage::Paging) return;  // the view moved on
    reset(0);
    stage_ = Stage::Idle;
    emit Read_Failed(error.message(), error.connectionLost());
}

int Live_Records_Model::pageSize(int page) const {
    const qint64 from = qint64(page) * paging_.pageRows;
    return static_cast<int>(qBound(qint64(0), count_ - from, qint64(paging_.pageRows)));
}

const Live_Records_Model::Row* Live_Records_Model::rowAt(int row) const {
    if (row < 0 || row >= count_) return nullptr;
    const int rank = rankOf(row);
    const auto page = pages_.constFind(rank / paging_.pageRows);
    if (page == pages_.constEnd()) return nullptr;
    return &page.value()[rank % paging_.pageRows];
}

bool Live_Records_Model::held(int row) const {
    return rowAt(row) != nullptr;
}

int Live_Records_Model::heldRows() const {
    int n = 0;
    for (const QList<Row>& page : pages_) n += static_cast<int>(page.size());
    return n;
}

QString Live_Records_Model::text(int row, int column) const {
    const Row* r = rowAt(row);
    return r && column >= 0 && column < r->texts.size() ? r->texts[column] : QString();
}

qint64 Live_Records_Model::callId(int row) const {
    const Row* r = rowAt(row);
    return r ? r->id : -1;
}

int Live_Records_Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int Live_Records_Model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant Live_Records_Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_ || index.column() >= columns_.size()) return {};
    const Row* row = rowAt(index.row());
    if (role == Qt::DisplayRole) {
        focusRow_ = index.row();
        if (row) return row->texts[index.column()];
        if (stage_ == Stage::Paging) {
            wanted_.insert(pageOf(index.row()));
            schedule();
        }
        return Placeholder;
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[index.column()].alignment);
    if (role == Qt::ForegroundRole && !row) return QColor(Qt::gray);
    return {};
}

QVariant Live_Records_Model::headerData(int section, Qt::Orientation orientation, int role) const {
    return Live_Column_Header(columns_, section, orientation, role);
}

Qt::ItemFlags Live_Records_Model::flags(const QModelIndex& index) const {
    return Live_Cell_Flags(index);
}
