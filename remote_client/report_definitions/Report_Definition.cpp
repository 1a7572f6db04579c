/*
 * Supplies the parts from which report definitions are put together. The condition helpers append
 * values to a shared db::Params and return SQL that names them by position; callers join these
 * pieces behind the range condition. The script builders turn column and table names plus such a
 * condition into statements that drop, fill and read work tables, in that order. The list sources
 * pair a query with rules for line text and key, which List_Lines applies to the fetched rows.
 * Typed numbers are parsed here too, with each helper deciding what bad input means.
 */
#include "remote_client/report_definitions/Report_Definition.h"

#include "remote_client/startup/Call_Summaries.h"

// Fields without a parameter here, such as title or settingsFile, keep their defaults until the
// caller sets them on the result.
Report_Window_Info Report_Info(const QString& objectName, const QString& heading,
                               const QString& templateFile, const QString& variables, int okItemID,
                               const QString& okItemName, const QString& okSource, int failItemID,
                               const QString& failItemName, const QString& failSource) {
    Report_Window_Info i;
    i.objectName = objectName;
    i.heading = heading;
    i.templateFile = templateFile;
    // "DateTimeRange CompanyName" becomes "datetimerange" and "companyname"; doubled blanks add no
    // empty entry.
    for (const QString& v : variables.split(u' ', Qt::SkipEmptyParts)) i.variables << v.toLower();
    i.okItemID = okItemID;
    i.okItemName = okItemName;
    i.okSource = okSource;
    i.failItemID = failItemID;
    i.failItemName = failItemName;
    i.failSource = failSource;
    return i;
}

// The field Duration with alias t becomes t.Duration AS "Duration". The quotes are needed because
// PostgreSQL folds unquoted names to lower case, which would lose the capitals in the result.
QString Dataset_Fields(const QStringList& fields, const QString& tableAlias) {
    QStringList out;
    const QString prefix = tableAlias.isEmpty() ? QString() : tableAlias + u'.';
    for (const QString& f : fields) out << QStringLiteral("%1%2 AS \"%2\"").arg(prefix, f);
    return out.join(QStringLiteral(", "));
}

// A runInfo function, when set, replaces the fixed info completely, so it has to return a full
// structure.
Report_Window_Info Report_Definition::Run_Info(const Report_Choices& c) const {
    return runInfo ? runInfo(c) : info;
}

const QStringList& All_Call_Types() {
    static const QStringList types = {QStringLiteral("I"), QStringLiteral("IT"),
                                      QStringLiteral("O"), QStringLiteral("OT"),
                                      QStringLiteral("U")};
    return types;
}

QString Range_Condition(const Report_Date_Range& range, db::Params& params) {
    // Appended before counting, so the new size is the number of the last placeholder: $1 and $2
    // on an empty list, $3 and $4 after two earlier values.
    params << range.From_Seconds() << range.To_Seconds();
    const int n = static_cast<int>(params.size());
    return QStringLiteral("CallDateTime BETWEEN $%1::timestamp AND $%2::timestamp")
        .arg(n - 1)
        .arg(n);
}

// No keys means no filter rather than no rows. The parameter list must then stay untouched, or the
// values would outnumber the placeholders.
QString Key_Condition(const QString& column, const QStringList& keys, db::Params& params) {
    if (keys.isEmpty()) return {};
    // The whole list is bound as one array, so it takes one number however many keys were chosen.
    params << keys;
    return QStringLiteral(" AND (%1 = ANY($%2::text[]))").arg(column).arg(params.size());
}

// Without a star the text must match the end of the number: "4567" finds "0214567". With one, the
// part before the star must match the beginning: "021*" finds it as well, and whatever follows the
// star is ignored.
QString Number_Search_Condition(const QString& text, const QString& column, db::Params& params) {
    const QString typed = text.trimmed();
    if (typed.isEmpty()) return {};
    const int star = typed.indexOf(QLatin1Char('*'));
    // Compared as plain text, so "%" and "_" are digits like any other.
    if (star < 0) {
        // Bound once though the condition names it twice, for the length and for the comparison.
        params << typed;
        return QStringLiteral(" AND right(%1, char_length($%2::text)) = $%2::text")
            .arg(column)
            .arg(params.size());
    }
    const QString prefix = typed.left(star);
    // A star in first place leaves nothing to compare, so no filter is added.
    if (prefix.isEmpty()) return {};
    params << prefix;
    return QStringLiteral(" AND starts_with(%1, $%2::text)").arg(column).arg(params.size());
}

QString Call_Types_Condition(const QStringList& types, db::Params& params) {
    // An empty choice lets calls of every type through, including types that All_Call_Types
    // doesn't list.
    if (types.isEmpty()) return {};
    params << types;
    return QStringLiteral(" AND CallType = ANY($%1::text[])").arg(params.size());
}

std::optional<db::Money> Cost_Greater_Amount(const QString& typed) {
    // "R 12.50" loses "R" and then the blank, leaving "12.50". Text with no digit, sign or point
    // shrinks to nothing before it is parsed.
    QString text = typed.trimmed();
    // The edit shows the amount as "R 0.00"; the symbol is not part of it.
    while (!text.isEmpty() && !text.front().isDigit() && text.front() != u'-' &&
           text.front() != u'.' && text.front() != u'+')
        text.remove(0, 1);
    return db::Money::parse(text);
}

std::optional<int> Duration_Field_Value(const QString& typed) {
    const QString text = typed.trimmed();
    // Two digits at most keeps the value to 99, so the conversion below can't overflow. There is
    // no limit of 59: "75" is accepted.
    if (text.isEmpty() || text.size() > 2) return std::nullopt;
    // Compared with 0 to 9 directly because QChar::isDigit also accepts digits of other scripts. A
    // sign is refused as well.
    for (const QChar c : text)
        if (c < u'0' || c > u'9') return std::nullopt;
    return text.toInt();
}

qint64 Duration_Seconds(const Report_Choices& c) {
    const auto whole = [](const QString& text) {
        // An empty or invalid field counts as 0, so one bad field doesn't discard the other two.
        return qint64(Duration_Field_Value(text).value_or(0));
    };
    // 1 hour, 30 minutes and 15 seconds give 3600 + 1800 + 15 = 5415; 75 minutes simply give 4500.
    return whole(c.hours) * 3600 + whole(c.minutes) * 60 + whole(c.seconds);
}

QString Call_Options_Condition(const Report_Choices& c, db::Params& params) {
    // Unlike the other optional filters this one adds its two values every time; a cost that can't
    // be read becomes the default amount.
    params << Cost_Greater_Amount(c.cost).value_or(db::Money()).toText() << Duration_Seconds(c);
    const int n = static_cast<int>(params.size());
    // The parentheses keep an OR inside this condition. Without them it would split the whole
    // WHERE, and calls outside the date range could pass.
    return QStringLiteral(" AND (CallCost >= $%1::numeric %2 Duration >= $%3::bigint)")
        .arg(n - 1)
        .arg(c.costOrDuration ? QStringLiteral("OR") : QStringLiteral("AND"))
        .arg(n);
}

// Numbers all rows in one run ordered by key and falling count, then subtracts each key's lowest
// number to restart at 1. If key 201 holds rows 1 to 4 and key 202 rows 5 to 9, row 6 is 6 - 5 + 1
// = 2, the second place of 202. Params must be the list that the where text was built with; only
// the statement filling the copy uses it.
QList<Report_Statement> Top_Rank_Script(const Top_Rank_Names& names, const QString& n,
                                        const QString& where, const db::Params& params) {
    bool ok = false;
    const QString typed = n.trimmed();
    const qint64 count = typed.toLongLong(&ok);
    // toLongLong accepts a leading plus, so that is refused separately. 0 is allowed and yields no
    // rows.
    if (!ok || count < 0 || typed.startsWith(u'+'))
        throw Report_Build_Error(QStringLiteral("\"%1\" is not a whole number").arg(typed));
    const QString key = names.keyColumn, name = names.nameColumn;
    // The copy stores a NULL key as empty text, because the later join on the key would drop
    // NULLs. It keeps calls of every type that the condition lets through; the grouping then
    // counts only 'O' and 'OT'.
    const QString copy = QStringLiteral("{WORK:%1}").arg(names.copyTable);
    const QString group = QStringLiteral("{WORK:%1}").arg(names.groupTable);
    // Only the columns the ranking reads travel into the copy.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS %1, %2, {WORK:tmp}, {WORK:minrank}").arg(copy, group),
         {}},
        {QStringLiteral("CREATE TEMP TABLE %1 AS SELECT COALESCE(%2, '') AS %2, %3, "
                        "COALESCE(NumberOut, '') AS NumberOut, DestinationName, CallType, "
                        "CallCost FROM TelephoneCalls WHERE %4")
             .arg(copy, key, name, where),
         params},
        {QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %2, %3, NumberOut, DestinationName, "
                        "COUNT(*) AS Total1, SUM(CallCost) AS CallCost1 FROM %4 "
                        "WHERE CallType IN ('O', 'OT') "
                        "GROUP BY %2, NumberOut, DestinationName, %3")
             .arg(group, key, name, copy),
         {}},
        // Equal counts go by the dialled number, so the N-th place is never shared.
        {QStringLiteral("CREATE TEMP TABLE {WORK:tmp} AS SELECT row_number() OVER (ORDER BY %1, "
                        "Total1 DESC, NumberOut, DestinationName, %2) AS Rank, %1, %2, Total1, "
                        "CallCost1, NumberOut, DestinationName FROM %3")
             .arg(key, name, group),
         {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:minrank} AS SELECT %1, MIN(Rank) AS MinRank "
                        "FROM {WORK:tmp} GROUP BY %1")
             .arg(key),
         {}},
        {QStringLiteral("CREATE INDEX ON {WORK:minrank} (%1)").arg(key), {}},
        {QStringLiteral("SELECT t.%1 AS \"%1\", t.%2 AS \"%2\", t.Total1 AS \"Total1\", "
                        "t.CallCost1 AS \"CallCost1\", t.NumberOut AS \"NumberOut\", "
                        "t.DestinationName AS \"DestinationName\", "
                        "t.Rank - m.MinRank + 1 AS \"Rank\" FROM {WORK:tmp} t "
                        "JOIN {WORK:minrank} m ON m.%1 = t.%1 "
                        "WHERE t.Rank - m.MinRank + 1 <= %3 ORDER BY t.Rank")
             .arg(key, name)
             .arg(count),
         {}},
    };
}

// Params must start with the two range bounds, because $1 and $2 are written out for Summary_Rows.
QList<Report_Statement> Code_Overview_Script(const Code_Report_Names& n, const db::Params& params) {
    const QString work = QStringLiteral("{WORK:%1}").arg(n.workTable);
    // In the last statement the parentheses make arg fill the whole joined text, including the %2
    // inside the alias given to Summary_Count. Rows without a code are left out there, not while
    // the table is filled.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS %1").arg(work), {}},
        {QStringLiteral("CREATE TEMP TABLE %1 AS ").arg(work) +
             Summary_Rows(Call_Summary::Code, {n.codeColumn, n.nameColumn},
                          {"Calls", "Duration", "CallCost", "CallCost_VAT"}, QStringLiteral("$1"),
                          QStringLiteral("$2")),
         params},
        {(QStringLiteral("SELECT %2 AS \"%2\", %3 AS \"%3\", ") +
          Summary_Count("Calls", QStringLiteral("\"COUNT(%2)\"")) + u',' +
          Summary_Count("Duration", "\"SUM(Duration)\"") +
          QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                         "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\" FROM %1 "
                         "WHERE COALESCE(%2, '') <> '' GROUP BY %2, %3 ORDER BY %2, %3"))
             .arg(work, n.codeColumn, n.nameColumn),
         {}},
    };
}

// Fields must include the code column and CallDateTime, since the final SELECT sorts a work table
// that holds only these fields and TelephoneCallID. TelephoneCallID itself must not be among them,
// or the table would get that column twice.
QList<Report_Statement> Code_Detail_Script(const Code_Report_Names& n, const QStringList& fields,
                                           const QString& where, const db::Params& params) {
    const QString work = QStringLiteral("{WORK:%1}").arg(n.workTable);
    return {
        {QStringLiteral("DROP TABLE IF EXISTS %1").arg(work), {}},
        {QStringLiteral("CREATE TEMP TABLE %1 AS SELECT TelephoneCallID, %2 FROM TelephoneCalls "
                        "WHERE COALESCE(%3, '') <> '' AND %4")
             .arg(work, fields.join(QStringLiteral(", ")), n.codeColumn, where),
         params},
        {QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, CallDateTime, TelephoneCallID")
             .arg(Dataset_Fields(fields), work, n.codeColumn),
         {}},
    };
}

Report_List_Source Extension_List(const QString& logSource) {
    Report_List_Source s;
    s.sql = QStringLiteral(
        "SELECT Number || ' - ' || COALESCE(FirstName, '') || ' ' || COALESCE(LastName, ''), "
        "Number FROM Extensions ORDER BY Number");
    // The key is cut from the finished line, so the text must begin with the number followed by a
    // dash.
    s.keyBeforeDash = true;
    s.logSource = logSource;
    s.routine = QStringLiteral("Populate_ExtensionList()");
    return s;
}

Report_List_Source Department_List() {
    Report_List_Source s;
    s.sql = QStringLiteral(
        "SELECT COALESCE(Division_Name, ''), COALESCE(Department_Number, ''), "
        "COALESCE(Department_Name, ''), DepartmentID FROM Departments ORDER BY DepartmentID");
    s.line = [](const db::Result& r, int row, int) -> std::optional<QString> {
        const QString name = r.text(row, 2).isEmpty() ? QStringLiteral("????") : r.text(row, 2);
        return u'[' + r.text(row, 0) + QStringLiteral("] - ") + r.text(row, 1) +
               QStringLiteral(" - ") + name;
    };
    // The key is the DepartmentID, which the line doesn't show.
    s.keyColumn = 3;
    s.logSource = QStringLiteral("frmReport_DepDetailed");
    s.routine = QStringLiteral("Populate_DepartmentList()");
    return s;
}

namespace {
Report_List_Source Confidential_List(const QString& table, const QString& column) {
    Report_List_Source s;
    s.sql = QStringLiteral(
                "SELECT %1, COALESCE(FirstName, ''), COALESCE(LastName, '') FROM %2 ORDER BY %1")
                .arg(column, table);
    // Passes the user's level on; Confidential_Line may answer with no text, and List_Lines then
    // leaves the row out.
    s.line = [](const db::Result& r, int row, int level) {
        return Confidential_Line(r.text(row, 0), r.text(row, 1), r.text(row, 2), level);
    };
    // The key is the real code even where the line masks it, so filtering works without showing
    // it.
    s.keyColumn = 0;
    return s;
}
}  // namespace

Report_List_Source Pin_Number_List() {
    Report_List_Source s =
        Confidential_List(QStringLiteral("PinNumbers"), QStringLiteral("Number"));
    s.logSource = QStringLiteral("frmReport_PinDetail");
    s.routine = QStringLiteral("Populate_PinNumberList()");
    return s;
}

Report_List_Source Account_Code_List() {
    Report_List_Source s = Confidential_List(QStringLiteral("AccountCode"), QStringLiteral("Code"));
    s.logSource = QStringLiteral("frmReport_AccDetail");
    s.routine = QStringLiteral("Populate_AccCodeList()");
    return s;
}

Report_List_Source Trunk_List() {
    Report_List_Source s;
    s.sql = QStringLiteral(
        "SELECT TrunkNumber, COALESCE(TrunkName, '') FROM TrunkLines ORDER BY TrunkNumber");
    // The level is ignored, so trunk lines look the same to every user.
    s.line = [](const db::Result& r, int row, int) -> std::optional<QString> {
        const QString name = r.text(row, 1).isEmpty() ? QStringLiteral("????") : r.text(row, 1);
        return r.text(row, 0) + QStringLiteral(" - ") + name;
    };
    s.keyColumn = 0;
    // A call's trunk number is compared as the exchange wrote it.
    s.trimKey = false;
    s.logSource = QStringLiteral("frmReport_TrunkDetail");
    s.routine = QStringLiteral("Populate_TrunkLinesList()");
    return s;
}

Report_List_Source Destination_List() {
    Report_List_Source s;
    s.sql = QStringLiteral(
        "SELECT DestinationName || ' - [' || COALESCE(Show_PhoneNumber, '') || '] - ' || "
        "COALESCE(CategoryDesc, ''), PhoneNumber, DestinationID, CategoryID FROM Destinations "
        "ORDER BY DestinationName, DestinationID");
    // No line function is set, so List_Lines shows column 0 as the SQL joined it, while the key is
    // the phone number.
    s.keyColumn = 1;
    s.logSource = QStringLiteral("frmReport_CallDirectory");
    s.routine = QStringLiteral("SQL Query Failed");
    return s;
}

// Keeps the order of the query. Line positions can't serve as row numbers, because rows without
// text are skipped.
QList<Report_List_Line> List_Lines(const Report_List_Source& source, const db::Result& rows,
                                   int level) {
    QList<Report_List_Line> lines;
    for (int r = 0; r < rows.rows(); ++r) {
        const std::optional<QString> text =
            source.line ? source.line(rows, r, level) : std::optional(rows.text(r, 0));
        if (!text) continue;
        // A kept key is the row's own: the line may not show it at all.
        const QString kept = rows.text(r, source.keyColumn);
        // The key comes from the shown text, from the key column without outer blanks, or from
        // that column unchanged, in this order of precedence.
        const QString key = source.keyBeforeDash ? Key_Before_Dash(*text)
                            : source.trimKey     ? kept.trimmed()
                                                 : kept;
        lines.append({*text, key});
    }
    return lines;
}

QString Key_Before_Dash(const QString& text) {
    const int dash = text.indexOf(QLatin1Char('-'));
    // "204 - Front Desk" gives "204"; a text without a dash gives an empty key, not the whole
    // text.
    return dash < 0 ? QString() : text.left(dash).trimmed();
}

std::optional<QString> Confidential_Line(const QString& code, const QString& firstName,
                                         const QString& lastName, int level) {
    // The question marks stand in only when both names are missing; one name alone is shown as it
    // is.
    const bool noName = firstName.isEmpty() && lastName.isEmpty();
    const QString names = noName ? QStringLiteral("???? ????") : firstName + u' ' + lastName;
    // Levels 0 and 1 see the name with the code masked, 5 and 9 see both. A level such as 3 gets
    // nothing, which removes the line from the list.
    if (level == 0 || level == 1) return QStringLiteral("**** - ") + names;
    if (level == 5 || level == 9) return code + QStringLiteral(" - ") + names;
    return std::nullopt;
}
