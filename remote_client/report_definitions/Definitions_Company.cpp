/*
 * Describes two company-wide reports: a ranked list in five kinds, and a list of calls to chosen
 * numbers. Top_Types, the branches of Top_Script and the list from Company_Top_Types all follow
 * one numbering of the kinds from 1 to 5, so a change to one has to be made in all three. Both
 * scripts return statements to be run in order: drop the work table, fill it from the date range,
 * then select from it. For the ranked list, Top_Info picks the template and messages and
 * Top_Script the rows, both from the same chosen type.
 */
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/startup/Call_Summaries.h"

namespace {

const QString Top_Source = QStringLiteral("frmReport_TopReport.ReportRun(...)");

// What differs between the kinds of ranked list outside their SQL: template, work table, and
// number and text for success and failure. The strings are plain literals and are converted as
// Latin-1 where they are used.
struct Top_Type {
    const char* templateFile;
    const char* workTable;
    int okID;
    const char* okName;
    int failID;
    const char* failName;
};

// Type n is at index n - 1. Rows 1 and 2 list single calls, rows 3 to 5 list groups, and
// Top_Script branches on that same order.
const Top_Type Top_Types[5] = {
    {"Report_LongDuration.fr3", "temp_TOPLDUR", 814, "Report: Top Longest Duration Generated OK. ",
     815, "Report: Top Longest Duration Generated Failed. "},
    {"Report_ExpensiveCall.fr3", "temp_TOPECALL", 814,
     "Report: Top Expensive Call Report Generated OK. ", 815,
     "Report: Top Expensive Call Report Generated Failed. "},
    {"Report_FreqDialNum.fr3", "temp_TOPFDNUM", 815,
     "Report: Top Frequently Dialled Numbers Generated OK. ", 816,
     "Report: Top Frequently Dialled Numbers Call Report Generated Failed. "},
    {"Report_ActiveExt.fr3", "temp_MSTACTE", 817, "Report: Most Active Extension Generated OK. ",
     818, "Report: Most Active Extension Report Generated Failed. "},
    {"Report_ActivePin.fr3", "temp_MSTACTP", 817,
     "Report: Most Active Pin Code Report Generated OK. ", 818,
     "Report: Most Active Pin Code Report Generated Failed. "},
};

// The type must be 1 to 5, as it indexes the table unchecked; both callers below see to that. Type
// 5, for example, takes Top_Types[4] with Report_ActivePin.fr3, and is the one kind here that
// shows PIN numbers and the one that asks for Level.
Report_Window_Info Top_Info(int type) {
    const Top_Type& t = Top_Types[type - 1];
    Report_Window_Info i =
        Report_Info(QStringLiteral("frmReport_TopReport"), QStringLiteral("Company Top Report"),
                    QString::fromLatin1(t.templateFile),
                    type == 5 ? QStringLiteral("DateTimeRange CompanyName Level")
                              : QStringLiteral("DateTimeRange CompanyName"),
                    t.okID, QString::fromLatin1(t.okName), Top_Source, t.failID,
                    QString::fromLatin1(t.failName), Top_Source);
    i.title = QStringLiteral("Kalvo Remote:  Company Top Report");
    i.toTodayOnShow = true;
    i.rangeBox = true;
    return i;
}

// Keeps the window's width but not its state, and sets no kept choices: the settings file is named
// here for the placement alone.
Report_Window_Info Directory_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_CallDirectory"), QStringLiteral("Call Directory Report"),
        QStringLiteral("Report_CallDirectory.fr3"),
        QStringLiteral("DateTimeRange CompanyName VATValue Page_Split"), 823,
        QStringLiteral("Report: Destination Detail Report Generated OK. "),
        QStringLiteral("TfrmReport_CallDirectory.ReportRun(...)"), 824,
        QStringLiteral("Report: Destinations Detail Report Generated Failed. "),
        QStringLiteral("TfrmReport_CallDirectory.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Call Directory Report");
    i.settingsFile = QStringLiteral("Report_DestDetail.ini");
    i.keepsPlacement =
        Kept_Placement::Height | Kept_Placement::Left | Kept_Placement::Top | Kept_Placement::Width;
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    return i;
}

// Turns the typed list length into a number or throws with the trimmed text in the message. " 25 "
// gives 25; empty text, "2.5", "-1" and a number too large for qint64 throw. Zero passes and ends
// as LIMIT 0, an empty list.
qint64 List_Length(const QString& text) {
    bool ok = false;
    const QString typed = text.trimmed();
    const qint64 n = typed.toLongLong(&ok);
    // toLongLong accepts "+5", so a leading plus has to be turned away separately.
    if (!ok || n < 0 || typed.startsWith(u'+'))
        throw Report_Build_Error(QStringLiteral("\"%1\" is not a whole number").arg(typed));
    return n;
}

QList<Report_Statement> Top_Script(const Report_Choices& c) {
    // A type outside 1 to 5 becomes 1. The runInfo function in Company_Reports falls back in the
    // same way, so the template and the rows stay of one kind.
    const int type = c.type >= 1 && c.type <= 5 ? c.type : 1;
    // Read before any statement is made, so a bad length stops the report without a work table
    // having been touched.
    const qint64 n = List_Length(c.top);
    const QString work =
        QStringLiteral("{WORK:%1}").arg(QString::fromLatin1(Top_Types[type - 1].workTable));
    db::Params p;
    const QString where = Range_Condition(c.range, p);
    // A temporary table lives as long as its session, so a second run on the same connection would
    // otherwise stop at the CREATE.
    QList<Report_Statement> script{{QStringLiteral("DROP TABLE IF EXISTS %1").arg(work), {}}};
    if (type <= 2) {
        // Equal values go by time, then extension, so the N-th place is the
        // same at every run. The range is read by its time index and only N
        // rows are ever held for the ordering (a bounded top-N sort).
        const QString order =
            (type == 1 ? QStringLiteral("Duration DESC") : QStringLiteral("CallCost DESC")) +
            QStringLiteral(", CallDateTime, Extension, TelephoneCallID");
        // The range holds $1 and $2, so the length becomes the third value and p.size() below
        // writes LIMIT $3.
        p << n;
        // The first arg call fills %1 to %3 in one pass; the second fills the lowest marker still
        // left, which is %4. A condition or order text with a % marker of its own would upset
        // this.
        script << Report_Statement{
            QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM TelephoneCalls WHERE %2 "
                           "ORDER BY %3 LIMIT $%4")
                .arg(work, where, order)
                .arg(p.size()),
            p};
        // Rows in a table have no order of their own, so the same ORDER BY is needed again when
        // reading them back. The statement has no placeholders, hence the empty list.
        script << Report_Statement{
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(Dataset_Fields({"CallType", "Extension", "ExtensionName", "CallDateTime",
                                     "NumberOut", "Duration", "CallCost"}),
                     work, order),
            {}};
        return script;
    }
    // How a grouped kind is read: the key column, the column with its name, the heading for the
    // count, and the column to add up.
    struct Grouping {
        const char* key;
        const char* name;
        const char* total;
        const char* sum;
    };
    static const Grouping groupings[3] = {{"NumberOut", "DestinationName", "TOTAL1", "CallCost"},
                                          {"Extension", "ExtensionName", "ExtTotal", "Duration"},
                                          {"PinCode", "PinName", "PinTotal", "Duration"}};
    // Types 1 and 2 have returned by now, so type - 3 is 0 to 2: type 4 takes the second entry,
    // Extension.
    const Grouping& g = groupings[type - 3];
    const QString key = QString::fromLatin1(g.key), name = QString::fromLatin1(g.name);
    const QString total = QString::fromLatin1(g.total), sum = QString::fromLatin1(g.sum);
    // The texts "$1" and "$2" given to Summary_Rows refer to the range values in p, so p must hold
    // those two first. The SELECT has its own list of values, and its $1 is the length. HAVING
    // drops groups with no outbound call, so fewer than N lines may come back.
    if (type >= 4) {
        // The most active extensions and PINs: their outbound calls and the
        // seconds of those, from the day summaries and the partial days.
        script << Report_Statement{
            QStringLiteral("CREATE TEMP TABLE %1 AS ").arg(work) +
                Summary_Rows(type == 4 ? Call_Summary::Extension : Call_Summary::Code, {key, name},
                             {"OutBound", "Out_Duration"}, QStringLiteral("$1"),
                             QStringLiteral("$2")),
            p};
        script << Report_Statement{
            QStringLiteral("SELECT COALESCE(%2, '') AS \"%2\", COALESCE(%3, '') AS \"%3\", "
                           "SUM(OutBound)::bigint AS \"%4\", SUM(Out_Duration)::bigint AS "
                           "\"SUM(%5)\" FROM %1 GROUP BY COALESCE(%2, ''), COALESCE(%3, '') "
                           "HAVING SUM(OutBound) > 0 "
                           "ORDER BY SUM(OutBound) DESC, COALESCE(%2, ''), COALESCE(%3, '') "
                           "LIMIT $1")
                .arg(work, key, name, total, sum),
            {n}};
        return script;
    }
    // The five values fill %1 to %5 by number, not by place in the text, so where goes to %2
    // although it stands last. The copy holds calls of all types in the range; the SELECT after it
    // picks 'O' and 'OT' before grouping, so a group has at least one call and no HAVING is
    // needed.
    script << Report_Statement{
        // Only the columns the grouping reads travel into the copy.
        QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %3, %4, %5, CallType FROM TelephoneCalls "
                       "WHERE %2")
            .arg(work, where, key, name, sum),
        p};
    // Calls without a key (no PIN number) form one group with an empty key;
    // equal counts go by the key, so the N-th place is the same at every run.
    script << Report_Statement{
        QStringLiteral("SELECT COALESCE(%2, '') AS \"%2\", COALESCE(%3, '') AS \"%3\", "
                       "COUNT(*) AS \"%4\", SUM(%5) AS \"SUM(%5)\" FROM %1 "
                       "WHERE CallType IN ('O', 'OT') GROUP BY COALESCE(%2, ''), COALESCE(%3, '') "
                       "ORDER BY COUNT(*) DESC, COALESCE(%2, ''), COALESCE(%3, '') LIMIT $1")
            .arg(work, key, name, total, sum),
        {n}};
    return script;
}

QList<Report_Statement> Directory_Script(const Report_Choices& c) {
    db::Params p;
    QString where = Range_Condition(c.range, p);
    const QStringList& numbers = c.keys;
    // No chosen number means no condition, and the report then covers all calls in the range.
    if (!numbers.isEmpty()) {
        // The whole list is bound as one array value, so the statement has the same shape for one
        // number or a hundred. p.size() is read after the append and is therefore this value's own
        // placeholder: $3 after the two range values.
        p << numbers;
        where += QStringLiteral(" AND NumberOut = ANY($%1::text[])").arg(p.size());
    }
    where += Number_Search_Condition(c.number, QStringLiteral("NumberOut"), p);
    // TelephoneCallID is copied into the work table though the report does not fetch it: it
    // settles the order of calls with the same time.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DESTDTL}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DESTDTL} AS SELECT TelephoneCallID, "
                        "CallDateTime, Duration, CallType, Extension, ExtensionName, NumberOut, "
                        "DestinationName, AreaName, CallCost, CallCost_VAT FROM TelephoneCalls "
                        "WHERE ") +
             where,
         p},
        {QStringLiteral("SELECT ") +
             Dataset_Fields({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                             "DestinationName", "AreaName", "Duration", "CallCost",
                             "CallCost_VAT"}) +
             QStringLiteral(" FROM {WORK:temp_DESTDTL} ORDER BY CallDateTime, TelephoneCallID"),
         {}},
    };
}

}  // namespace

// Titles, control names and short words for the five kinds, in the order of Top_Types. The list is
// static because a reference to it is returned; it is built at the first call and lives on.
const QList<Company_Top_Type>& Company_Top_Types() {
    static const QList<Company_Top_Type> types = {
        {QStringLiteral(" Longest Duration Call Report"), QStringLiteral("rdoLongestDuration"),
         QStringLiteral("longest")},
        {QStringLiteral(" Expensive Call Report"), QStringLiteral("rdoExpensiveCall"),
         QStringLiteral("expensive")},
        {QStringLiteral(" Frequently Called Phone Numbers Report "),
         QStringLiteral("rdoFreqDialNum"), QStringLiteral("frequent")},
        {QStringLiteral(" Active Extension Report "), QStringLiteral("rdoActiveExt"),
         QStringLiteral("active-extensions")},
        {QStringLiteral(" Active Pin Code Report "), QStringLiteral("rdoActivePin"),
         QStringLiteral("active-pins")},
    };
    return types;
}

QList<Report_Definition> Company_Reports() {
    // The company's ranked lists: the N longest or most expensive calls, the N
    // most dialled numbers, the N most active extensions or PIN numbers.
    Report_Definition top;
    top.windowClass = QStringLiteral("TfrmReport_TopReport");
    top.runnerName = QStringLiteral("company-top");
    // Only the starting value, as no type has been chosen yet. The runInfo function below gives
    // the template and messages for the type actually run.
    top.info = Top_Info(1);
    top.controls.reportTypes = true;
    top.controls.height = 420;
    top.script = Top_Script;
    top.runInfo = [](const Report_Choices& c) {
        return Top_Info(c.type >= 1 && c.type <= 5 ? c.type : 1);
    };

    // Every call to the ticked entries of the call directory.
    Report_Definition directory;
    directory.windowClass = QStringLiteral("TfrmReport_CallDirectory");
    directory.runnerName = QStringLiteral("call-directory");
    directory.info = Directory_Info();
    directory.controls.list = Report_List{{},
                                          QStringLiteral("cxListBox_Destinations"),
                                          QStringLiteral("destinations"),
                                          QStringLiteral("destination number"),
                                          Destination_List()};
    directory.controls.numberSearch = true;
    directory.controls.width = 560;
    directory.controls.height = 560;
    // Directory_Script reads both the ticked entries and the number search set up above; when both
    // are used a call has to meet both conditions.
    directory.script = Directory_Script;
    return {top, directory};
}
