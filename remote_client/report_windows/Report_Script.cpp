#include "remote_client/report_windows/Report_Script.h"

#include <QRegularExpression>
#include <QSet>
#include <optional>

#include "platform/db/statement_text.h"

namespace {

// `sql` with each parameter $k (1 <= k <= count) made $(k + offset).
// Nothing when it names a parameter it does not have.
std::optional<QString> Renumbered(const QString& sql, const QString& code, int offset, int count) {
    return db::replaceParameters(sql, code, [offset, count](int number) -> std::optional<QString> {
        if (number < 1 || number > count) return std::nullopt;
        return u'$' + QString::number(number + offset);
    });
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
        const std::optional<QString> code = db::statementCode(st.sql);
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
