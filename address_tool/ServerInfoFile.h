#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// server_info.kvx beside the programs: an INI text file whose key
// "IP_Address" of section "ServerEngine_nxWinsockTransport" names the
// database server. The workstation program reads it at start; this tool
// reads it when its window opens and writes the key on a confirmed change.
//
// The file is edited line by line rather than through QSettings, which would
// rewrite every other line in its own form: everything but the one key line
// stays byte for byte as it was.
namespace address_tool {

inline constexpr const char* ServerInfoFile = "server_info.kvx";
inline constexpr const char* ServerSection = "ServerEngine_nxWinsockTransport";
inline constexpr const char* ServerKey = "IP_Address";

// A settings file that could not be written; message() names the file and
// the reason.
class EIniFileError : public std::exception {
public:
    explicit EIniFileError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The value of key in section (names compared without regard to case, as
// Windows does), trimmed, with one pair of enclosing double quotes removed.
// fallback when the file is missing or unreadable or holds no such key.
QString Read_Ini_Value(const QString& path, const QString& section, const QString& key,
                       const QString& fallback = {});

// Sets key in section to value, creating the file, the section or the key as
// needed; every other line is kept. The new file replaces the old one in one
// step, so a failure leaves the old file whole. Throws EIniFileError.
void Write_Ini_Value(const QString& path, const QString& section, const QString& key,
                     const QString& value);

// The server address stored in folder's server_info.kvx; empty when missing.
QString Read_Server_IP(const QString& folder);

// Stores address as the server address in folder's server_info.kvx.
// Throws EIniFileError.
void Write_Server_IP(const QString& folder, const QString& address);

}  // namespace address_tool
