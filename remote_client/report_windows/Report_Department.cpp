/*
 * Builds the SQL scripts behind three department reports. Each script drops its work table, fills
 * it for the chosen range and then selects the report's rows from it, so the statements must run
 * in that order. The summary and the overview take pre-counted rows through Department_Rows and
 * add them up, while the detailed report copies single calls and can narrow them by a department
 * list. The info functions supply the window's texts, template and options to the base class
 * constructor.
 */
#include "remote_client/report_windows/Report_Department.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/startup/CallSummaries.h"

namespace {

// Counts by call class, as every grouped report gives them, added up
// over the rows of the day summaries and of the partial days.
const QString Call_Class_Counts = Summary_Count("OutBound", "\"OutBound\"") + u',' +
                                  Summary_Count("InBound", "\"InBound\"") + u',' +
                                  Summary_Count("Unanswered", "\"Unanswered\"");

// The range's rows of the extension summary by `keys`, with the department
// key and name as the reports show them ('' for none).
QString Department_Rows(const QStringList& keys) {
    // Calls without a department have null here; turning it into an empty string gives the reports
    // a plain value to group and sort by.
    QStringList columns = {QStringLiteral("COALESCE(DepartmentID, '') AS DepartmentID"),
                           QStringLiteral("COALESCE(Department_Name, '') AS Department_Name")};
    // Keys that begin with "Department" are already in the list in their null-free form, and
    // adding them again would give the work table duplicate column names. With the overview's four
    // keys the result is DepartmentID, Department_Name, Extension, ExtensionName.
    for (const QString& k : keys)
        if (!k.startsWith(QLatin1String("Department"))) columns << k;
    // Both texts go into one arg call, which replaces the markers in a single pass, so a percent
    // sign inside the column list or the inner query is left alone. The inner query refers to $1
    // and $2, which the caller must have bound to the range.
    return QStringLiteral(
               "SELECT %1, OutBound, InBound, Unanswered, Calls, Duration, CallCost, "
               "CallCost_VAT FROM (%2) AS r")
        .arg(columns.join(QStringLiteral(", ")),
             Summary_Rows(Call_Summary::Extension, keys,
                          {"OutBound", "InBound", "Unanswered", "Calls", "Duration", "CallCost",
                           "CallCost_VAT"},
                          QStringLiteral("$1"), QStringLiteral("$2")));
}

// Number 819 goes with the success text and 820 with the failure text; the other info functions
// pair their numbers in the same way.
Report_Window_Info Summary_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_DepSummary"), QStringLiteral("Department Summary Report"),
        QStringLiteral("Report_DepSummary.fr3"), QStringLiteral("DateTimeRange CompanyName"), 819,
        QStringLiteral("Report: Department Summary Report Generated OK. "),
        QStringLiteral("frmReport_DepSummary.ReportRun(...)"), 820,
        QStringLiteral("Report: Department Summary Report Generated Failed. "),
        QStringLiteral("frmReport_DepSummary.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Department Summary Report");
    i.toTodayOnShow = true;
    return i;
}

Report_Window_Info Detailed_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_DepDetailed"), QStringLiteral("Department Detail Report"),
        QStringLiteral("Report_DepDetailed.fr3"),
        QStringLiteral("DateTimeRange CompanyName Page_Split Level"), 821,
        QStringLiteral("Report: Department Detail Report Generated OK. "),
        QStringLiteral("frmReport_DepDetailed.ReportRun(...)"), 822,
        QStringLiteral("Report: Department Detail Report Generated Failed. "),
        QStringLiteral("frmReport_DepDetailed.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Department Detail Report");
    // The settings file says DepDetail where the window and template say DepDetailed, so its name
    // can't be derived from theirs.
    i.settingsFile = QStringLiteral("Report_DepDetail.ini");
    // The kept items are bit flags joined into one value; this window keeps both range bounds and
    // the page break choice.
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    i.keepsPlacement =
        PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    return i;
}

// Unlike the other two department windows, this one does not set toTodayOnShow, and it asks for
// the range texts to be cleared on closing.
Report_Window_Info Overview_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_DepOverview"), QStringLiteral("Department Overview Report"),
        QStringLiteral("Report_DepOverview.fr3"),
        QStringLiteral("DateTimeRange CompanyName VATValue Page_Split"), 825,
        QStringLiteral("Report: Department Overview Report Generated OK. "),
        QStringLiteral("frmReport_DepOverview.ReportRun(...)"), 826,
        QStringLiteral("Report: Department Overview Report Generated Failed. "),
        QStringLiteral("frmReport_DepOverview.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Department Overview Report");
    i.settingsFile = QStringLiteral("Report_DepOverview.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.pageBreakBox = true;
    i.clearsRangeTextOnClose = true;
    return i;
}

}  // namespace

TfrmReport_DepSummary::TfrmReport_DepSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Summary_Info(), parent) {
    resize(460, 300);
}

QList<Report_Statement> TfrmReport_DepSummary::Build_Script() {
    db::Params p;
    // Called for its effect on p: it binds the two bounds, and the condition text it returns is
    // dropped because Summary_Rows builds its own from the placeholders. It must be the first use
    // of p, or the numbers $1 and $2 would no longer match.
    Range_Condition(p);  // $1 and $2
    // The work table can hold several rows per department, so the last statement sums counts
    // instead of counting rows: rows with 12, 3 and 2 calls give 17 under the name
    // "COUNT(CallType)". Grouping by both key and name keeps two departments that share a name on
    // separate lines. The cost defaults of 0.00 serve groups whose costs are all null; a range
    // without calls gives no lines at all.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPSUM}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPSUM} AS ") +
             Department_Rows({"DepartmentID", "Department_Name"}),
         p},
        {QStringLiteral("SELECT DepartmentID AS \"DepartmentID\", Department_Name AS "
                        "\"Department_Name\", ") +
             Call_Class_Counts +
             QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                            "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\", ") +
             Summary_Count("Calls", "\"COUNT(CallType)\"") + u',' +
             Summary_Count("Duration", "\"SUM(Duration)\"") +
             QStringLiteral(" FROM {WORK:temp_DEPSUM} GROUP BY DepartmentID, Department_Name "
                            "ORDER BY Department_Name, DepartmentID"),
         {}},
    };
}

TfrmReport_DepDetailed::TfrmReport_DepDetailed(AppContext& context, QWidget* parent)
    : TReport_Window(context, Detailed_Info(), parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    departments_ =
        new Report_Check_List(context, QStringLiteral("Filter Departments"),
                              QStringLiteral("cxListBox_Departments"), Department_List(), group);
    layout->addWidget(departments_);
    // The stretch of 1 lets the department list take the spare height of the filter area.
    filters()->addWidget(group, 1);
    resize(520, 480);
}

QList<Report_Statement> TfrmReport_DepDetailed::Build_Script() {
    db::Params p;
    // The two conditions are joined without a separator, so the list's part has to bring its own
    // leading AND. The text and the values in p belong together and must go into the same
    // statement.
    const QString where =
        Range_Condition(p) + departments_->Key_Condition(QStringLiteral("DepartmentID"), p);
    // The filter tests the stored DepartmentID, since a WHERE clause does not see the null-free
    // alias of the select list. TelephoneCallID is carried along only as the last sort key, which
    // fixes the order of calls with equal department, time and extension. Sorting by department
    // first keeps each group's calls together.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPDTL}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPDTL} AS SELECT TelephoneCallID, "
                        "CallDateTime, Duration, CallType, COALESCE(DepartmentID, '') AS "
                        "DepartmentID, Department_Number, Department_Name, Extension, "
                        "ExtensionName, PinCode, PinName, NumberOut, DestinationName, AreaName, "
                        "CallCost, CallCost_VAT FROM TelephoneCalls WHERE ") +
             where,
         p},
        {QStringLiteral("SELECT ") +
             Dataset_Fields({"CallDateTime", "CallType", "DepartmentID", "Department_Number",
                             "Department_Name", "Extension", "ExtensionName", "PinCode", "PinName",
                             "NumberOut", "DestinationName", "AreaName", "Duration", "CallCost",
                             "CallCost_VAT"}) +
             QStringLiteral(" FROM {WORK:temp_DEPDTL} ORDER BY DepartmentID, CallDateTime, "
                            "Extension, TelephoneCallID"),
         {}},
    };
}

TfrmReport_DepOverview::TfrmReport_DepOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Overview_Info(), parent) {
    resize(460, 320);
}

QList<Report_Statement> TfrmReport_DepOverview::Build_Script() {
    db::Params p;
    // As in the summary, only the binding of $1 and $2 is wanted here, not the returned condition.
    Range_Condition(p);  // $1 and $2
    // Grouping by all four columns gives an extension one line in each department it has calls
    // for. DepartmentID follows the name in the sort so that departments with equal names do not
    // mix their lines. The column "COUNT(Extension)" holds the sum of Calls, not a number of rows.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DEPOVV}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DEPOVV} AS ") +
             Department_Rows({"DepartmentID", "Department_Name", "Extension", "ExtensionName"}),
         p},
        {QStringLiteral("SELECT Department_Name AS \"Department_Name\", DepartmentID AS "
                        "\"DepartmentID\", Extension AS \"Extension\", ExtensionName AS "
                        "\"ExtensionName\", ") +
             Call_Class_Counts + u',' + Summary_Count("Calls", "\"COUNT(Extension)\"") + u',' +
             Summary_Count("Duration", "\"SUM(Duration)\"") +
             QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                            "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\" "
                            "FROM {WORK:temp_DEPOVV} "
                            "GROUP BY Extension, ExtensionName, Department_Name, DepartmentID "
                            "ORDER BY Department_Name, DepartmentID, Extension, ExtensionName"),
         {}},
    };
}
