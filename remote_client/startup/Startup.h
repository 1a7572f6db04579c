#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class AppContext;

// Start-up routines of remote_client: the session values and their sources.
namespace startup {

inline constexpr const char* Program_Caption = "Tavik Systems:  Kalvo Remote: Y2020.06-1";
inline constexpr const char* Application_Title = "Ostra Remote";
inline constexpr const char* Instance_Guard_Name = "MIRVO RMT";
inline constexpr quint16 Server_Port = 16010;

// The workstation key used when the volume cannot be read, so that such a
// workstation still finds its own rows again at the next start.
inline constexpr const char* Fallback_Volume_Serial = "0000-0000";

// XXXX-XXXX: upper 16 bits, "-", lower 16 bits, upper-case hexadecimal.
QString Format_Volume_Serial(std::uint32_t serial);
QString Find_Volume_Serial(AppContext& context, const QString& rootPath);

// "#" + a random number from 1 to 99998 + "-".
QString Generate_Session_Tag();

QString Get_User_Name();      // "Unknown" when the system cannot tell
QString Get_Computer_Name();  // empty when the system cannot tell

// The defaults of the session values, empty records and MyCalls arrays.
void Init_Globals(AppContext& context, const QString& appFolder);

// A start's first step, before any settings file is read: the workstation
// key (User_Bcc, from the system volume) and Init_Globals.
void Init_Start(AppContext& context, const QString& appFolder);

// The main window's caption for the loaded support record.
QString Main_Title(const AppContext& context);

// The warning a second copy shows before it ends.
QString Second_Copy_Warning();

}  // namespace startup
