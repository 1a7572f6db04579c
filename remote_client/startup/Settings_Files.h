#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/db/session.h"
#include "remote_client/startup/Records.h"

class AppContext;
struct Session_Values;

// The small files beside the program that configure a workstation.
namespace settings_files {

inline constexpr const char* ServerInfoFile = "server_info.kvx";
inline constexpr const char* LocalSetupFile = "mylocal.kvx";
inline constexpr const char* DashConfigFile = "w_dashconfig.kvx";
inline constexpr const char* WorkstationFile = "workstation.kvx";
inline constexpr const char* ServerSection = "ServerEngine_nxWinsockTransport";
inline constexpr const char* ServerKey = "IP_Address";
// Optional, beside IP_Address: several servers of one database (a primary
// and its standbys) in the order they are tried, separated by commas, each
// "host", "host:port" or "[IPv6]:port".
inline constexpr const char* ServerListKey = "IP_Address_List";

// server_info.kvx -> Server_IP ("127.0.0.1" when the file, section or key is
// missing) and Server_IP_List (empty when the list key is missing or blank).
void Read_Server_IP(AppContext& context);

// The servers the session connects to: Server_IP_List when it names any,
// else Server_IP; a server without a port of its own has Server_Port.
QList<db::ServerAddress> Server_Addresses(const Session_Values& values);
// One server entry as the list holds it; nullopt when its port is not one.
std::optional<db::ServerAddress> Parse_Server_Address(const QString& entry, quint16 defaultPort);
// The servers for messages: "host:port, host:port".
QString Server_Description(const Session_Values& values);

// mylocal.kvx -> Currency_Symbol (line 1) and VAT_Percent (line 2).
void Read_Local_Setup_File(AppContext& context);

// w_dashconfig.kvx -> Dash_Config. False on a read failure (flags keep what
// was read, else off); true when read or when there is no file.
bool Load_Dash_Config(AppContext& context);

// Rewrites w_dashconfig.kvx with the two flags. On failure the old file stays
// whole and the returned text names the file and the reason; empty on success.
QString Save_Dash_Config(AppContext& context, bool live, bool graph);

// The session's login on the server. The password is never here: libpq
// takes it from its password file (the standard one, or `PassFile`).
struct Workstation_Settings {
    QString User_Name = QStringLiteral("admin");
    QString PassFile;
    QString Master_Password_Hash;
    // [Reports] Host and Port: a streaming replica of the server for report
    // runs and dashboard reads (same database, login and password file).
    // Empty host: none. Port 0 (missing or not a port): the server's own.
    QString Reports_Host;
    quint16 Reports_Port = 0;
};
Workstation_Settings Read_Workstation_Settings(const AppContext& context);

}  // namespace settings_files
