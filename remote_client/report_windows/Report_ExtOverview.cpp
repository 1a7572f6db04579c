/*
 * Produces the extension overview in two stages: a work table of partial totals for the range,
 * then one summed line per extension. The info function describes the window to the base class,
 * and Build_Script returns the statements in the order they must run, since the last one reads the
 * table made before it.
 */
#include "remote_client/report_windows/Report_ExtOverview.h"

#include "remote_client/startup/CallSummaries.h"

namespace {

// Filled field by field instead of through Report_Info. Options not set here keep the defaults of
// Report_Window_Info.
Report_Window_Info Info() {
    Report_Window_Info i;
    i.objectName = QStringLiteral("frmReport_ExtOverview");
    i.heading = QStringLiteral("Extension Overview Report");
    i.title = QStringLiteral("Kalvo Remote:  Extension Overview Report");
    i.templateFile = QStringLiteral("Report_ExtOverview.fr3");
    i.settingsFile = QStringLiteral("Report_ExtOverview.ini");
    // Both range bounds are marked to be kept in the settings file named above.
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.variables = {QStringLiteral("datetimerange"), QStringLiteral("companyname"),
                   QStringLiteral("vatvalue")};
    i.okItemID = 800;
    i.okItemName = QStringLiteral("Report: Extension Overview Generated. ");
    i.okSource = QStringLiteral("TfrmReport_ExtOverview.ReportRun(...)");
    i.failItemID = 801;
    i.failItemName = QStringLiteral("Report: Extension Overview Generated. ");
    i.failSource = QStringLiteral("TfrmReport_ExtOverview.ReportRun(...)");
    return i;
}

}  // namespace

TfrmReport_ExtOverview::TfrmReport_ExtOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Info(), parent) {
    resize(460, 300);
}

// Counts are summed because the partial rows already hold totals: rows with 5 and 2 calls give 7
// in "COUNT(Extension)", where counting rows would give 2. An extension stored under two names
// gets two lines, as the name is part of the grouping.
QList<Report_Statement> TfrmReport_ExtOverview::Build_Script() {
    db::Params range;
    // Binds the bounds and ignores the returned text; it must come first so that they are the $1
    // and $2 passed to Summary_Rows.
    Range_Condition(range);  // $1 and $2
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
        {QStringLiteral("SELECT Extension AS \"Extension\", ExtensionName AS \"ExtensionName\", ") +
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
}
