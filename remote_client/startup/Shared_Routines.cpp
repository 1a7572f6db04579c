/*
 * Helpers that keep no state of their own: they build an identifier, look up whether an extension
 * number is free, and word durations and connection failures for display. Those that need the
 * clock, the database session or the log take them from the context passed in.
 */
#include "remote_client/startup/Shared_Routines.h"

#include <QRandomGenerator>

#include "remote_client/startup/AppContext.h"

// Text is kept only when the limit is exactly 40; otherwise the result starts with the underscore.
// The longest result is 40 + 1 + 14 + 1 + 5 = 61 characters. The random number, 1 to 99998, makes
// a clash within one second unlikely, not impossible.
QString Generate_BCC_ID(AppContext& context, const QString& text, int limit) {
    const QString head = limit == 40 ? text.left(40) : QString();
    const quint32 n = QRandomGenerator::system()->bounded(1u, 99999u);
    return head + QLatin1Char('_') + context.now().toString(QStringLiteral("yyyyMMddHHmmss")) +
           QLatin1Char('_') + QString::number(n);
}

// True when no extension has the number, ignoring case. A failed query is logged and answers
// false, so a number that could not be checked is treated as taken.
bool Check_Extension_Number_Valid(AppContext& context, const QString& number) {
    try {
        // An equality test, so "%" and "_" in a typed number are plain characters.
        const db::Result r = context.session().exec(
            QStringLiteral("SELECT count(*) FROM Extensions WHERE lower(Number) = lower($1)"),
            {number});
        return r.toInt64(0, 0) == 0;
    } catch (const db::Error& e) {
        context.logbook().Log_Exception(
            QStringLiteral("frmMain"), e.message(),
            QStringLiteral("SQL Query Failed: Check_Extension_Number_Valid"));
        return false;
    }
}

QString Format_Duration(qint64 seconds, int mode) {
    if (seconds <= 0) return mode == 1 ? QStringLiteral("0:00") : QStringLiteral("00:00:00");
    const qint64 hours = seconds / 3600;
    const qint64 rest = seconds % 3600;
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(hours, 2, 10, QLatin1Char('0'))
                       .arg(rest / 60, 2, 10, QLatin1Char('0'))
                       .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (mode != 1) return text;
    // Leading zeros of the hours go, and the hours themselves when both were zero.
    if (text.startsWith(QLatin1Char('0'))) {
        // Blanks stand in for the dropped characters until the trim below: 65 seconds goes from
        // "00:01:05" to "01:05", while 3600 goes from "01:00:00" to "1:00:00".
        text[0] = QLatin1Char(' ');
        if (text[1] == QLatin1Char('0')) {
            text[1] = QLatin1Char(' ');
            if (text[2] == QLatin1Char(':')) text[2] = QLatin1Char(' ');
        }
    }
    text = text.trimmed();
    // Drops one leading zero of the minutes when the hours are gone: "01:05" becomes "1:05", and
    // "00:05" becomes "0:05", matching the "0:00" given for zero.
    if (text.startsWith(QLatin1Char('0'))) text = text.mid(1).trimmed();
    return text;
}

// `failed` opens the sentence, so it is passed without closing punctuation.
QString Server_Gone_Text(const QString& failed, const QString& message) {
    return failed + QStringLiteral(": the database server cannot be reached.\r\r") + message;
}
