/*
 * Sets the organisation and application names Qt builds its standard paths from.
 */
#include "remote_client/main/InitApplication.h"

#include <QCoreApplication>

void Init_Application() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tavik"));
    QCoreApplication::setApplicationName(QStringLiteral("Kalvo"));
}
