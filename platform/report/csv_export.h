#pragma once

#include <QString>

#include "platform/report/data_cursor.h"

namespace report {

// Writes the dataset itself (not the pages) as comma-separated text: a
// header line of field names, one line per row, UTF-8 with a byte-order
// mark so spreadsheet programs read accents right. Rewinds the cursor.
// False with `error` set when the file cannot be written.
bool exportCsv(DataCursor& cursor, const QString& path, QString* error = nullptr);

}  // namespace report
