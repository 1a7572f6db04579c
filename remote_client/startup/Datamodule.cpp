/*
 * Makes the program's start connection to the PostgreSQL server, copies the settings rows into the
 * context's records and counts the stored calls. Start_Request_For gathers the connection options
 * and the list of reads, a Start_Connection carries them out, and DataModuleCreate hands the
 * connection to the session and the answers to the Apply functions. The Load functions run the
 * same statements again over the open session and share those Apply functions. Statements and
 * Apply functions are tied together by column position alone, and the list of reads to its enum by
 * order, so each pair has to change together.
 */
#include "remote_client/startup/Datamodule.h"

#include <functional>
#include <memory>

#include <QThread>
#include <QTimer>
#include <optional>
#include "platform/db/async_query.h"
#include "platform/os/system_info.h"

#include "platform/widgets/dialog_service.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Colors.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Start_Connection.h"

namespace {

// The transport's time limits: a connection attempt and a request wait this
// long for the server; an idle connection is probed after the heartbeat; a
// server silent for the lost-connection time-out counts as gone.
constexpr int Connect_Timeout_Seconds = 60;
constexpr int Request_Timeout_Ms = 60000;
constexpr int Heartbeat_Interval_Ms = 25000;
constexpr int Lost_Connection_Timeout_Ms = 60000;
// A replica answers within a moment or not at all; a host that never
// answers costs a report run (and a scheduled run each time) no more.
constexpr int Replica_Connect_Timeout_Seconds = 3;
// With a list of servers, a dead one must not hold up the next for a minute:
// each is given this long.
constexpr int Listed_Server_Timeout_Seconds = 5;

// Carries the stage letter from the place that gave up to the one handler at the end of
// DataModuleCreate. It is no db::Error, so the inner handler that turns database errors into stage
// E cannot catch it.
struct StageFailure {
    char stage;
};

}  // namespace

TDataModule1::TDataModule1(AppContext& context, QObject* parent)
    : QObject(parent), context_(context) {}

TDataModule1::~TDataModule1() {
    // The session belongs to the context, so the context has to outlive this object.
    context_.session().close();
}

// A and B share one text, and a letter without a case of its own, E among them, gets the release
// file message.
QString TDataModule1::Stage_Message(char stage) {
    switch (stage) {
        case 'A':
        case 'B':
            return QStringLiteral("Cant locate or connect to network server.");
        case 'C':
            return QStringLiteral(
                "Failed to connect to data source ?\r\rPossible, TCP/IP connection problem.");
        case 'D':
            return QStringLiteral("Unknown connection to database server.");
        default:
            return QStringLiteral(
                "Problem Reading Database version release files.\r\rIf this problem continues, "
                "please consult your "
                "software administrator.");
    }
}

namespace {

// The start's reads, in the order of Start_Reads.
enum Read_Index {
    // The values are subscripts into the outcome's answers, counted from 0 (Read_MyCalls_SQL is
    // 6). A read added to Start_Reads needs its enumerator at the same place, or each later loader
    // is handed another table's rows.
    Read_Release,
    Read_Help_Info,
    Read_LiveDisplay_Settings,
    Read_LiveDisplay_Widths,
    Read_System_Details,
    Read_MyCalls_Display,
    Read_MyCalls_SQL,
};

// The highest Kalvo_ReleaseNo wins and Kalvo_Release only breaks a tie, so older rows may stay in
// the table.
const QString Release_Sql = QStringLiteral(
    "SELECT Kalvo_Release, Kalvo_ReleaseNo FROM Version_Table "
    "ORDER BY Kalvo_ReleaseNo DESC, Kalvo_Release DESC LIMIT 1");
const QString Help_Info_Sql = QStringLiteral(
    "SELECT SupportName, Contact, Mobile, Telephone, Fax, eMail, WebSite, "
    "Display_SupportName FROM HelpInfo "
    "ORDER BY HelpInfoID LIMIT 1");
// The first 21 columns (0 to 20) are the switches, in the order of the pointer array in
// Apply_LiveDisplay_Settings. Columns 21 to 26 are three pairs of a limit and its colour.
const QString LiveDisplay_Settings_Sql = QStringLiteral(
    "SELECT Display_DateTime, Display_CallType, Display_CallPlace, Display_Number, "
    "Display_Name, "
    "Display_Duration, Display_Cost, Display_Cost_VAT, Display_RingTime, Display_DivNum, "
    "Display_DivName, "
    "Display_DepNum, Display_DepName, Display_ExtNum, Display_ExtName, Display_PinNum, "
    "Display_PinName, "
    "Display_AccNum, Display_AccName, Display_ExcNum, Display_ExcName, Highlight_Cost, "
    "Highlight_CostColor, "
    "Highlight_Duration, Highlight_DurationColor, Highlight_Ring, Highlight_RingColor "
    "FROM LiveDisplaySettings ORDER BY LiveDisplaySettingsID LIMIT 1");
const QString System_Details_Sql = QStringLiteral(
    "SELECT Geo_Pos_Set, CompanyName, Address, Fax, "
    "email, SiteName, AnniversryDate, AnnDateTime, "
    "NDArea_Code, Area_Name, Number, ZMP, ZMP_Name, "
    "Last_DateTime FROM SystemDetails ORDER BY SystemDetailsID LIMIT 1");
// The coalesce falls back to the number stored with the block when the PIN's row is not found or
// has no number. BlockID is held to 1 to 20 here because Apply_MyCalls_Display uses it as a
// subscript without a check of its own.
const QString MyCalls_Display_Sql = QStringLiteral(
    // A PIN block's number as this session reads its PIN's row: in
    // clear at the levels the server shows codes to, masked below,
    // whatever level added the block.
    "SELECT d.UserBcc, d.PageID, d.BlockID, d.MyCallsType, d.MyCallsID, "
    "CASE WHEN d.MyCallsType = 4 THEN coalesce((SELECT p.Number FROM PinNumbers AS p "
    "WHERE p.PinNumberID = d.MyCallsID), d.MyCallsNumber) ELSE d.MyCallsNumber END, "
    "d.MyCallsName, d.RangeID "
    "FROM MyCallsDisplay AS d WHERE d.UserBcc = $1 AND d.BlockID BETWEEN 1 AND 20 "
    "ORDER BY d.BlockID");
// The same limit on BlockID as above, for the same reason: Apply_MyCalls_SQL takes it as a
// subscript unchecked.
const QString MyCalls_SQL_Sql = QStringLiteral(
    "SELECT BlockID, SQLCommand, SQLWhere FROM MyCalls_SQL WHERE UserBcc = $1 "
    "AND BlockID BETWEEN 1 AND 20 ORDER BY BlockID");

// Names the columns Column0_Width, Column1_Width and so on up to Count - 1, so result column i
// belongs to Column_Width[i]. Only %1 is filled in here; $1 stays in the text as the statement's
// parameter.
QString LiveDisplay_Widths_Sql() {
    QString columns;
    for (int i = 0; i < LiveDisplay_Widths::Count; ++i)
        columns += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("Column%1_Width").arg(i);
    return QStringLiteral("SELECT %1 FROM LiveDisplayWidths WHERE UserBcc = $1 LIMIT 1")
        .arg(columns);
}

// The release first (one too old ends the reads), then the settings tables;
// the help, live display and company reads are guarded.
QList<Start_Read> Start_Reads(const QString& userBcc) {
    // The third field marks a read as guarded. It has to agree with how DataModuleCreate fetches
    // the answer: guarded() for those marked true, rows() for the others, where a failure ends the
    // start.
    return {
        {Release_Sql, {}, false, TDataModule1::Minimum_Release},
        {Help_Info_Sql, {}, true},
        {LiveDisplay_Settings_Sql, {}, true},
        {LiveDisplay_Widths_Sql(), {userBcc}, false},
        {System_Details_Sql, {}, true},
        {MyCalls_Display_Sql, {userBcc}, false},
        {MyCalls_SQL_Sql, {userBcc}, false},
    };
}

}  // namespace

// The address file is read first because host, port and server list are then taken from the
// session values it fills. DataModuleCreate calls this again and compares the result with the
// request of the connection already begun, so a changed address, login or User_Bcc leads to a
// fresh connection.
Start_Request Start_Request_For(AppContext& context) {
    Session_Values& v = context.values;
    settings_files::Read_Server_IP(context);
    const settings_files::Workstation_Settings login =
        settings_files::Read_Workstation_Settings(context);
    db::ConnectOptions options;
    options.host = v.Server_IP.trimmed();
    options.port = v.Server_Port;
    const bool listed = !v.Server_IP_List.isEmpty();
    if (listed) {
        // Only the primary takes writes; after a failover the reconnect
        // finds the standby promoted in its place.
        options.servers = settings_files::Server_Addresses(v);
        options.target = db::ConnectOptions::Target::ReadWrite;
    }
    options.database = v.Server_Alias;
    options.user = login.User_Name;
    options.passFile = login.PassFile;
    // The limit holds for each server: three listed servers that do not answer cost about 15
    // seconds, while a single configured server is given the full 60.
    options.connectTimeoutSeconds =
        listed ? Listed_Server_Timeout_Seconds : Connect_Timeout_Seconds;
    options.requestTimeoutMs = Request_Timeout_Ms;
    options.heartbeatMs = Heartbeat_Interval_Ms;
    options.lostConnectionTimeoutMs = Lost_Connection_Timeout_Ms;
    return {options, Start_Reads(v.User_Bcc)};
}

// Runs in a fixed order: settings, connection, release check, loaders, report server. Failures up
// to the open session become stages A to D and a db::Error after it stage E; they meet in one
// handler at the end, which sets Connect_Failed and shows the box.
void TDataModule1::DataModuleCreate(Start_Connection* begun) {
    // Before the first rows are read: each of their timestamps is a local time.
    os::keepLocalTimeZone();
    Session_Values& v = context_.values;
    // Cleared first, so that an earlier refusal does not outlast a new start.
    v.Release_Too_Old = false;
    const Start_Request request = Start_Request_For(context_);
    const settings_files::Workstation_Settings login =
        settings_files::Read_Workstation_Settings(context_);
    // Has to follow Start_Request_For, which reads the address file into the values used here.
    const QList<db::ServerAddress> servers = settings_files::Server_Addresses(v);

    // The connection the program began for these values, else one made now.
    std::unique_ptr<Start_Connection> own;
    Start_Connection* start = begun;
    if (!begun || begun->request() != request) {
        // The begun connection is only asked to stop. It stays the caller's object and is not
        // deleted here, unlike the replacement held by own.
        if (begun) begun->requestInterruption();
        own = std::make_unique<Start_Connection>(request);
        start = own.get();
    }
    Start_Outcome outcome = start->take();
    // After this line start may point to a deleted object. What is needed later, the connection
    // and the answers, has been moved into outcome.
    own.reset();

    char failed = 0;
    try {
        // Stages A to D: one connection attempt, its failure told apart by
        // where it gave up.
        if (outcome.failure) {
            // As a failed open() leaves it: closed.
            context_.session().close();
            // Stages not named here fall to C. A Database failure, for example, becomes D and is
            // shown as "Unknown connection to database server."
            switch (outcome.failure->stage()) {
                case db::Error::Stage::Address:
                    throw StageFailure{'A'};
                case db::Error::Stage::Transport:
                    throw StageFailure{'B'};
                case db::Error::Stage::Database:
                    throw StageFailure{'D'};
                default:
                    throw StageFailure{'C'};
            }
        }
        context_.session().open(std::move(outcome.connection));
        Watch_Server_Changes();

        // Stage E: the release check and the loaders, from the reads'
        // answers.
        try {
            // For the reads the program cannot start without. A missing answer, as when the reads
            // ended early, and a failed one both throw db::Error, which the handler below turns
            // into stage E.
            const auto rows = [&](Read_Index read) -> const db::Result& {
                if (static_cast<size_t>(read) >= outcome.answers.size())
                    throw db::Error(QStringLiteral("The start's reads ended before this one."));
                const Start_Outcome::Answer& answer = outcome.answers[read];
                if (answer.error) throw *answer.error;
                return *answer.rows;
            };
            // A guarded read that failed leaves its record as it was.
            const auto guarded = [&](Read_Index read) -> const db::Result* {
                // A missing answer and a failed one both give null here, so the caller skips the
                // Apply function and the start goes on.
                if (static_cast<size_t>(read) >= outcome.answers.size()) return nullptr;
                const Start_Outcome::Answer& answer = outcome.answers[read];
                return answer.rows ? &*answer.rows : nullptr;
            };
            // The answers were read before this point, so they alone do not prove that the
            // connection still stands.
            if (!context_.session().isOpen())
                throw db::Error(QStringLiteral("The connection went during the start's reads."));
            // Has to come before the other answers are touched: a release that is too old ends the
            // reads, and rows() would then report a stage E failure. Release 15 returns here with
            // the connection open and no box shown; release 16 goes on.
            if (Release_Of(rows(Read_Release)) < Minimum_Release) {
                v.Release_Too_Old = true;
                return;
            }
            if (const db::Result* q = guarded(Read_Help_Info)) Apply_Help_Info(*q);
            settings_files::Load_Dash_Config(context_);
            // The bool that Apply_LiveDisplay_Settings returns is ignored, so an unreadable colour
            // does not stop the start.
            if (const db::Result* q = guarded(Read_LiveDisplay_Settings))
                Apply_LiveDisplay_Settings(*q);
            // A failed read ends the start here, but a user without a stored row does not: the
            // Apply function then leaves the widths as they are.
            Apply_LiveDisplay_Widths(rows(Read_LiveDisplay_Widths));
            if (const db::Result* q = guarded(Read_System_Details)) Apply_System_Details(*q);
            Apply_MyCalls_Display(rows(Read_MyCalls_Display));
            Apply_MyCalls_SQL(rows(Read_MyCalls_SQL));
            // With a single server and no reports host, no report server is set.
            if (!login.Reports_Host.isEmpty() || servers.size() > 1) {
                // Same database, login and password file; a replica that
                // does not answer soon leaves the reading to this server.
                // Without a replica of its own the list serves: a standby
                // of it when one answers, else the primary.
                db::ConnectOptions replica = request.options;
                if (!login.Reports_Host.isEmpty()) {
                    // The copied options may carry the server list and its demand for a server
                    // that takes writes. Both have to go, since a replica is read-only and would
                    // be turned down.
                    replica.servers.clear();
                    replica.target = db::ConnectOptions::Target::Any;
                    replica.host = login.Reports_Host;
                    // A port of 0 means none was given, and the main server's port is kept.
                    if (login.Reports_Port) replica.port = login.Reports_Port;
                } else {
                    replica.target = db::ConnectOptions::Target::PreferStandby;
                }
                replica.connectTimeoutSeconds = Replica_Connect_Timeout_Seconds;
                // The added word tells this connection from the main one in the server's list of
                // sessions.
                replica.applicationName =
                    request.options.applicationName + QStringLiteral(" reports");
                context_.Set_Report_Server(replica);
            }
        } catch (const db::Error&) {
            // Records filled before the failing read keep their new values; nothing is rolled
            // back.
            throw StageFailure{'E'};
        }
    } catch (const StageFailure& f) {
        failed = f.stage;
    }
    if (failed) {
        v.Connect_Failed = true;
        // Only stage E comes here with an open session; for A to D it was closed above or not
        // opened.
        if (failed == 'E') context_.session().close();
        if (context_.dialogs) context_.dialogs->error(Stage_Message(failed));
    }
}

void TDataModule1::Watch_Server_Changes() {
    // DataModuleCreate may run more than once on the same session. A second connect would log each
    // change of server twice and show the box twice.
    if (watching_) return;
    watching_ = true;
    db::Session& session = context_.session();
    connect(&session, &db::Session::serverChanged, this, [this](const QString& server) {
        // After the statement that reconnected has had its answer: the box
        // must not stand between a timer step and its result.
        QTimer::singleShot(0, this, [this, server] { Server_Changed(server); });
    });
}

// Cuts at the last colon, so "db2:5432" gives "db2" and a host that contains colons itself stays
// whole. Text without a colon is taken as the host unchanged, since left() with -1 returns the
// full string.
void TDataModule1::Server_Changed(const QString& server) {
    Session_Values& v = context_.values;
    const QString host = server.left(server.lastIndexOf(QLatin1Char(':')));
    v.Server_IP = host;
    context_.logbook().Log_Remote_Session(1, QStringLiteral("Reconnect: ") + server);
    if (context_.dialogs) context_.dialogs->information(Server_Changed_Message(server));
}

QString TDataModule1::Server_Changed_Message(const QString& server) {
    return QStringLiteral(
               "The connection to the database server was lost and has been made again to "
               "the server %1.\r\rWhat you saved before the loss was kept or was reported as "
               "failed; a report or list that was running may have to be run again.")
        .arg(server);
}

// True says that the query ran, not that a row was found: an empty table also gives true and
// leaves the record alone.
bool TDataModule1::Load_Help_Info() {
    try {
        return Apply_Help_Info(context_.session().exec(Help_Info_Sql));
    } catch (const db::Error&) {
        return false;
    }
}

bool TDataModule1::Apply_Help_Info(const db::Result& q) {
    HelpInfo_Record& r = context_.Support_Record;
    if (q.empty()) return true;
    r.SupportName = q.text(0, 0);
    r.Contact = q.text(0, 1);
    r.Mobile = q.text(0, 2);
    r.Telephone = q.text(0, 3);
    r.Fax = q.text(0, 4);
    r.eMail = q.text(0, 5);
    r.WebSite = q.text(0, 6);
    r.Display_SupportName = q.toBool(0, 7);
    return true;
}

// False has two causes: the query failed and nothing changed, or a colour could not be read and
// the record is partly filled.
bool TDataModule1::Load_LiveDisplay_Settings() {
    try {
        return Apply_LiveDisplay_Settings(context_.session().exec(LiveDisplay_Settings_Sql));
    } catch (const db::Error&) {
        return false;
    }
}

bool TDataModule1::Apply_LiveDisplay_Settings(const db::Result& q) {
    LiveDisplay_Record& r = context_.LiveDisplay_Settings;
    if (q.empty()) return true;
    // The order must match the first 21 columns of LiveDisplay_Settings_Sql. A switch added to
    // only one of the two shifts the columns of all that follow it.
    bool* switches[] = {&r.Display_DateTime, &r.Display_CallType, &r.Display_CallPlace,
                        &r.Display_Number,   &r.Display_Name,     &r.Display_Duration,
                        &r.Display_Cost,     &r.Display_Cost_VAT, &r.Display_RingTime,
                        &r.Display_DivNum,   &r.Display_DivName,  &r.Display_DepNum,
                        &r.Display_DepName,  &r.Display_ExtNum,   &r.Display_ExtName,
                        &r.Display_PinNum,   &r.Display_PinName,  &r.Display_AccNum,
                        &r.Display_AccName,  &r.Display_ExcNum,   &r.Display_ExcName};
    int c = 0;
    for (bool* s : switches) *s = q.toBool(0, c++);
    // Fields are taken in column order, so an unreadable colour leaves
    // everything before it loaded and the rest at its start value.
    const auto colour = [&](int column, QColor& target) {
        // A null colour is not an error: the target keeps its value and the reading goes on.
        if (q.isNull(0, column)) return true;
        const std::optional<QColor> parsed = Color_From_Text(q.text(0, column));
        if (!parsed) return false;
        target = *parsed;
        return true;
    };
    // c stands at 21 here. If the text in column 24 names no colour, the cost pair and
    // Highlight_Duration are already loaded, while Highlight_DurationColor and both ring fields
    // keep their values.
    r.Highlight_Cost = q.toDouble(0, c++);
    if (!colour(c++, r.Highlight_CostColor)) return false;
    r.Highlight_Duration = q.toInt(0, c++);
    if (!colour(c++, r.Highlight_DurationColor)) return false;
    r.Highlight_Ring = q.toInt(0, c++);
    if (!colour(c++, r.Highlight_RingColor)) return false;
    return true;
}

// Unlike the loaders that return a bool, this one lets db::Error through to its caller.
void TDataModule1::Load_LiveDisplay_Widths() {
    Apply_LiveDisplay_Widths(
        context_.session().exec(LiveDisplay_Widths_Sql(), {context_.values.User_Bcc}));
}

void TDataModule1::Apply_LiveDisplay_Widths(const db::Result& q) {
    LiveDisplay_Widths& w = context_.LiveDisplay_ColumnWidths;
    if (q.empty()) return;
    // Tells a stored row from none. It is set only when a row arrives and is not cleared here.
    w.Widths_Present = true;
    for (int i = 0; i < LiveDisplay_Widths::Count; ++i) w.Column_Width[i] = q.toInt(0, i);
}

bool TDataModule1::Load_System_Details() {
    try {
        return Apply_System_Details(context_.session().exec(System_Details_Sql));
    } catch (const db::Error&) {
        return false;
    }
}

bool TDataModule1::Apply_System_Details(const db::Result& q) {
    SystemDetail_Record& r = context_.Company_Record;
    if (q.empty()) return true;
    r.Geo_Pos_Set = q.toBool(0, 0);
    r.CompanyName = q.text(0, 1);
    r.Address = q.text(0, 2);
    r.Fax = q.text(0, 3);
    r.email = q.text(0, 4);
    r.SiteName = q.text(0, 5);
    r.AnniversryDate = q.text(0, 6);
    r.AnnDateTime = q.toDateTime(0, 7);
    r.NDArea_Code = q.text(0, 8);
    r.Area_Name = q.text(0, 9);
    r.Number = q.text(0, 10);
    r.ZMP = q.text(0, 11);
    r.ZMP_Name = q.text(0, 12);
    r.Last_DateTime = q.toDateTime(0, 13);
    return true;
}

void TDataModule1::Load_MyCalls_Display() {
    Apply_MyCalls_Display(context_.session().exec(MyCalls_Display_Sql, {context_.values.User_Bcc}));
}

// Blocks without a row keep what their record held. Each row with PageID 1 or 2 also takes one
// from that page's free count, so five rows on page 1 lower Page1 by five. The counts therefore
// have to stand at their full values before each call.
void TDataModule1::Apply_MyCalls_Display(const db::Result& q) {
    for (int row = 0; row < q.rows(); ++row) {
        const int block = q.toInt(row, 2);
        MyCalls_Record& r = context_.MyCalls_Records[block];
        r.UserBcc = q.text(row, 0);
        r.PageID = q.toInt(row, 1);
        r.BlockID = block;
        r.MyCallsType = q.toInt(row, 3);
        r.MyCallsID = q.text(row, 4);
        r.MyCallsNumber = q.text(row, 5);
        r.MyCallsName = q.text(row, 6);
        r.RangeID = q.toInt(row, 7);
        if (r.PageID == 1) --context_.Free_Slots.Page1;
        if (r.PageID == 2) --context_.Free_Slots.Page2;
    }
}

void TDataModule1::Load_MyCalls_SQL() {
    Apply_MyCalls_SQL(context_.session().exec(MyCalls_SQL_Sql, {context_.values.User_Bcc}));
}

// Loaded marks the blocks that had a row; the records of the other blocks are not touched.
void TDataModule1::Apply_MyCalls_SQL(const db::Result& q) {
    for (int row = 0; row < q.rows(); ++row) {
        const int block = q.toInt(row, 0);
        MyCalls_SQLCMD_Record& r = context_.MyCalls_SQLCMD_Records[block];
        r.BlockID = block;
        r.SQLCommand = q.text(row, 1);
        r.SQLWhere = q.text(row, 2);
        r.Loaded = true;
    }
}

namespace {
const QString Records_Sql = QStringLiteral("SELECT count(*) FROM TelephoneCalls");

void Log_Records_Failure(AppContext& context, const db::Error& e) {
    context.logbook().Log_Exception(
        QStringLiteral("frmMain"), e.message(),
        QStringLiteral("Get_Database_Records() Failed to generate sql query"));
}
}  // namespace

// Waits for the count on the session's own connection. A result of 0 may mean an empty table or a
// failure; only the failure leaves an entry in the log.
qint64 Get_Database_Records(AppContext& context) {
    try {
        return context.session().exec(Records_Sql).toInt64(0, 0);
    } catch (const db::Error& e) {
        Log_Records_Failure(context, e);
        return 0;
    }
}

namespace {

// The count's own connection, opened, used once and closed on this thread.
// Deleting it asks the statement to stop and waits for the thread.
class Records_Count : public QThread {
public:
    Records_Count(db::ConnectOptions options, QObject* owner,
                  std::function<void(std::optional<qint64>, std::optional<db::Error>)> done)
        : QThread(owner), options_(std::move(options)), done_(std::move(done)) {}
    // The wait is needed because run() uses options_ and done_, which are destroyed right after
    // this body, and because Qt aborts the program when a running QThread is destroyed.
    // Interruption is requested first so that the wait can be short.
    ~Records_Count() override {
        requestInterruption();
        wait();
    }

protected:
    void run() override {
        std::optional<qint64> records;
        std::optional<db::Error> error;
        try {
            // Created inside run(), so the session is opened, used and closed on this thread. It
            // is gone before the result is handed over.
            db::Session session;
            session.open(options_);
            records =
                session
                    .execWaiting(Records_Sql, {}, 0, [this] { return isInterruptionRequested(); })
                    .toInt64(0, 0);
        } catch (const db::Error& e) {
            error = e;
        }
        // A count that was stopped on purpose reports nothing, so its broken-off statement is not
        // logged as a failure.
        if (isInterruptionRequested()) return;
        // Delivered on the owner's thread; dropped when this object is gone.
        QMetaObject::invokeMethod(
            this, [this, records, error] { done_(records, error); }, Qt::QueuedConnection);
    }

private:
    const db::ConnectOptions options_;
    std::function<void(std::optional<qint64>, std::optional<db::Error>)> done_;
};

}  // namespace

// The returned object is not deleted when the figure arrives; it lives until the caller or its
// owner deletes it. The callback holds the context by reference, so the context has to outlive the
// count.
QObject* Request_Database_Records(AppContext& context, QObject* owner,
                                  std::function<void(qint64)> arrived) {
    if (!context.session().isOpen()) return nullptr;
    // A copy of the session's options, so the count goes by the same login and server settings
    // while the thread shares nothing with the session.
    db::ConnectOptions options = context.session().options();
    options.applicationName += QStringLiteral(" records");
    auto* count = new Records_Count(
        options, owner,
        [&context, arrived](std::optional<qint64> records, std::optional<db::Error> error) {
            if (records) {
                if (arrived) arrived(*records);
            } else if (error) {
                Log_Records_Failure(context, *error);
            }
        });
    count->start(QThread::LowPriority);
    return count;
}
