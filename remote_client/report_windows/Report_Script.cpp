#include "remote_client/report_windows/Report_Script.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

namespace {

bool Identifier_Char(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// The statement with what is not SQL code blanked out, position for
// position: literals and quoted identifiers become '_', comments blanks. The
// keywords, markers and $n parameters left in it are the statement's own.
// Nothing for a literal, identifier or comment that never ends.
std::optional<QString> Code_Only(const QString& sql) {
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
                                 (i < 2 || !Identifier_Char(sql[i - 2]));
            int k = i + 1;
            bool closed = false;
            while (k < n) {
                if (escapes && sql[k] == u'\\') {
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
        } else if (c == u'$' && (i == 0 || !Identifier_Char(sql[i - 1])) && !next.isDigit()) {
            // $tag$ ... $tag$; a tag never starts with a digit ($1 is a parameter).
            int k = i + 1;
            while (k < n && sql[k] != u'$' && (sql[k].isLetterOrNumber() || sql[k] == u'_')) ++k;
            if (k >= n || sql[k] != u'$') {
                ++i;
                continue;
            }
            const QString tag = sql.mid(i, k - i + 1);
            const int end = static_cast<int>(sql.indexOf(tag, k + 1));
            if (end < 0) return std::nullopt;
            blank(i, end + static_cast<int>(tag.size()), u'_');
            i = end + static_cast<int>(tag.size());
        } else if (Identifier_Char(c)) {
            // A whole word, so that "a$1" stays the identifier it is.
            while (i < n && Identifier_Char(sql[i])) ++i;
        } else {
            ++i;
        }
    }
    return code;
}

// `sql` with each parameter $k (1 <= k <= count) made $(k + offset).
// Nothing when it names a parameter it does not have.
std::optional<QString> Renumbered(const QString& sql, const QString& code, int offset, int count) {
    QString out;
    out.reserve(sql.size() + 16);
    const int n = static_cast<int>(sql.size());
    int i = 0;
    while (i < n) {
        if (code[i] == u'$' && i + 1 < n && code[i + 1].isDigit() &&
            (i == 0 || !Identifier_Char(code[i - 1]))) {
            int k = i + 1;
            while (k < n && code[k].isDigit()) ++k;
            const int number = sql.mid(i + 1, k - i - 1).toInt();
            if (number < 1 || number > count) return std::nullopt;
            out += u'$' + QString::number(number + offset);
            i = k;
        } else {
            if (Identifier_Char(code[i])) {
                // Copy the whole word: "a$1" is an identifier.
                const int start = i;
                while (i < n && Identifier_Char(code[i])) ++i;
                out += QStringView(sql).mid(start, i - start);
                continue;
            }
            out += sql[i];
            ++i;
        }
    }
    return out;
}

const QRegularExpression& Marker() {
    static const QRegularExpression re(QStringLiteral("\\{WORK:([A-Za-z0-9_]+)\\}"));
    return re;
}

QRegularExpression Whole(const char* pattern) {
    return QRegularExpression(
        QStringLiteral("^\\s*") + QString::fromLatin1(pattern) + QStringLiteral("\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}

// The work tables a statement names.
QStringList Markers(const QString& sql) {
    QStringList names;
    for (auto it = Marker().globalMatch(sql); it.hasNext();) names << it.next().captured(1);
    return names;
}

// The base name as the name of a common table expression. Base names are
// program constants of letters, digits and '_' (the marker's form).
QString Cte_Name(const QString& base) {
    return u'"' + base + u'"';
}

QString With_Cte_Names(QString sql) {
    return sql.replace(Marker(), QStringLiteral("\"\\1\""));
}

// A SELECT that only reads: no SELECT INTO, no row locks, no data-modifying
// WITH parts. `code` is the statement's code.
bool Only_Reads(const QString& code) {
    static const QRegularExpression starts(QStringLiteral("^\\s*(SELECT|WITH|\\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression writes(
        QStringLiteral("\\b(INTO|INSERT|UPDATE|DELETE|MERGE|SHARE|RECURSIVE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return starts.match(code).hasMatch() && !writes.match(code).hasMatch();
}

}  // namespace

QList<Report_Statement> Single_Statement(const QList<Report_Statement>& script) {
    static const QRegularExpression drop = Whole(
        "DROP\\s+TABLE\\s+IF\\s+EXISTS\\s+\\{WORK:[A-Za-z0-9_]+\\}"
        "(\\s*,\\s*\\{WORK:[A-Za-z0-9_]+\\})*");
    static const QRegularExpression index = Whole(
        "CREATE\\s+INDEX\\s+(?:[A-Za-z_][A-Za-z0-9_]*\\s+)?ON\\s+\\{WORK:([A-Za-z0-9_]+)\\}"
        "\\s*\\([^;]*\\)");
    static const QRegularExpression analyze = Whole("ANALYZE\\s+\\{WORK:([A-Za-z0-9_]+)\\}");
    static const QRegularExpression create(
        QStringLiteral(
            "^\\s*CREATE\\s+TEMP(?:ORARY)?\\s+TABLE\\s+\\{WORK:([A-Za-z0-9_]+)\\}\\s+AS(?=[\\s(])"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression withData = Whole(".*\\bWITH\\s+(NO\\s+)?DATA");
    static const QRegularExpression leadingWith(QStringLiteral("^\\s*WITH\\s"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailing(QStringLiteral("[\\s;]*$"));

    if (script.size() < 2) return script;
    QSet<QString> made;
    QStringList ctes;
    db::Params params;
    const auto allMade = [&made](const QString& sql) {
        for (const QString& name : Markers(sql))
            if (!made.contains(name)) return false;
        return true;
    };
    for (int s = 0; s < script.size(); ++s) {
        const Report_Statement& st = script[s];
        const std::optional<QString> code = Code_Only(st.sql);
        if (!code) return script;
        const bool last = s == script.size() - 1;
        if (!last && drop.match(*code).hasMatch()) {
            // Dropping a table this script has made would change what follows.
            for (const QString& name : Markers(*code))
                if (made.contains(name)) return script;
            if (!st.params.isEmpty()) return script;
            continue;
        }
        if (!last) {
            const QRegularExpressionMatch i = index.match(*code), a = analyze.match(*code);
            if (i.hasMatch() || a.hasMatch()) {
                if (!made.contains(i.hasMatch() ? i.captured(1) : a.captured(1)) ||
                    !st.params.isEmpty())
                    return script;
                continue;
            }
        }
        // The statement's text up to its closing semicolon, if any.
        const int end = static_cast<int>(trailing.match(*code).capturedStart());
        const QString sql = st.sql.left(end), sqlCode = code->left(end);
        const int offset = static_cast<int>(params.size());
        const int count = static_cast<int>(st.params.size());
        if (!last) {
            const QRegularExpressionMatch m = create.match(sqlCode);
            if (!m.hasMatch()) return script;
            const QString name = m.captured(1);
            int bodyStart = static_cast<int>(m.capturedEnd());
            while (bodyStart < sqlCode.size() && sqlCode[bodyStart].isSpace()) ++bodyStart;
            const QString bodySql = sql.mid(bodyStart), bodyCode = sqlCode.mid(bodyStart);
            if (made.contains(name) || !allMade(bodySql) || !Only_Reads(bodyCode) ||
                withData.match(bodyCode).hasMatch())
                return script;
            const std::optional<QString> body = Renumbered(bodySql, bodyCode, offset, count);
            if (!body) return script;
            // The body on lines of its own: a closing line comment ends before the ')'.
            ctes << Cte_Name(name) + QStringLiteral(" AS (\n") + With_Cte_Names(*body) +
                        QStringLiteral("\n)");
            made.insert(name);
            params << st.params;
            continue;
        }
        if (!allMade(sql) || !Only_Reads(sqlCode)) return script;
        const std::optional<QString> final = Renumbered(sql, sqlCode, offset, count);
        if (!final) return script;
        params << st.params;
        if (ctes.isEmpty()) return {{With_Cte_Names(*final), params}};
        // A final statement with a WITH of its own continues the list; the
        // keyword precedes every parameter, so its position is unchanged.
        const QRegularExpressionMatch with = leadingWith.match(sqlCode);
        const QString list = ctes.join(QStringLiteral(",\n"));
        if (!with.hasMatch())
            return {{QStringLiteral("WITH ") + list + u'\n' + With_Cte_Names(*final), params}};
        return {{QStringLiteral("WITH ") + list + QStringLiteral(",\n") +
                     With_Cte_Names(final->mid(with.capturedEnd())),
                 params}};
    }
    return script;
}

bool Uses_Work_Tables(const QList<Report_Statement>& script) {
    for (const Report_Statement& s : script)
        if (Marker().match(s.sql).hasMatch()) return true;
    return false;
}
