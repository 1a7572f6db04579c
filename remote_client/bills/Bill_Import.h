#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "remote_client/bills/Bill_Format.h"
#include "remote_client/bills/Bill_Parser.h"

class AppContext;

// A carrier's bill imported from its call detail file, in two steps so that
// the user can be asked about malformed lines between them:
//
//   Bill_File file = Read_Bill_File(context, path, trunk, formatName);
//   ... file.parsed.bad: the malformed lines, by number and reason ...
//   Bill_Stored stored = Store_Bill(context, file, skipBadLines, source);
//
// The bill and all its lines are stored in one transaction, or nothing is.
// A file is stored once: its SHA-256 is looked up first, and the server's
// UNIQUE on Bills.File_Hash refuses a second copy stored meanwhile with the
// same message. The server keeps bills at password level 9 (its level
// guard); a lower level is refused there. Every attempt that reaches
// Store_Bill leaves one audit entry: 180 imported, 181 refused or failed.
// After the commit the bill's lines are matched to the calls by the
// server's Bill_Match.

// A file the import refuses, with the sentence the user is shown.
struct Bill_Import_Error : std::runtime_error {
    explicit Bill_Import_Error(const QString& message)
        : std::runtime_error(message.toStdString()), text(message) {}
    QString text;
};

// Audit codes of the bills and their formats.
namespace Bill_Audit {
inline constexpr int Imported = 180, Import_Failed = 181;
inline constexpr int Deleted = 182, Delete_Failed = 183;
inline constexpr int Format_Added = 184, Format_Add_Failed = 185;
inline constexpr int Format_Updated = 186, Format_Update_Failed = 187;
inline constexpr int Format_Deleted = 188, Format_Delete_Failed = 189;
}  // namespace Bill_Audit

struct Bill_File {
    QString path;
    QString fileName;  // without its folder, as the bill keeps it
    QString trunk;
    Bill_Format format;
    QString hash;  // SHA-256, lower-case hex
    Parsed_Bill parsed;
};

// Reads and parses the file. Throws Bill_Import_Error when the trunk is
// blank, the format unknown, the file unreadable, too large, already
// imported, or unreadable as a whole (Parsed_Bill::error); db::Error when
// the server cannot be asked.
Bill_File Read_Bill_File(AppContext& context, const QString& path, const QString& trunk,
                         const QString& formatName);

struct Bill_Stored {
    qint64 billId = 0;
    int lines = 0;
    int skipped = 0;
    bool matched = false;  // Bill_Match ran
    QString matchFailure;  // non-empty: stored, but the matching failed
};

// Stores the file's bill. With malformed lines and !skipBadLines nothing is
// stored and Bill_Import_Error names the first of them. `source` is the
// audit entries' and exception rows' source. Throws Bill_Import_Error for
// every refusal (the server's message included).
Bill_Stored Store_Bill(AppContext& context, const Bill_File& file, bool skipBadLines,
                       const QString& source);

// "line 4: the amount "x" is not a number".
QString Bad_Line_Text(const Bad_Line& bad);
