/*
 * Takes a call detail file from disk to the database in two stages. Read_Bill_File checks the
 * trunk, format, earlier imports and time zone before it parses, and returns everything in a
 * Bill_File without writing to the bill tables. Store_Bill takes that object, writes the bill and
 * its lines in one transaction, audits the outcome and then runs the matching separately. Refusals
 * travel as Bill_Import_Error, while a matching failure is only reported in the result.
 */
#include "remote_client/bills/Bill_Import.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QStringList>

#include "platform/db/session.h"
#include "platform/os/safe_file.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Logbook.h"

namespace {

const char* const Unique_Violation = "23505";
// Lines sent per statement: each batch is one INSERT of arrays, so a large
// bill takes a few hundred round trips, each a few hundred kilobytes.
constexpr int Batch_Lines = 5000;

// Builds the sentence for both places that find a duplicate: the lookup before parsing and the
// UNIQUE violation while storing. If the details cannot be fetched, the shorter sentence is still
// returned.
QString Already_Imported(AppContext& context, const Bill_File& file) {
    QString said = QStringLiteral("The file %1 has already been imported").arg(file.fileName);
    try {
        const db::Result r = context.session().exec(
            QStringLiteral("SELECT Bill_ID, to_char(Imported_At, 'YYYY-MM-DD HH24:MI'), "
                           "Imported_By FROM Bills WHERE File_Hash = $1"),
            {file.hash});
        if (r.rows() > 0)
            said += QStringLiteral(" (bill %1, %2 by %3)")
                        .arg(r.text(0, 0), r.text(0, 1), r.text(0, 2));
    } catch (const db::Error&) {
        // The refusal stands without its details.
    }
    return said + QStringLiteral(": a bill is imported once.");
}

}  // namespace

// The reason goes in last because it may quote text from the file, and a percent sign in it must
// not be taken for a placeholder here.
QString Bad_Line_Text(const Bad_Line& bad) {
    return QStringLiteral("line %1: %2").arg(bad.lineNumber).arg(bad.reason);
}

Bill_File Read_Bill_File(AppContext& context, const QString& path, const QString& trunk,
                         const QString& formatName) {
    Bill_File f;
    f.path = path;
    f.fileName = QFileInfo(path).fileName();
    f.trunk = trunk.trimmed();
    // Checked before the database or the file is touched, on the trimmed trunk, so a trunk of
    // blanks counts as none.
    if (f.trunk.isEmpty()) throw Bill_Import_Error(QStringLiteral("No trunk given for the bill."));
    if (f.trunk.size() > Bill_Limits::Text_Chars)
        throw Bill_Import_Error(
            QStringLiteral("The trunk is longer than %1 characters.").arg(Bill_Limits::Text_Chars));
    const std::optional<Bill_Format> format = Read_Bill_Format(context.session(), formatName);
    if (!format)
        throw Bill_Import_Error(
            QStringLiteral("There is no bill format named \"%1\".").arg(formatName));
    f.format = *format;
    const os::FileContent content = os::readFile(path, Bill_Limits::File_Bytes);
    if (!content.ok)
        throw Bill_Import_Error(QStringLiteral("Cannot read %1: %2").arg(path, content.reason));
    // The hash covers the raw bytes, before any decoding. A renamed copy therefore still counts as
    // the same file, even under another trunk or format, while one changed byte makes it a
    // different one.
    f.hash = QString::fromLatin1(
        QCryptographicHash::hash(content.data, QCryptographicHash::Sha256).toHex());
    const db::Result seen = context.session().exec(
        QStringLiteral("SELECT count(*) FROM Bills WHERE File_Hash = $1"), {f.hash});
    if (seen.toInt(0, 0) > 0) throw Bill_Import_Error(Already_Imported(context, f));
    // The zone is the server's to convert by; a name it does not know
    // would fail every line.
    const db::Result zone = context.session().exec(
        QStringLiteral("SELECT count(*) FROM pg_timezone_names WHERE name = $1"),
        {f.format.timeZone});
    if (zone.toInt(0, 0) == 0)
        throw Bill_Import_Error(QStringLiteral("The format %1 names the time zone \"%2\", which "
                                               "the server does not know.")
                                    .arg(f.format.name, f.format.timeZone));
    // Only a fault of the whole file throws here. Malformed lines stay in f.parsed.bad, so the
    // caller can show them and decide on skipBadLines.
    f.parsed = Parse_Bill(content.data, f.format);
    if (!f.parsed.error.isEmpty())
        throw Bill_Import_Error(
            QStringLiteral("The file %1 cannot be imported: %2.").arg(f.fileName, f.parsed.error));
    return f;
}

Bill_Stored Store_Bill(AppContext& context, const Bill_File& file, bool skipBadLines,
                       const QString& source) {
    Logbook& log = context.logbook();
    const QString what =
        QStringLiteral("%1, trunk %2, format %3").arg(file.fileName, file.trunk, file.format.name);
    // Writes the failure's audit entry and returns the exception instead of throwing it. Each use
    // must therefore be "throw refuse(...)"; a bare call would audit a failure and carry on.
    const auto refuse = [&](const QString& message) {
        log.Parse_AuditTrail_Table(0, Bill_Audit::Import_Failed,
                                   QStringLiteral("Import Bill Failed: ") + what, source);
        return Bill_Import_Error(message);
    };
    const Parsed_Bill& parsed = file.parsed;
    if (!parsed.bad.isEmpty() && !skipBadLines)
        throw refuse(QStringLiteral("The file %1 is refused: %2 (%3 malformed of %4 lines); "
                                    "nothing is stored.")
                         .arg(file.fileName, Bad_Line_Text(parsed.bad.first()))
                         .arg(parsed.bad.size())
                         .arg(parsed.bad.size() + parsed.lines.size()));
    // Reached with malformed lines only when the caller agreed to skip them; if nothing else is
    // left, no empty bill is created.
    if (parsed.lines.isEmpty())
        throw refuse(
            QStringLiteral("The file %1 has no line that can be imported.").arg(file.fileName));

    Bill_Stored stored;
    stored.skipped = int(parsed.bad.size());
    db::Session& session = context.session();
    try {
        db::Transaction transaction(session);
        stored.billId =
            session
                .exec(QStringLiteral("INSERT INTO Bills (Format_Name, TrunkNumber, File_Name, "
                                     "File_Hash, Skipped_Lines) VALUES ($1, $2, $3, $4, "
                                     "$5::integer) RETURNING Bill_ID"),
                      {file.format.name, file.trunk, file.fileName, file.hash, stored.skipped})
                .text(0, 0)
                .toLongLong();
        for (qsizetype at = 0; at < parsed.lines.size(); at += Batch_Lines) {
            // Seven parallel columns of one batch: every line adds one element to each, and their
            // order in the parameter list must match l(n, t, num, d, a, tr, r) in the statement.
            QStringList numbers, times, dialled, durations, amounts, trunks, rates;
            // The last batch may be short: 12000 lines go as 0 to 4999, 5000 to 9999 and 10000 to
            // 11999.
            const qsizetype end = std::min<qsizetype>(at + Batch_Lines, parsed.lines.size());
            for (qsizetype i = at; i < end; ++i) {
                const Bill_Line& l = parsed.lines[i];
                numbers << QString::number(l.lineNumber);
                times << l.carrierTime();
                dialled << l.number;
                durations << QString::number(l.duration);
                // Sent as decimal text, such as "1234.5600", so the amount reaches the numeric
                // column without passing through floating point.
                amounts << l.amountText();
                // May be empty, as when the file has no trunk column; the INSERT then puts the
                // bill's own trunk in its place.
                trunks << l.trunk;
                rates << l.rate;
            }
            // The carrier's time is read in its zone and kept on the
            // server's clock beside it.
            session.exec(
                QStringLiteral(
                    "INSERT INTO Bill_Lines (Bill_ID, Line_Number, Carrier_Time, Call_Time, "
                    "NumberOut, Duration, Amount, TrunkNumber, Rate_Name) "
                    "SELECT $1::bigint, l.n, l.t, (l.t AT TIME ZONE $2) AT TIME ZONE "
                    "current_setting('TimeZone'), l.num, l.d, l.a, coalesce(NULLIF(l.tr, ''), $3), "
                    "l.r FROM unnest($4::integer[], $5::timestamp[], $6::text[], $7::integer[], "
                    "$8::numeric[], $9::text[], $10::text[]) AS l(n, t, num, d, a, tr, r)"),
                {stored.billId, file.format.timeZone, file.trunk, numbers, times, dialled,
                 durations, amounts, trunks, rates},
                600000);
        }
        // The count and sum are taken from the rows just inserted, inside the same transaction, so
        // the bill's totals are committed together with its lines.
        const db::Result totals = session.exec(
            QStringLiteral("UPDATE Bills SET (Line_Count, Total_Amount) = (SELECT count(*), "
                           "coalesce(sum(Amount), 0) FROM Bill_Lines WHERE Bill_ID = $1::bigint) "
                           "WHERE Bill_ID = $1::bigint RETURNING Line_Count"),
            {stored.billId});
        stored.lines = totals.toInt(0, 0);
        transaction.commit();
    } catch (const db::Error& e) {
        log.Log_Exception(source, e.message(), QStringLiteral("SQL Query Failed: Import_Bill"));
        // The state alone does not say which constraint was broken, so the message must also
        // mention file_hash before this is reported as a second copy. Other violations fall
        // through to the general refusal. The transaction object is local to the try block and is
        // already destroyed when Already_Imported queries the session.
        if (e.sqlState() == QLatin1String(Unique_Violation) &&
            e.message().contains(QLatin1String("file_hash")))
            throw refuse(Already_Imported(context, file));
        throw refuse(QStringLiteral("The bill could not be stored; nothing of it is kept.\r\r") +
                     e.message());
    }
    // Written only after the commit has succeeded, so a failed commit is audited as a refusal and
    // not as an import.
    log.Parse_AuditTrail_Table(0, Bill_Audit::Imported,
                               QStringLiteral("Imported Bill %1: %2, %3 lines, %4 skipped")
                                   .arg(stored.billId)
                                   .arg(what)
                                   .arg(stored.lines)
                                   .arg(stored.skipped),
                               source);
    // Matching is the server's (Bill_Match); a bill whose matching
    // failed is stored all the same, its Matched_At left empty.
    try {
        session.exec(QStringLiteral("SELECT Bill_Match($1::bigint)"), {stored.billId}, 600000);
        stored.matched = true;
    } catch (const db::Error& e) {
        log.Log_Exception(source, e.message(), QStringLiteral("SQL Query Failed: Bill_Match"));
        // Not thrown, because the bill is already committed: the caller has to look at matched or
        // matchFailure to learn of it.
        stored.matchFailure = e.message();
    }
    return stored;
}
