/*
 * Reads and writes the server address and server list as two keys in one section of an INI file,
 * and checks a list typed by the user. The writers store what they are given, so a caller runs the
 * list through Normalise_Server_List first. That function splits at commas and tests each entry as
 * a host with an optional port.
 */
#include "address_tool/ServerInfoFile.h"

#include <QDir>
#include <QStringList>

namespace address_tool {

QString Read_Server_IP(const QString& folder) {
    return ini::readValue(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                          QString::fromLatin1(ServerSection), QString::fromLatin1(ServerKey));
}

void Write_Server_IP(const QString& folder, const QString& address) {
    ini::writeValue(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                    QString::fromLatin1(ServerSection), QString::fromLatin1(ServerKey), address);
}

QString Read_Server_List(const QString& folder) {
    return ini::readValue(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                          QString::fromLatin1(ServerSection), QString::fromLatin1(ServerListKey));
}

// utf8_ is built from message_, not from the moved parameter, and relies on message_ being
// declared first. Keeping the bytes as a member lets what() return a pointer that lives as long as
// the exception.
EServerListError::EServerListError(QString message)
    : message_(std::move(message)), utf8_(message_.toUtf8()) {}

namespace {
bool Valid_Port(const QString& text) {
    bool ok = false;
    // Empty or non-numeric text clears ok; 70000 converts but fails the range test.
    const uint port = text.toUInt(&ok);
    return ok && port > 0 && port <= 65535;
}

// A host name or address: no blanks, no separators of the list or the file.
bool Valid_Host(const QString& host) {
    // Colons are let through, as whole IPv6 addresses are tested here too.
    if (host.isEmpty()) return false;
    for (const QChar c : host)
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') ||
            c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('"'))
            return false;
    return true;
}

bool Valid_Entry(const QString& e) {
    if (e.startsWith(QLatin1Char('['))) {
        const qsizetype close = e.indexOf(QLatin1Char(']'));
        // close is -1 without a bracket and 1 for "[]", so both are refused. For "[::1]:5433" it
        // is 4, the host is "::1" and the rest ":5433".
        if (close < 2 || !Valid_Host(e.mid(1, close - 1))) return false;
        const QString rest = e.mid(close + 1);
        return rest.isEmpty() || (rest.startsWith(QLatin1Char(':')) && Valid_Port(rest.mid(1)));
    }
    // Exactly one colon means host:port. With more, as in "::1", the whole entry is taken as an
    // address without a port.
    if (e.count(QLatin1Char(':')) == 1)
        return Valid_Host(e.section(QLatin1Char(':'), 0, 0)) &&
               Valid_Port(e.section(QLatin1Char(':'), 1));
    return Valid_Host(e);
}
}  // namespace

// " a ,, b:5433 " becomes "a, b:5433"; order and duplicates are kept, and normalising the result
// again changes nothing.
QString Normalise_Server_List(const QString& text) {
    QStringList entries;
    for (const QString& raw : text.split(QLatin1Char(','))) {
        const QString e = raw.trimmed();
        if (e.isEmpty()) continue;
        if (!Valid_Entry(e))
            throw EServerListError(
                QStringLiteral("\"%1\" is not a server address. Give each server as host or "
                               "host:port, separated by commas.")
                    .arg(e));
        entries << e;
    }
    return entries.join(QStringLiteral(", "));
}

void Write_Server_Settings(const QString& folder, const QString& address, const QString& list) {
    const QString section = QString::fromLatin1(ServerSection);
    ini::writeValues(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                     {{section, QString::fromLatin1(ServerKey), address},
                      {section, QString::fromLatin1(ServerListKey), list}});
}

}  // namespace address_tool
