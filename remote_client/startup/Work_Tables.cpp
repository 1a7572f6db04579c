/*
 * Builds the quoted names of the run's temporary report tables and drops them in one script. With
 * the tag "#42-", base name "tmp" becomes pg_temp."#42-tmp"; "#" and "-" are why it needs quoting.
 */
#include "remote_client/startup/Work_Tables.h"

#include "remote_client/startup/AppContext.h"

QString Work_Table_Name(AppContext& context, const QString& baseName) {
    return QStringLiteral("pg_temp.") +
           context.session().quoteIdentifier(context.values.Session_Tag + baseName);
}

void Report_CleanUp(AppContext& context) {
    db::Session& session = context.session();
    if (!session.isOpen()) return;
    QString batch;
    // IF EXISTS lets the batch pass over tables this run never created.
    for (const QString& base : Work_Table_Base_Names())
        batch += QStringLiteral("DROP TABLE IF EXISTS %1;\n").arg(Work_Table_Name(context, base));
    try {
        session.execScript(batch);
    } catch (const db::Error&) {
        // The server drops temporary tables with the session in any case.
    }
}
