/*
 * Carries settings between the small files beside the program and the values held in memory.
 * Read_Server_IP has to run before Server_Addresses and Server_Description, which open no file and
 * work from the stored values. Each file has its own way of failing: server and workstation
 * settings fall back on defaults, the local setup file logs an exception and leaves what it could
 * not read unchanged, and the dashboard functions tell their caller.
 */
#include "remote_client/startup/Settings_Files.h"

#include <QDir>
#include <QFileInfo>

#include "platform/os/safe_file.h"
#include "platform/settings/ini_file.h"
#include "remote_client/startup/AppContext.h"

namespace settings_files {

namespace {
constexpr qint64 MaxLocalHead = 64 * 1024;

}  // namespace

void Read_Server_IP(AppContext& context) {
    const QString path = context.appFile(QString::fromLatin1(ServerInfoFile));
    context.values.Server_IP =
        ini::readValue(path, QString::fromLatin1(ServerSection), QString::fromLatin1(ServerKey),
                       QStringLiteral("127.0.0.1"));
    QStringList list;
    const QString text = ini::readValue(path, QString::fromLatin1(ServerSection),
                                        QString::fromLatin1(ServerListKey), {});
    // Skipping empty parts is not enough, since a part of blanks only would remain: "a, ,b" gives
    // "a" and "b". The entries are not checked here; Server_Addresses parses them at each call.
    for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty()) list << entry.trimmed();
    context.values.Server_IP_List = list;
}

std::optional<db::ServerAddress> Parse_Server_Address(const QString& entry, quint16 defaultPort) {
    const QString e = entry.trimmed();
    QString host = e;
    QString port;
    if (e.startsWith(QLatin1Char('['))) {
        // The brackets separate an IPv6 address's own colons from the one before the port:
        // "[::1]:5433" gives host "::1" and port "5433". Anything but a colon after the closing
        // bracket rejects the entry.
        const qsizetype close = e.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        host = e.mid(1, close - 1);
        const QString rest = e.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':'))) return std::nullopt;
            port = rest.mid(1);
        }
    } else if (e.count(QLatin1Char(':')) == 1) {
        // Exactly one colon means host:port. With two or more and no brackets the entry is taken
        // whole as an IPv6 address, so "fe80::1" gets the default port.
        host = e.section(QLatin1Char(':'), 0, 0);
        port = e.section(QLatin1Char(':'), 1);
    }
    db::ServerAddress out{host.trimmed(), defaultPort};
    // A null port means the entry named none. One that is named but outside 1 to 65535 rejects the
    // whole entry instead of falling back on the default: "db1:70000" gives nullopt.
    if (!port.isNull()) {
        bool ok = false;
        const uint p = port.trimmed().toUInt(&ok);
        if (!ok || p == 0 || p > 65535) return std::nullopt;
        out.port = static_cast<int>(p);
    }
    // Catches entries such as ":5432" or "[]", which have no host.
    if (out.host.isEmpty()) return std::nullopt;
    return out;
}

QList<db::ServerAddress> Server_Addresses(const Session_Values& values) {
    QList<db::ServerAddress> out;
    for (const QString& entry : values.Server_IP_List) {
        // An entry that names no usable server is left out; the others
        // still serve.
        if (const auto a = Parse_Server_Address(entry, values.Server_Port)) out << *a;
    }
    // Keeps the result from ever being empty. Server_IP is used as it stands with Server_Port; a
    // port or brackets are understood in list entries only.
    if (out.isEmpty()) out << db::ServerAddress{values.Server_IP.trimmed(), values.Server_Port};
    return out;
}

// Puts the brackets back round an IPv6 host, so "::1" with port 5432 reads "[::1]:5432".
QString Server_Description(const Session_Values& values) {
    QStringList parts;
    for (const db::ServerAddress& a : Server_Addresses(values))
        parts << (a.host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2")
                                                    : QStringLiteral("%1:%2"))
                     .arg(a.host)
                     .arg(a.port);
    return parts.join(QStringLiteral(", "));
}

void Read_Local_Setup_File(AppContext& context) {
    const QString path = context.appFile(QString::fromLatin1(LocalSetupFile));
    Logbook& log = context.logbook();
    if (!QFileInfo::exists(path)) {
        log.Log_Exception(QStringLiteral("frmMain"),
                          QStringLiteral("Missing: GLOBAL_LOCAL_SETTINGS_FILE"),
                          QStringLiteral("No Global File Present"));
        return;
    }
    const QString failure = QStringLiteral("Unable to Read Local Setup File(...)");
    // Only the first two lines matter; a huge file is read no further than
    // where they could be, and a pipe or device in its place is not waited on.
    const os::FileContent file = os::readFile(path, MaxLocalHead, os::Oversize::KeepHead);
    if (!file.ok) {
        log.Log_Exception(QStringLiteral("frmMain"), file.reason, failure);
        return;
    }
    // value() gives an empty array for a line that is not there, so a file of one line still sets
    // the currency and then fails the number check below.
    const QList<QByteArray> lines = file.data.split('\n');
    const QString line1 = QString::fromUtf8(lines.value(0)).trimmed();
    const QString line2 = QString::fromUtf8(lines.value(1)).trimmed();

    // Stored before the VAT line is checked: a bad second line keeps the new currency symbol and
    // leaves VAT_Percent as it was.
    context.values.Currency_Symbol = line1;
    bool ok = false;
    const int vat = line2.toInt(&ok);
    if (!ok) {
        // Cut to 100 characters because the line may be nearly as long as the 64 KB read above.
        log.Log_Exception(QStringLiteral("frmMain"),
                          QStringLiteral("'%1' is not a valid integer value").arg(line2.left(100)),
                          failure);
        return;
    }
    context.values.VAT_Percent = vat;
}

bool Load_Dash_Config(AppContext& context) {
    // Cleared first, so every return before the flags are set, including the one for a missing
    // file, leaves both off.
    context.values.Dash_Config = {};
    const os::FileContent file = os::readFile(context.appFile(QString::fromLatin1(DashConfigFile)),
                                              2, os::Oversize::KeepHead);
    if (file.missing) return true;
    if (!file.ok) return false;
    const QByteArray& record = file.data;
    if (record.size() < 2) return false;
    // The first byte is Live and the second Graph, the order Save_Dash_Config writes. Any non-zero
    // byte counts as on.
    context.values.Dash_Config.Live = record[0] != 0;
    context.values.Dash_Config.Graph = record[1] != 0;
    return true;
}

QString Save_Dash_Config(AppContext& context, bool live, bool graph) {
    os::SafeFile file(context.appFile(QString::fromLatin1(DashConfigFile)));
    const char record[2] = {static_cast<char>(live ? 1 : 0), static_cast<char>(graph ? 1 : 0)};
    // The first step that fails stops the rest, so commit is reached only once both bytes are
    // written. Dash_Config in memory is not changed here.
    if (file.open() && file.write(record, 2) && file.commit()) return {};
    return QStringLiteral("Unable to write to %1\r\r%2")
        .arg(QDir::toNativeSeparators(file.fileName()), file.reason());
}

Workstation_Settings Read_Workstation_Settings(const AppContext& context) {
    Workstation_Settings s;
    const QString path = context.appFile(QString::fromLatin1(WorkstationFile));
    s.User_Name =
        ini::readValue(path, QStringLiteral("Session"), QStringLiteral("User_Name"), s.User_Name)
            .trimmed();
    // The default passed above serves a missing key; this serves a key that is present but blank.
    if (s.User_Name.isEmpty()) s.User_Name = QStringLiteral("admin");
    s.PassFile =
        ini::readValue(path, QStringLiteral("Session"), QStringLiteral("PassFile"), {}).trimmed();
    s.Master_Password_Hash =
        ini::readValue(path, QStringLiteral("Access"), QStringLiteral("Master_Password_Hash"), {})
            .trimmed();
    s.Reports_Host =
        ini::readValue(path, QStringLiteral("Reports"), QStringLiteral("Host"), {}).trimmed();
    bool ok = false;
    const uint port = ini::readValue(path, QStringLiteral("Reports"), QStringLiteral("Port"), {})
                          .trimmed()
                          .toUInt(&ok);
    // A blank, unreadable or out-of-range port leaves Reports_Port at 0.
    if (ok && port > 0 && port <= 65535) s.Reports_Port = static_cast<quint16>(port);
    return s;
}

}  // namespace settings_files
