#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "platform/db/session.h"
#include "remote_client/startup/Logbook.h"
#include "remote_client/startup/Records.h"
#include "remote_client/startup/Reference_Records.h"
#include "remote_client/startup/Window_Registry.h"

class DialogService;
class QDialog;
class MainServices;

// The session values every window reads; set during start-up.
struct Session_Values {
    QString User_Bcc;
    QString Session_Tag;
    QString Connected_User;
    QString App_Folder;  // with a trailing separator
    // The report templates' folder, with a trailing separator; empty:
    // "reports" in App_Folder.
    QString Reports_Folder;
    QString Server_Name;
    QString Server_IP;
    quint16 Server_Port = 0;
    // The servers of server_info.kvx's optional list, in order, each
    // "host" or "host:port" (Server_Port when none); empty: Server_IP alone.
    QStringList Server_IP_List;
    QString Server_Alias;
    QString Currency_Symbol;
    int VAT_Percent = 0;
    Dash_Config_Record Dash_Config;
    int LiveDisplay_Rows = 10;
    bool Connect_Failed = false;
    bool Release_Too_Old = false;
    int Password_Level = 0;
};

// The texts the report windows share for the run.
struct Report_State {
    QString DateTimeRange_Text;
    QString Calendar_From_Value;
    QString Calendar_To_Value;
    // The bill the carrier bill check opens on (Bills.Bill_ID; 0: the
    // newest), set by the window that opens it for a chosen bill.
    qint64 Bill_ID = 0;
};

// The process-wide state of remote_client: created in main(), passed by
// reference to every window. There are no other globals.
class AppContext {
public:
    static constexpr int MyCallsBlocks = 20;

    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Session_Values values;

    HelpInfo_Record Support_Record;
    SystemDetail_Record Company_Record;
    LiveDisplay_Record LiveDisplay_Settings;
    LiveDisplay_Widths LiveDisplay_ColumnWidths;
    std::array<MyCalls_Record, MyCallsBlocks + 1> MyCalls_Records{};  // [1..20]
    std::array<MyCalls_SQLCMD_Record, MyCallsBlocks + 1> MyCalls_SQLCMD_Records{};
    std::array<Block_Count, MyCallsBlocks + 1> Block_Counts{};
    Free_Block_Slots Free_Slots;
    Call_Centre_Members CallCentre_Members;

    Current_Records Records;
    Report_State Reports;
    bool Edit_Mode = false;

    // The database session of the run: everything that writes, and every
    // read but the report runs and dashboard reads.
    db::Session& session() { return *session_; }

    // A reporting replica (a streaming standby of the server) for report
    // runs and dashboard reads; connected on the first reportSession().
    void Set_Report_Server(const db::ConnectOptions& options);
    // The session for report runs and dashboard reads: the replica's once
    // it is connected; session() when none is set, while it connects, or
    // when it could not be reached. An unreachable replica is said once,
    // through `dialogs`, and the primary serves for the rest of the run.
    db::Session& reportSession();
    // reportSession() is the replica's: no temporary table can be made there.
    bool reportOnReplica() const { return reportState_ == Report_Server::Connected; }
    // How an unreachable replica is said: with its "host:port" and the
    // reason. Unset: the warning box through `dialogs`.
    std::function<void(const QString& server, const QString& reason)> Report_Server_Warning;

    // Exception log, audit trail and session log.
    Logbook& logbook() { return logbook_; }

    // Every window another window may open, by class name.
    Window_Registry Windows;

    // Main-window services; set by the main window, replaced in tests.
    MainServices* services = nullptr;

    // Message boxes; the program's own, or a test's.
    DialogService* dialogs = nullptr;

    // The clock every date rule reads, so that tests can pick the day.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // Shows a window modally and returns its result. Every opener goes
    // through here, so a test can drive a window and close it instead. The
    // windows' layer sets the program's way (Use_Modal_Windows, the window's
    // own loop); this layer knows no widget.
    std::function<int(QDialog&)> Show_Modal;

    // Whether the server reads the codes to this login through its masks
    // (server/roles.sql's default); asked once, on the main session.
    bool Server_Masks_Codes();

    // The program folder of the settings files plus `name`; a name below
    // "reports/" lies in the templates' folder.
    QString appFile(const QString& name) const;

private:
    enum class Report_Server { None, Configured, Connecting, Connected, Unreachable };
    void Report_Server_Unreachable(const QString& reason);

    std::unique_ptr<db::Session> session_;
    std::unique_ptr<db::Session> reportSession_;
    db::ConnectOptions reportOptions_;
    Report_Server reportState_ = Report_Server::None;
    std::optional<bool> serverMasksCodes_;
    Logbook logbook_;
};
