#pragma once

#include <QList>

#include "remote_client/report_definitions/Report_Definition.h"

// A report's script as one statement: every work table that only feeds the
// statements after it becomes a common table expression of the final SELECT
// (WITH "<base name>" AS (...), ... SELECT ...), so its rows are never
// copied into a table and the report runs where no temporary table can be
// made (a read-only standby). DROP TABLE IF EXISTS, CREATE INDEX and ANALYZE
// of work tables fall away; each statement's $n parameters are renumbered
// after those of the statements before it and the lists concatenated. The
// rows and their order are the final SELECT's own.
//
// A script with any other statement (one that writes into a work table,
// reads one it did not make, a SELECT before the last, an unknown form) is
// returned exactly as written, to run statement by statement with stored
// work tables. Never throws.
QList<Report_Statement> Single_Statement(const QList<Report_Statement>& script);

// The script still makes or reads stored work tables (it has "{WORK:...}"
// markers): it needs a server where temporary tables can be made.
bool Uses_Work_Tables(const QList<Report_Statement>& script);
