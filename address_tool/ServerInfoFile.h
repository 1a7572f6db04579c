#pragma once

#include <QString>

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

// A settings file that could not be written; message() names the file and
// the reason.
using EIniFileError = ini::IniFileError;

// The server address stored in folder's server_info.kvx; empty when missing.
QString Read_Server_IP(const QString& folder);

// Stores address as the server address in folder's server_info.kvx.
// Throws EIniFileError.
void Write_Server_IP(const QString& folder, const QString& address);

}  // namespace address_tool
