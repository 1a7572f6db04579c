/*
 * Builds the SQL for alerts, turns result rows into Alert_Row values, and keeps a running count of
 * the open alerts on one session. A notification raises the count at once and arms a timer; the
 * read it starts fetches the rows above lastSeen_, moves lastSeen_ on and sets the count from the
 * server's figure. start() comes first, since it sets lastSeen_ and connects the notifications.
 * The row read and the count read each run one at a time, with a flag that asks for another run
 * afterwards.
 */
#include "remote_client/startup/Alert_Desk.h"

#include <QRandomGenerator>

#include "platform/db/async_query.h"

namespace {

// The alert's own columns, first of every alert statement.
QString alertColumns() {
    // Ends in a comma, so more columns must follow. These thirteen take positions 0 to 12 in
    // Read_Alert_Rows.
    return QStringLiteral(
        "a.AlertID, coalesce(a.AlertRuleID, 0) AS AlertRuleID, a.RuleName, a.RuleKind, "
        "a.AlertDateTime, a.AlertKey, a.Figure, a.Threshold, a.Details, "
        "coalesce(a.AcknowledgedBy, '') AS AcknowledgedBy, a.AcknowledgedAt, "
        "coalesce(a.TelephoneCallID, 0) AS TelephoneCallID, a.CallDateTime, ");
}

}  // namespace

// Needs the aliases a and c from alertFrom(). The nine call columns take positions 13 to 21, and
// coalesce turns the NULLs of an alert without a call into empty text or 0.
QString Alert_Columns() {
    return alertColumns() +
           QStringLiteral(
               "coalesce(c.Extension, '') AS Extension, coalesce(c.NumberOut, '') AS NumberOut, "
               "coalesce(c.PinCode, '') AS PinCode, coalesce(c.AccountCode, '') AS AccountCode, "
               "coalesce(c.CallType, '') AS CallType, coalesce(c.Duration, 0) AS Duration, "
               "coalesce(c.CallCost::text, '') AS CallCost, "
               "coalesce(c.Show_PinDummy, '') AS Show_PinDummy, "
               "coalesce(c.Show_AccDummy, '') AS Show_AccDummy");
}

namespace {

// The call is found by its time and number, one index probe per alert in
// the one month table its time leaves (a plain join would read every month
// of calls to hash them).
QString alertFrom() {
    // LEFT JOIN with ON true keeps an alert whose call is not found, and LIMIT 1 keeps it to one
    // row.
    return QStringLiteral(
        " FROM Alerts AS a LEFT JOIN LATERAL (SELECT * FROM TelephoneCalls AS t "
        "WHERE t.CallDateTime = a.CallDateTime AND t.TelephoneCallID = a.TelephoneCallID "
        "LIMIT 1) AS c ON true ");
}

}  // namespace

// The blank call columns hold the places of those in Alert_Columns(), so Read_Alert_Rows can read
// both statements. Open_Count comes after them and is looked up by name. The ascending order
// matters: catchUp() takes the last row's id as the highest.
db::PreparedStatement Alerts_Since_Statement() {
    // The alerts alone, without their calls: what the count and the notice
    // need, read without opening a month table of the calls.
    return {QStringLiteral("alerts_since"),
            QStringLiteral("SELECT ") + alertColumns() +
                QStringLiteral(
                    "'' AS Extension, '' AS NumberOut, '' AS PinCode, '' AS AccountCode, "
                    "'' AS CallType, 0 AS Duration, '' AS CallCost, '' AS Show_PinDummy, "
                    "'' AS Show_AccDummy, "
                    "(SELECT count(*) FROM Alerts WHERE AcknowledgedAt IS NULL) AS Open_Count "
                    "FROM Alerts AS a WHERE a.AlertID > $1::bigint ORDER BY a.AlertID")};
}

db::PreparedStatement Alerts_List_Statement() {
    return {QStringLiteral("alerts_list"),
            QStringLiteral("SELECT ") + Alert_Columns() + alertFrom() +
                QStringLiteral("WHERE ($1::integer IS NULL OR a.AlertRuleID = $1::integer) "
                               "AND a.AlertDateTime >= $2::timestamp "
                               "AND a.AlertDateTime < $3::timestamp "
                               "ORDER BY a.AlertID DESC LIMIT $4::bigint")};
}

// Gives one row even for an empty table (0 and 0), so callers read row 0 unchecked. Both figures
// come from one statement, so the count belongs to the same moment as the highest id.
db::PreparedStatement Alerts_State_Statement() {
    return {QStringLiteral("alerts_state"),
            QStringLiteral("SELECT (SELECT count(*) FROM Alerts WHERE AcknowledgedAt IS NULL), "
                           "(SELECT coalesce(max(AlertID), 0) FROM Alerts)")};
}

QString Alert_Acknowledge_Statement() {
    return QStringLiteral("SELECT Alerts_Acknowledge($1::bigint)");
}

// Reads by position: a column added or moved in the statements must be moved here too.
QList<Alert_Row> Read_Alert_Rows(const db::Result& r) {
    QList<Alert_Row> rows;
    rows.reserve(r.rows());
    // A NULL time becomes an invalid QDateTime, as for acknowledgedAt of an open alert.
    const auto time = [&](int row, int column) {
        return r.isNull(row, column) ? QDateTime()
                                     : QDateTime::fromString(r.text(row, column), Qt::ISODate);
    };
    for (int i = 0; i < r.rows(); ++i) {
        Alert_Row a;
        a.alertId = r.toInt64(i, 0);
        a.ruleId = r.toInt(i, 1);
        a.ruleName = r.text(i, 2);
        a.ruleKind = r.text(i, 3);
        a.alertTime = time(i, 4);
        a.alertKey = r.text(i, 5);
        a.figure = r.text(i, 6);
        a.threshold = r.text(i, 7);
        a.details = r.text(i, 8);
        a.acknowledgedBy = r.text(i, 9);
        a.acknowledgedAt = time(i, 10);
        a.callId = r.toInt64(i, 11);
        a.callTime = time(i, 12);
        a.extension = r.text(i, 13);
        a.numberOut = r.text(i, 14);
        a.pinCode = r.text(i, 15);
        a.accountCode = r.text(i, 16);
        a.callType = r.text(i, 17);
        a.duration = r.toInt(i, 18);
        a.callCost = r.text(i, 19);
        a.pinMasked = r.text(i, 20);
        a.accountMasked = r.text(i, 21);
        rows << a;
    }
    return rows;
}

Alert_Desk::Alert_Desk(db::Session& session, QObject* parent) : QObject(parent), session_(session) {
    for (QTimer* t : {&catchUpSoon_, &countSoon_}) t->setSingleShot(true);
    connect(&catchUpSoon_, &QTimer::timeout, this, &Alert_Desk::catchUp);
    connect(&countSoon_, &QTimer::timeout, this, &Alert_Desk::refreshCount);
    watch_.setInterval(2000);
    connect(&watch_, &QTimer::timeout, this, [this] {
        if (session_.connectionLost() && !session_.busy()) refreshCount();
    });
}

Alert_Desk::~Alert_Desk() {
    // A read still under way goes with the desk. The QPointer is null once its query is gone, and
    // deleting null does nothing.
    delete reading_.data();
    delete counting_.data();
}

void Alert_Desk::start() {
    if (started_) return;
    // LISTEN goes before the state is read: an alert committed between the two is then in the
    // state, and its notification is dropped by the id check. The other way round it could be
    // missed.
    session_.exec(QStringLiteral("LISTEN ") + QString::fromLatin1(Alerts_Channel));
    const db::Result r = session_.exec(Alerts_State_Statement());
    lastSeen_ = r.toInt64(0, 1);
    // Set only once both statements have succeeded, so start() can be called again after a
    // db::Error without connecting the signals twice.
    started_ = true;
    connect(&session_, &db::Session::notified, this, &Alert_Desk::notified);
    connect(&session_, &db::Session::reconnected, this, &Alert_Desk::relisten);
    watch_.start();
    setOpen(r.toInt(0, 0));
}

void Alert_Desk::notified(const QString& channel, const QString& payload) {
    if (channel != QLatin1String(Alerts_Channel)) return;
    // A timer already running is left alone, so a burst of notifications ends in one read and
    // cannot keep putting it off.
    const auto soon = [](QTimer& t) {
        if (!t.isActive()) t.start(QRandomGenerator::global()->bounded(Alert_Read_Spread_Ms));
    };
    if (payload.startsWith(QLatin1String(Alerts_Acknowledged_Prefix))) {
        soon(countSoon_);
        return;
    }
    // The payload names one new alert, unacknowledged as every new one: the
    // count shows it now, without waiting for the read of its row. Reading
    // all above the last seen takes those of the same commit in one go.
    bool ok = false;
    const qint64 id = payload.toLongLong(&ok);
    // With lastSeen_ 40 and 3 open, payload "41" makes it 4; a second "41" changes nothing. A
    // payload that is no number leaves the count alone but still starts the read below.
    if (ok && id > lastSeen_ && !toldOf_.contains(id)) {
        toldOf_.insert(id);
        setOpen(open_ + 1);
    }
    soon(catchUpSoon_);
}

// PostgreSQL ties LISTEN to the connection, so a new connection hears nothing until it is sent
// again.
void Alert_Desk::relisten() {
    // Queued behind the statements that waited for the connection.
    db::AsyncQuery* q =
        session_.execAsync(QStringLiteral("LISTEN ") + QString::fromLatin1(Alerts_Channel));
    connect(q, &db::AsyncQuery::done, q, &QObject::deleteLater);
    catchUp();
}

void Alert_Desk::catchUp() {
    if (reading_) {
        readAgain_ = true;
        return;
    }
    // Cleared before the read starts, so a request that comes while it runs is kept for the next
    // one.
    readAgain_ = false;
    db::AsyncQuery* q = session_.execAsync(Alerts_Since_Statement(), {lastSeen_});
    reading_ = q;
    connect(q, &db::AsyncQuery::succeeded, this, [this](const db::Result& r) {
        const QList<Alert_Row> rows = Read_Alert_Rows(r);
        // Without rows there is no Open_Count either, so the count is asked for by itself.
        if (rows.isEmpty()) {
            refreshCount();
            return;
        }
        // The count came with the rows: one round trip from the commit.
        lastSeen_ = rows.back().alertId;
        // lastSeen_ and the count are both up to date before alertsArrived goes out, so a receiver
        // that asks for them gets the new state.
        setOpenAsRead(r.toInt(0, r.column(QStringLiteral("Open_Count"))), lastSeen_);
        emit alertsArrived(rows);
    });
    connect(q, &db::AsyncQuery::done, this, [this, q] {
        q->deleteLater();
        // deleteLater() acts only later, so reading_ still points at q here. Left set, it would
        // make the catchUp() below merely raise the flag again.
        if (reading_ == q) reading_ = nullptr;
        if (readAgain_) catchUp();
    });
}

void Alert_Desk::refreshCount() {
    // One read at a time; asked again meanwhile (acknowledgements one after
    // the other), one more after it.
    if (counting_) {
        countAgain_ = true;
        return;
    }
    countAgain_ = false;
    db::AsyncQuery* q = session_.execAsync(Alerts_State_Statement());
    counting_ = q;
    // The highest id is used only to settle the count. lastSeen_ must not move here, or catchUp()
    // would skip alerts whose rows were never handed on.
    connect(q, &db::AsyncQuery::succeeded, this,
            [this](const db::Result& r) { setOpenAsRead(r.toInt(0, 0), r.toInt64(0, 1)); });
    connect(q, &db::AsyncQuery::done, this, [this, q] {
        q->deleteLater();
        if (counting_ == q) counting_ = nullptr;
        if (countAgain_) refreshCount();
    });
}

// Drops the told alerts that the read already covers and adds the rest. With a server count of 5
// up to id 41 and 41 and 43 told of, 41 goes, 43 stays and the count becomes 6.
void Alert_Desk::setOpenAsRead(int open, qint64 seenUpTo) {
    for (auto i = toldOf_.begin(); i != toldOf_.end();) {
        if (*i <= seenUpTo || *i <= lastSeen_)
            i = toldOf_.erase(i);
        else
            ++i;
    }
    setOpen(open + int(toldOf_.size()));
}

QDateTime Alert_Desk::acknowledge(qint64 alertId) {
    try {
        const db::Result r = session_.exec(Alert_Acknowledge_Statement(), {alertId});
        refreshCount();
        return QDateTime::fromString(r.text(0, 0), Qt::ISODate);
    } catch (const db::Error&) {
        // A refusal can mean the alert was acknowledged elsewhere, so the shown count may be out
        // of date.
        refreshCount();
        throw;
    }
}

void Alert_Desk::setOpen(int open) {
    // The first reading is told even when it is 0.
    const bool changed = open != open_;
    // Stored before the signal, so a slot that calls openCount() sees the new figure.
    open_ = open;
    if (changed || !told_) {
        told_ = true;
        emit openCountChanged(open_);
    }
}
