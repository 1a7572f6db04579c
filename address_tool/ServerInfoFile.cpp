/*
 * Reads and writes the one server address key through the ini helpers; both functions build the
 * same path and key from the header's constants, so they meet at one entry.
 */
#include "address_tool/ServerInfoFile.h"

#include <QDir>

namespace address_tool {

QString Read_Server_IP(const QString& folder) {
    return ini::readValue(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                          QString::fromLatin1(ServerSection), QString::fromLatin1(ServerKey));
}

void Write_Server_IP(const QString& folder, const QString& address) {
    ini::writeValue(QDir(folder).filePath(QString::fromLatin1(ServerInfoFile)),
                    QString::fromLatin1(ServerSection), QString::fromLatin1(ServerKey), address);
}

}  // namespace address_tool
