/*
 * Separates SQL code from quoted text and comments, then fills in $n parameters. statementCode
 * copies the statement and overwrites comments with spaces and quoted text with underscores, so
 * both strings keep the same length. replaceParameters walks mask and original with one index: it
 * decides from the mask and copies from the original, so the mask must come from that same text.
 * For SELECT '$1', $2 the mask reads SELECT ____, $2 and just the second parameter is replaced.
 */
#include "platform/db/statement_text.h"

namespace db {

bool isIdentifierChar(QChar c) {
    // Surrogate halves lie above 0x80 too, so a character outside the BMP never splits a word.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

std::optional<QString> statementCode(const QString& sql) {
    // The scan reads sql and writes code, so the look-behind tests still see the original
    // characters after a blanking.
    QString code = sql;
    const int n = static_cast<int>(sql.size());
    const auto blank = [&](int from, int to, QChar with) {
        for (int k = from; k < to; ++k) code[k] = with;
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'-' && next == u'-') {
            // The newline itself stays in the mask; a comment on the last line runs to the end of
            // the text.
            int end = static_cast<int>(sql.indexOf(u'\n', i));
            if (end < 0) end = n;
            blank(i, end, u' ');
            i = end;
        } else if (c == u'/' && next == u'*') {
            // Block comments nest.
            int depth = 1, k = i + 2;
            while (k < n && depth > 0) {
                if (sql[k] == u'/' && k + 1 < n && sql[k + 1] == u'*') {
                    ++depth;
                    k += 2;
                } else if (sql[k] == u'*' && k + 1 < n && sql[k + 1] == u'/') {
                    --depth;
                    k += 2;
                } else {
                    ++k;
                }
            }
            if (depth > 0) return std::nullopt;
            blank(i, k, u' ');
            i = k;
        } else if (c == u'\'' || c == u'"') {
            // E'...' takes backslash escapes; elsewhere a doubled quote is one.
            const bool escapes = c == u'\'' && i > 0 &&
                                 (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !isIdentifierChar(sql[i - 2]));
            int k = i + 1;
            bool closed = false;
            while (k < n) {
                if (escapes && sql[k] == u'\\') {
                    // A backslash as the last character takes k to n + 1; the loop then ends with
                    // closed false, and nothing is blanked past the end.
                    k += 2;
                } else if (sql[k] == c) {
                    if (k + 1 < n && sql[k + 1] == c) {
                        k += 2;
                    } else {
                        closed = true;
                        ++k;
                        break;
                    }
                } else {
                    ++k;
                }
            }
            if (!closed) return std::nullopt;
            blank(i, k, u'_');
            i = k;
        } else if (c == u'$' && (i == 0 || !isIdentifierChar(sql[i - 1])) && !next.isDigit()) {
            // $tag$ ... $tag$; a tag never starts with a digit ($1 is a parameter).
            int k = i + 1;
            while (k < n && sql[k] != u'$' && (sql[k].isLetterOrNumber() || sql[k] == u'_')) ++k;
            if (k >= n || sql[k] != u'$') {
                // No tag after all: step over the dollar sign alone and scan on from the next
                // character.
                ++i;
                continue;
            }
            // The tag keeps both dollar signs. In $q$a$q$ it is $q$, the search from 3 finds the
            // closing one at 4, and 0 to 6 are blanked.
            const QString tag = sql.mid(i, k - i + 1);
            const int end = static_cast<int>(sql.indexOf(tag, k + 1));
            if (end < 0) return std::nullopt;
            blank(i, end + static_cast<int>(tag.size()), u'_');
            i = end + static_cast<int>(tag.size());
        } else if (isIdentifierChar(c)) {
            // A whole word, so that "a$1" stays the identifier it is.
            while (i < n && isIdentifierChar(sql[i])) ++i;
        } else {
            ++i;
        }
    }
    return code;
}

std::optional<QString> replaceParameters(const QString& sql, const QString& code,
                                         const std::function<std::optional<QString>(int)>& by) {
    QString out;
    out.reserve(sql.size() + 16);
    const int n = static_cast<int>(sql.size());
    int i = 0;
    while (i < n) {
        // The character before must not continue a word, or the $1 in a$1 would be taken for a
        // parameter.
        if (code[i] == u'$' && i + 1 < n && code[i + 1].isDigit() &&
            (i == 0 || !isIdentifierChar(code[i - 1]))) {
            int k = i + 1;
            while (k < n && code[k].isDigit()) ++k;
            // All the digits are taken, so $12 asks for 12 and not for 1. A number too large for
            // int reaches `by` as 0.
            const std::optional<QString> text = by(sql.mid(i + 1, k - i - 1).toInt());
            if (!text) return std::nullopt;
            out += *text;
            // The inserted text is not scanned again, so a $2 inside it stays as it is.
            i = k;
        } else {
            if (isIdentifierChar(code[i])) {
                // Copy the whole word: "a$1" is an identifier.
                const int start = i;
                while (i < n && isIdentifierChar(code[i])) ++i;
                // A masked literal is a run of underscores and is copied here as one word, with
                // its real text taken from sql.
                out += QStringView(sql).mid(start, i - start);
                continue;
            }
            out += sql[i];
            ++i;
        }
    }
    return out;
}

}  // namespace db
