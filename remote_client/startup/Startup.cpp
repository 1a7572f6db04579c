/*
 * Gives a run its starting state and the texts that go with it. Init_Start obtains the workstation
 * key first and then has Init_Globals write the defaults into the AppContext, which is where the
 * results are kept; the functions here hold no state of their own. Lookups that can fail end in a
 * usable value, such as a fixed serial or "Unknown", so a start goes on without them.
 */
#include "remote_client/startup/Startup.h"

#include <QDir>
#include <QRandomGenerator>

#include "platform/os/system_info.h"
#include "remote_client/startup/AppContext.h"

namespace startup {

// Each half is padded to four digits, so the result has nine characters: 0x1A2B003C gives
// "1A2B-003C" and 7 gives "0000-0007".
QString Format_Volume_Serial(std::uint32_t serial) {
    return QStringLiteral("%1-%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xFFFFu, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString Find_Volume_Serial(AppContext& context, const QString& rootPath) {
    const std::optional<std::uint32_t> serial = os::volumeSerial(rootPath);
    if (!serial) {
        context.logbook().Log_Exception(
            QStringLiteral("frmMain"),
            QStringLiteral("Volume information of %1 could not be read").arg(rootPath),
            QStringLiteral("FindVolume Serial(...)"));
        return QString::fromLatin1(Fallback_Volume_Serial);
    }
    return Format_Volume_Serial(*serial);
}

QString Generate_Session_Tag() {
    // A fresh random number per run keeps two runs started in the same
    // second apart; the tag only has to differ between live sessions.
    const quint32 n = QRandomGenerator::system()->bounded(1u, 99999u);
    // The upper bound of bounded() is exclusive, so the longest tag is "#99998-", seven
    // characters.
    return QStringLiteral("#%1-").arg(n);
}

QString Get_User_Name() {
    const QString name = os::userName();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString Get_Computer_Name() {
    return os::computerName();
}

void Init_Globals(AppContext& context, const QString& appFolder) {
    Session_Values& v = context.values;
    v.App_Folder = QDir::toNativeSeparators(QDir(appFolder).absolutePath());
    // absolutePath() drops a trailing separator except at a root such as "C:\", so the check keeps
    // a root from getting two.
    if (!v.App_Folder.endsWith(QDir::separator())) v.App_Folder += QDir::separator();
    v.Server_Alias = QStringLiteral("Kalvo");
    v.Server_Name = QStringLiteral("Kalvo_Server");
    v.Server_IP = QStringLiteral("127.0.0.1");
    v.Server_Port = Server_Port;
    v.Connect_Failed = false;
    v.Release_Too_Old = false;
    v.LiveDisplay_Rows = 10;
    v.Dash_Config = {};
    v.Currency_Symbol.clear();
    v.VAT_Percent = 0;
    v.Password_Level = 0;

    context.Records.clear();
    context.Edit_Mode = false;
    context.MyCalls_Records.fill({});
    context.MyCalls_SQLCMD_Records.fill({});
    context.Block_Counts.fill({});
    context.Free_Slots = {};
}

void Init_Start(AppContext& context, const QString& appFolder) {
    // A failed lookup writes to the logbook before Init_Globals has run, so logging here must not
    // rely on the values set there. Init_Globals leaves User_Bcc alone, so the key survives the
    // next call.
    context.values.User_Bcc = Find_Volume_Serial(context, os::systemRoot());
    Init_Globals(context, appFolder);
}

QString Main_Title(const AppContext& context) {
    const QString caption = QString::fromLatin1(Program_Caption);
    if (!context.Support_Record.Display_SupportName) return caption;
    return caption + QStringLiteral("... [") + context.Support_Record.SupportName +
           QLatin1Char(']');
}

QString Second_Copy_Warning() {
    return QStringLiteral(
        "Tavik Systems:  Kalvo Remote: Y2020.06-1\r\rA instance of Kalvo Remote:  is already open. "
        "Press \"OK\" to "
        "CLOSE this copy.");
}

}  // namespace startup
