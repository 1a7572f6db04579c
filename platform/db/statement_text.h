#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace db {

// A character that continues an SQL word: a letter, a digit, '_', '$' or
// anything beyond ASCII.
bool isIdentifierChar(QChar c);

// The statement with what is not SQL code blanked out, position for
// position: literals and quoted identifiers become '_', comments blanks. The
// keywords and $n parameters left in it are the statement's own. Nothing for
// a literal, identifier or comment that never ends.
std::optional<QString> statementCode(const QString& sql);

// `sql` with each parameter $k of its code (statementCode(sql)) replaced by
// `by(k)`; nothing when `by` has nothing for one of them.
std::optional<QString> replaceParameters(const QString& sql, const QString& code,
                                         const std::function<std::optional<QString>(int)>& by);

}  // namespace db
