/*
 * Describes three reports by department: totals per department, single calls, and totals per
 * extension within a department. The two reports with totals fill their work table through
 * Department_Rows, from the call summary, and add the rows up in a last SELECT; the detail report
 * copies single calls from TelephoneCalls instead. Each script returns its statements in the order
 * they have to run: drop, create, select. The range's values must be the first two parameters,
 * because the summary query names $1 and $2 outright.
 */
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/startup/Call_Summaries.h"

namespace {

// Counts by call class, as every grouped report gives them, added up
// over the rows of the day summaries and of the partial days.
QString Call_Class_Counts() {
    // The rows already hold counts, so they are summed; counting rows would give the number of
    // summary rows instead. The text has no comma at either end, so a caller adds its own. The
    // work table must have the three columns named here.
    return Summary_Count("OutBound", "\"OutBound\"") + u',' +
           Summary_Count("InBound", "\"InBound\"") + u',' +
           Summary_Count("Unanswered", "\"Unanswered\"");
}

// The range's rows of the extension summary by `keys`, with the department
// key and name as the reports show them ('' for none).
QString Department_Rows(const QStringList& keys) {
    // keys must include DepartmentID and Department_Name, since these two expressions read them
    // from the inner query. A missing value becomes '', so calls with NULL and with '' fall into
    // one group later on.
    QStringList columns = {QStringLiteral("COALESCE(DepartmentID, '') AS DepartmentID"),
                           QStringLiteral("COALESCE(Department_Name, '') AS Department_Name")};
    // The two department columns are already in the list above. Adding them again would give the
    // work table two columns of one name, which CREATE TABLE refuses. With the four keys of
    // Overview, just Extension and ExtensionName are added.
    for (const QString& k : keys)
        if (!k.startsWith(QLatin1String("Department"))) columns << k;
    // Nothing is grouped at this level, so one department may have several rows in the result; the
    // callers' GROUP BY brings them together.
    return QStringLiteral(
               "SELECT %1, OutBound, InBound, Unanswered, Calls, Duration, CallCost, "
               "CallCost_VAT FROM (%2) AS r")
        .arg(columns.join(QStringLiteral(", ")),
             Summary_Rows(Call_Summary::Extension, keys,
                          {"OutBound", "InBound", "Unanswered", "Calls", "Duration", "CallCost",
                           "CallCost_VAT"},
                          QStringLiteral("$1"), QStringLiteral("$2")));
}

// One line per department: calls by direction, duration and cost.
Report_Definition Summary() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_DepSummary");
    d.runnerName = QStringLiteral("department-summary");
    d.info = Report_Info(
        QStringLiteral("frmReport_DepSummary"), QStringLiteral("Department Summary Report"),
        QStringLiteral("Report_DepSummary.fr3"), QStringLiteral("DateTimeRange CompanyName"), 819,
        QStringLiteral("Report: Department Summary Report Generated OK. "),
        QStringLiteral("frmReport_DepSummary.ReportRun(...)"), 820,
        QStringLiteral("Report: Department Summary Report Generated Failed. "),
        QStringLiteral("frmReport_DepSummary.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Department Summary Report");
    d.info.toTodayOnShow = true;
    // Range_Condition is called for the two values it adds to p, which the $1 and $2 in
    // Department_Rows refer to; its condition text is not needed.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        Range_Condition(c.range, p);  // $1 and $2
        // Two rows of one department with 40 and 2 calls give 42 under the heading
        // COUNT(CallType): the heading is just a name, and the value is the sum of Calls. Grouping
        // is by key and name together, so one key with two names gives two lines. The key comes
        // last in the order to keep departments of the same name in a fixed sequence. A sum over
        // no known cost prints as 0.00 instead of NULL.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPSUM}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPSUM} AS ") +
                 Department_Rows({"DepartmentID", "Department_Name"}),
             p},
            {QStringLiteral("SELECT DepartmentID AS \"DepartmentID\", Department_Name AS "
                            "\"Department_Name\", ") +
                 Call_Class_Counts() +
                 QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                                "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\", ") +
                 Summary_Count("Calls", "\"COUNT(CallType)\"") + u',' +
                 Summary_Count("Duration", "\"SUM(Duration)\"") +
                 QStringLiteral(" FROM {WORK:temp_DEPSUM} GROUP BY DepartmentID, Department_Name "
                                "ORDER BY Department_Name, DepartmentID"),
             {}},
        };
    };
    return d;
}

// Every call of the range, grouped by department, with a department filter.
Report_Definition Detailed() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_DepDetailed");
    d.runnerName = QStringLiteral("department-detail");
    // Level is among the parameter words here and not in the two reports with totals; this is also
    // the one of the three that fetches PinCode and PinName.
    d.info = Report_Info(QStringLiteral("frmReport_DepDetailed"),
                         QStringLiteral("Department Detail Report"),
                         QStringLiteral("Report_DepDetailed.fr3"),
                         QStringLiteral("DateTimeRange CompanyName Page_Split Level"), 821,
                         QStringLiteral("Report: Department Detail Report Generated OK. "),
                         QStringLiteral("frmReport_DepDetailed.ReportRun(...)"), 822,
                         QStringLiteral("Report: Department Detail Report Generated Failed. "),
                         QStringLiteral("frmReport_DepDetailed.ReportRun(...)"));
    // Must stay a reference: the settings made through it belong to the definition that is
    // returned.
    Report_Window_Info& i = d.info;
    i.title = QStringLiteral("Kalvo Remote:  Department Detail Report");
    i.settingsFile = QStringLiteral("Report_DepDetail.ini");
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    i.keepsPlacement =
        Kept_Placement::Height | Kept_Placement::Left | Kept_Placement::Top | Kept_Placement::Width;
    i.toTodayOnShow = true;
    // Matches Page_Split in the parameter words, as it does in Overview; Summary has neither.
    i.pageBreakBox = true;
    d.controls.list =
        Report_List{QStringLiteral("Filter Departments"), QStringLiteral("cxListBox_Departments"),
                    QStringLiteral("departments"), QStringLiteral("department"), Department_List()};
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Box;
    d.controls.width = 520;
    d.controls.height = 480;
    // Works on TelephoneCalls because it lists single calls, which the summary rows no longer
    // hold. In the CREATE statement the condition sees the table's own DepartmentID, not the
    // COALESCE result of the same name.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("DepartmentID"), c.keys, p);
        // The SELECT orders by DepartmentID first, so the calls of a department come out together;
        // turning NULL into '' beforehand keeps calls without a department in one run.
        // TelephoneCallID is copied only to settle ties in time and extension, and is not fetched.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPDTL}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPDTL} AS SELECT TelephoneCallID, "
                            "CallDateTime, Duration, CallType, COALESCE(DepartmentID, '') AS "
                            "DepartmentID, Department_Number, Department_Name, Extension, "
                            "ExtensionName, PinCode, PinName, NumberOut, DestinationName, "
                            "AreaName, CallCost, CallCost_VAT FROM TelephoneCalls WHERE ") +
                 where,
             p},
            {QStringLiteral("SELECT ") +
                 Dataset_Fields({"CallDateTime", "CallType", "DepartmentID", "Department_Number",
                                 "Department_Name", "Extension", "ExtensionName", "PinCode",
                                 "PinName", "NumberOut", "DestinationName", "AreaName", "Duration",
                                 "CallCost", "CallCost_VAT"}) +
                 QStringLiteral(" FROM {WORK:temp_DEPDTL} ORDER BY DepartmentID, CallDateTime, "
                                "Extension, TelephoneCallID"),
             {}},
        };
    };
    return d;
}

// Per department, one line per extension.
Report_Definition Overview() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_DepOverview");
    d.runnerName = QStringLiteral("department-overview");
    d.info = Report_Info(QStringLiteral("frmReport_DepOverview"),
                         QStringLiteral("Department Overview Report"),
                         QStringLiteral("Report_DepOverview.fr3"),
                         QStringLiteral("DateTimeRange CompanyName VATValue Page_Split"), 825,
                         QStringLiteral("Report: Department Overview Report Generated OK. "),
                         QStringLiteral("frmReport_DepOverview.ReportRun(...)"), 826,
                         QStringLiteral("Report: Department Overview Report Generated Failed. "),
                         QStringLiteral("frmReport_DepOverview.ReportRun(...)"));
    Report_Window_Info& i = d.info;
    i.title = QStringLiteral("Kalvo Remote:  Department Overview Report");
    i.settingsFile = QStringLiteral("Report_DepOverview.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.pageBreakBox = true;
    i.clearsRangeTextOnClose = true;
    d.controls.height = 320;
    // Works like the script of Summary, with finer keys: Extension and ExtensionName join the two
    // department columns.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        Range_Condition(c.range, p);  // $1 and $2
        // The four keys passed to Department_Rows are the same four that the SELECT groups by.
        // Leaving one out of the first list would take the column away from the work table and the
        // SELECT would fail. COUNT(Extension) is again a heading over the sum of Calls. Sorting by
        // department name and key before extension keeps the lines of a department next to each
        // other.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPOVV}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPOVV} AS ") +
                 Department_Rows({"DepartmentID", "Department_Name", "Extension", "ExtensionName"}),
             p},
            {QStringLiteral("SELECT Department_Name AS \"Department_Name\", DepartmentID AS "
                            "\"DepartmentID\", Extension AS \"Extension\", ExtensionName AS "
                            "\"ExtensionName\", ") +
                 Call_Class_Counts() + u',' + Summary_Count("Calls", "\"COUNT(Extension)\"") +
                 u',' + Summary_Count("Duration", "\"SUM(Duration)\"") +
                 QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                                "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\" "
                                "FROM {WORK:temp_DEPOVV} "
                                "GROUP BY Extension, ExtensionName, Department_Name, DepartmentID "
                                "ORDER BY Department_Name, DepartmentID, Extension, "
                                "ExtensionName"),
             {}},
        };
    };
    return d;
}

}  // namespace

// The short names Summary, Detailed and Overview are local to the unnamed namespace, so they
// cannot clash with functions of the same name elsewhere.
QList<Report_Definition> Department_Reports() {
    return {Summary(), Detailed(), Overview()};
}
