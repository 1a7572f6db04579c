#pragma once

#include <QStringList>

class AppContext;

// Base names of the report work tables. Each is a temporary table of the
// run's own session, named Session_Tag + base name.
inline const QStringList& Work_Table_Base_Names() {
    static const QStringList names = {
        QStringLiteral("EXTOVV"),
        QStringLiteral("temp_EXTDTL"),
        QStringLiteral("temp_TOPEXTFD1"),
        QStringLiteral("temp_TOPEXTFD2"),
        QStringLiteral("tmp"),
        QStringLiteral("minrank"),
        QStringLiteral("temp_DEPSUM"),
        QStringLiteral("temp_DEPDTL"),
        QStringLiteral("temp_DEPOVV"),
        QStringLiteral("PINOVV"),
        QStringLiteral("PINDTL"),
        QStringLiteral("temp_TOPPINFD1"),
        QStringLiteral("temp_TOPPINFD2"),
        QStringLiteral("ACCOVV"),
        QStringLiteral("ACCDTL"),
        QStringLiteral("temp_TNKUSG"),
        QStringLiteral("temp_TNKDTL"),
        QStringLiteral("temp_TOPLDUR"),
        QStringLiteral("temp_TOPECALL"),
        QStringLiteral("temp_TOPFDNUM"),
        QStringLiteral("temp_MSTACTE"),
        QStringLiteral("temp_MSTACTP"),
        QStringLiteral("temp_DESTDTL"),
    };
    return names;
}

// The quoted name of this run's work table for a base name, always in the
// session's own temporary schema so that no shared table is ever touched.
QString Work_Table_Name(AppContext& context, const QString& baseName);

// Drops this run's work tables; any failure is ignored.
void Report_CleanUp(AppContext& context);
