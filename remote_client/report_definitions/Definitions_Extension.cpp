/*
 * Builds the three extension reports: totals per extension, a filtered list of calls, and the
 * numbers dialled most often. Each builder fills a Report_Definition with window texts, result
 * item numbers and controls, and stores a script. The script later gets the user's Report_Choices
 * and turns them into an ordered list of SQL statements. Helpers append bound values to one
 * parameter list and name them by position, so SQL text and list must be built together. Work
 * tables are dropped first, then filled, then read by the last statement, so the statements must
 * run in list order on one database session.
 */
#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/startup/Call_Summaries.h"

namespace {

// One line per extension: calls by direction, total duration and cost.
Report_Definition Overview() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_ExtOverview");
    d.runnerName = QStringLiteral("extension-overview");
    Report_Window_Info& i = d.info;
    i.objectName = QStringLiteral("frmReport_ExtOverview");
    i.heading = QStringLiteral("Extension Overview Report");
    i.title = QStringLiteral("Kalvo Remote:  Extension Overview Report");
    i.templateFile = QStringLiteral("Report_ExtOverview.fr3");
    i.settingsFile = QStringLiteral("Report_ExtOverview.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.variables = {QStringLiteral("datetimerange"), QStringLiteral("companyname"),
                   QStringLiteral("vatvalue")};
    i.okItemID = 800;
    i.okItemName = QStringLiteral("Report: Extension Overview Generated. ");
    i.okSource = QStringLiteral("TfrmReport_ExtOverview.ReportRun(...)");
    i.failItemID = 801;
    i.failItemName = QStringLiteral("Report: Extension Overview Generated. ");
    i.failSource = QStringLiteral("TfrmReport_ExtOverview.ReportRun(...)");
    // The lambda captures nothing and runs only when it is given choices, so building the
    // definition touches no database. The explicit return type is needed because a braced return
    // list can't be deduced.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        // These values go with the CREATE statement alone. PostgreSQL numbers placeholders per
        // statement, so the DROP and the final SELECT, which use none, carry empty lists.
        db::Params range;
        // Called for what it appends, not for the condition it returns: Summary_Rows gets the
        // bounds as the literal placeholders "$1" and "$2". The list must be empty before this
        // call, or those numbers would point at other values.
        Range_Condition(c.range, range);  // $1 and $2
        // The day summaries for the whole days, the calls for the rest: the
        // work table holds a few rows per extension, added up below.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:EXTOVV}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:EXTOVV} AS ") +
                 Summary_Rows(Call_Summary::Extension, {"Extension", "ExtensionName"},
                              {"OutBound", "InBound", "Unanswered", "Calls", "Duration", "CallCost",
                               "CallCost_VAT"},
                              QStringLiteral("$1"), QStringLiteral("$2")),
             range},
            {QStringLiteral(
                 "SELECT Extension AS \"Extension\", ExtensionName AS \"ExtensionName\", ") +
                 Summary_Count("OutBound", "\"OutBound\"") + u',' +
                 Summary_Count("InBound", "\"InBound\"") + u',' +
                 Summary_Count("Unanswered", "\"Unanswered\"") + u',' +
                 Summary_Count("Calls", "\"COUNT(Extension)\"") + u',' +
                 Summary_Count("Duration", "\"SUM(Duration)\"") +
                 QStringLiteral(", COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                                "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\" "
                                "FROM {WORK:EXTOVV} GROUP BY Extension, ExtensionName "
                                "ORDER BY Extension"),
             {}},
        };
    };
    return d;
}

// Shared by the detail and top reports; the window name becomes the log source of the list.
// Extension_List cuts the key from the shown line, so "204 - Front Desk" yields "204", which
// Key_Condition compares with the Extension column.
Report_List Extensions(const char* window) {
    return {QStringLiteral("Filter Extension"), QStringLiteral("cxListBox_Extensions"),
            QStringLiteral("extensions"), QStringLiteral("extension"),
            Extension_List(QString::fromLatin1(window))};
}

// Every call of the range, grouped by extension, with the extension,
// number, call-type, cost and duration filters.
Report_Definition Detail() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_ExtDetail");
    d.runnerName = QStringLiteral("extension-detail");
    // The variables are one text separated by spaces; Report_Info splits it and lowers the case,
    // so "Page_Split" is stored as "page_split".
    d.info = Report_Info(QStringLiteral("frmReport_ExtDetail"),
                         QStringLiteral("Extension Detail Report"),
                         QStringLiteral("Report_ExtDetail.fr3"),
                         QStringLiteral("DateTimeRange CompanyName Page_Split Options"), 802,
                         QStringLiteral("Report: Extension Detail report Generated OK. "),
                         QStringLiteral("frmReport_ExtDetail.ReportRun(...)"), 803,
                         QStringLiteral("Report: Extension Detail report Generated Failed. "),
                         QStringLiteral("frmReport_ExtDetail.ReportRun(...)"));
    // A reference, so the settings below land in d.info itself. They come after Report_Info
    // because its result replaces the whole structure.
    Report_Window_Info& i = d.info;
    i.title = QStringLiteral("Kalvo Remote:  Extension Detail Report");
    i.settingsFile = QStringLiteral("Report_ExtDetail.ini");
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    i.keepsPlacement = Kept_Placement::All;
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    i.clearsRangeTextOnClose = true;
    i.failLogSource = QStringLiteral("frmReport_ExtDetail");
    i.failLogText = QStringLiteral("803: Report Detail Extension Failed.");
    d.controls.list = Extensions("frmReport_ExtDetail");
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Tabs;
    d.controls.width = 520;
    d.controls.height = 560;
    // These three switches pair with Number_Search_Condition, Call_Types_Condition and
    // Call_Options_Condition in the script. A control switched on without its condition there
    // would leave the rows unfiltered.
    d.controls.numberSearch = true;
    d.controls.callTypes = true;
    d.controls.callOptions = true;
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        // One list for the whole WHERE text. Each helper appends its values and takes the
        // placeholder number from the new size: the range gets $1 and $2, cost and duration $3 and
        // $4, chosen extensions $5. With no extension chosen, a typed number gets $5 instead.
        db::Params p;
        // The range has to open the text, since its condition has no leading AND while the ones
        // added after it begin with " AND".
        QString where = Range_Condition(c.range, p);
        where += Call_Options_Condition(c, p);
        where += Key_Condition(QStringLiteral("Extension"), c.keys, p);
        where += Number_Search_Condition(c.number, QStringLiteral("NumberOut"), p);
        where += Call_Types_Condition(c.callTypes, p);
        // The filters apply while the work table is filled, so p belongs to that statement.
        // TelephoneCallID is copied only to sort: it gives calls of one extension at the same
        // moment a fixed order and is not among the fields returned.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_EXTDTL}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_EXTDTL} AS SELECT TelephoneCallID, "
                            "CallDateTime, Duration, CallType, Extension, ExtensionName, "
                            "NumberOut, AreaName, CallCost, CallCost_VAT, DestinationName FROM "
                            "TelephoneCalls WHERE ") +
                 where,
             p},
            {QStringLiteral("SELECT ") +
                 Dataset_Fields({"CallDateTime", "CallType", "Extension", "ExtensionName",
                                 "NumberOut", "AreaName", "Duration", "CallCost", "CallCost_VAT",
                                 "DestinationName"}) +
                 QStringLiteral(" FROM {WORK:temp_EXTDTL} ORDER BY Extension, CallDateTime, "
                                "TelephoneCallID"),
             {}},
        };
    };
    return d;
}

// Per extension, the numbers it dialled most often ("Range:" of them).
Report_Definition Top() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_ExtSummary");
    d.runnerName = QStringLiteral("extension-top");
    d.info =
        Report_Info(QStringLiteral("frmReport_ExtSummary"), QStringLiteral("Extension Top Report"),
                    QStringLiteral("Report_ExtTopFD.fr3"),
                    QStringLiteral("DateTimeRange CompanyName Page_Split Options"), 814,
                    QStringLiteral("Report: Extension Top Frequently Dialled Generated OK. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"), 815,
                    QStringLiteral("Report: Extension Top Frequently Dialled Failed. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Extension Top Report");
    d.info.toTodayOnShow = true;
    d.info.pageBreakBox = true;
    d.info.rangeBox = true;
    // Passes its own window name, so log entries of this list can be told from those of the detail
    // report.
    d.controls.list = Extensions("frmReport_ExtSummary");
    d.controls.listFrame = Report_Controls::List_Frame::Plain;
    d.controls.frequentNumbersButton = true;
    d.controls.height = 520;
    // No return type is spelled out here, because the single return hands back what
    // Top_Rank_Script gives.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        // C++ leaves open which side of the + is called first. Either order works, because each
        // helper names the positions of the values it has just appended, and nothing here relies
        // on the range being $1 and $2.
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("Extension"), c.keys, p);
        // c.top is still the typed text. Top_Rank_Script throws Report_Build_Error when it is not
        // a whole number of 0 or more, so this script can fail before there is a statement to run.
        return Top_Rank_Script({QStringLiteral("temp_TOPEXTFD1"), QStringLiteral("temp_TOPEXTFD2"),
                                QStringLiteral("Extension"), QStringLiteral("ExtensionName")},
                               c.top, where, p);
    };
    return d;
}

}  // namespace

// Builds the definitions anew on each call and returns them by value, so a caller may change its
// copy.
QList<Report_Definition> Extension_Reports() {
    return {Overview(), Detail(), Top()};
}
