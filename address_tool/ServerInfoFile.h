#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

#include "platform/settings/ini_file.h"

// server_info.kvx beside the programs: an INI text file whose key
// "IP_Address" of section "ServerEngine_nxWinsockTransport" names the
// database server. The workstation program reads it at start; this tool
// reads it when its window opens and writes the key on a confirmed change.
// Everything but the one key line stays byte for byte as it was.
namespace address_tool {

inline constexpr const char* ServerInfoFile = "server_info.kvx";
inline constexpr const char* ServerSection = "ServerEngine_nxWinsockTransport";
inline constexpr const char* ServerKey = "IP_Address";
// Optional, beside IP_Address: the servers of one database (a primary and its
// standbys) in the order the workstation tries them, separated by commas,
// each "host", "host:port" or "[IPv6 address]:port". When it names any, the
// workstation connects to the one of them that takes writes.
inline constexpr const char* ServerListKey = "IP_Address_List";

// A settings file that could not be written; message() names the file and
// the reason.
using EIniFileError = ini::IniFileError;

// The server address stored in folder's server_info.kvx; empty when missing.
QString Read_Server_IP(const QString& folder);

// Stores address as the server address in folder's server_info.kvx.
// Throws EIniFileError.
void Write_Server_IP(const QString& folder, const QString& address);

// The server list stored in folder's server_info.kvx; empty when missing.
QString Read_Server_List(const QString& folder);

// A server list as typed, checked and written the way the file keeps it
// ("a, b:5433"); empty for a blank one. Throws EServerListError naming the
// first entry that is no server.
class EServerListError : public std::exception {
public:
    explicit EServerListError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};
QString Normalise_Server_List(const QString& text);

// Stores the address and the list in one rewrite. Throws EIniFileError.
void Write_Server_Settings(const QString& folder, const QString& address, const QString& list);

}  // namespace address_tool
