/*
 * Builds the three trunk reports: usage totals with a busy percentage, a list of calls, and calls
 * per day, hour and type. Each definition carries window settings plus a script that turns
 * Report_Choices into SQL statements with their parameters. Usage and the busy hour report read
 * through Summary_Rows, which is given the range as $1 and $2, so the range must be appended first
 * there. Usage and the detail report go through a work table that is dropped, filled and read in
 * that order.
 */
#include <QDateTime>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/startup/Call_Summaries.h"

namespace {

// Shared by the detail and busy hour reports. Trunk_List switches key trimming off, so a chosen
// trunk number is compared with TrunkNumber exactly as stored, blanks included.
Report_List Trunk_Lines() {
    return {QStringLiteral(" Filter Trunk Lines"), QStringLiteral("cxListBox_TrunkLines"),
            QStringLiteral("trunks"), QStringLiteral("trunk line"), Trunk_List()};
}

// One line per trunk line: calls, cost, duration and how busy it was.
Report_Definition Usage() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_TrunkUsage");
    d.runnerName = QStringLiteral("trunk-usage");
    d.info = Report_Info(
        QStringLiteral("frmReport_TrunkUsage"), QStringLiteral("Trunk Usage Report"),
        QStringLiteral("Report_TrunkUsage.fr3"), QStringLiteral("DateTimeRange CompanyName"), 812,
        QStringLiteral("Report: Trunk Usage Report Generated OK. "),
        QStringLiteral("frmReport_TrunkUsage.ReportRun(...)"), 813,
        QStringLiteral("Report: Trunk Usage Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkUsage.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Trunk Usage Report");
    d.info.toTodayOnShow = true;
    // The report has no list of trunks, so the range is the one choice this script reads.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        // Only the two appended values matter; the returned condition is dropped because
        // Summary_Rows is handed the placeholders themselves.
        Range_Condition(c.range, p);  // $1 and $2
        // The range covers From:00 to To:59 with both ends in, so its length is
        // the difference plus the last second.
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        // The pattern needs the seconds because From_Seconds and To_Seconds add ":00" and ":59" to
        // the minute texts.
        const QDateTime from = QDateTime::fromString(c.range.From_Seconds(), format);
        const QDateTime to = QDateTime::fromString(c.range.To_Seconds(), format);
        // From 08:00 to 08:59 is 08:00:00 to 08:59:59, a difference of 3599, so 3600 seconds.
        // Calls lasting 900 seconds in total then give 25.00 percent. A bound that can't be parsed
        // gives 0, and the CASE in the last statement answers 0.00 for 0 or less instead of
        // dividing.
        const qint64 seconds = from.isValid() && to.isValid() ? from.secsTo(to) + 1 : 0;
        // $1 means two things here: the start of the range in the CREATE statement, and the length
        // in seconds in the final SELECT, which has its own list. The FILTER turns the call count
        // of the group without a trunk to 0, yet that group still shows its duration and cost. The
        // bigint casts are there because PostgreSQL sums bigint values as numeric.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_TNKUSG}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_TNKUSG} AS ") +
                 Summary_Rows(Call_Summary::Trunk, {"TrunkNumber", "TrunkName"},
                              {"Calls", "Duration", "CallCost", "CallCost_VAT"},
                              QStringLiteral("$1"), QStringLiteral("$2")),
             p},
            // COUNT(TrunkNumber) of the calls: a call without a trunk line counts 0.
            {QStringLiteral(
                 "SELECT TrunkNumber AS \"TrunkNumber\", TrunkName AS \"TrunkName\", "
                 "COALESCE(SUM(Calls) FILTER (WHERE TrunkNumber IS NOT NULL), 0)::bigint AS "
                 "\"COUNT(TrunkNumber)\", "
                 "COALESCE(SUM(Duration), 0)::bigint AS \"SUM(Duration)\", "
                 "COALESCE(SUM(CallCost), 0.00) AS \"SUM(CallCost)\", "
                 "COALESCE(SUM(CallCost_VAT), 0.00) AS \"SUM(CallCost_VAT)\", "
                 "CASE WHEN $1::bigint > 0 THEN round(COALESCE(SUM(Duration), 0)::numeric * 100 / "
                 "$1::bigint, 2) ELSE 0.00 END AS \"PercentBusy\" "
                 "FROM {WORK:temp_TNKUSG} GROUP BY TrunkNumber, TrunkName "
                 "ORDER BY TrunkNumber, TrunkName"),
             {seconds}},
        };
    };
    return d;
}

// Every call of the range, grouped by trunk line, with the trunk filter.
Report_Definition Detail() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_TrunkDetail");
    d.runnerName = QStringLiteral("trunk-detail");
    d.info = Report_Info(
        QStringLiteral("frmReport_TrunkDetail"), QStringLiteral("Trunk Detail Report"),
        QStringLiteral("Report_TrunkDetail.fr3"), QStringLiteral("DateTimeRange CompanyName"), 810,
        QStringLiteral("Report: Trunk Detail Report Generated OK. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"), 811,
        QStringLiteral("Report: Trunk Detail Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Trunk Detail Report");
    d.info.settingsFile = QStringLiteral("Report_TrunkDetail.ini");
    d.info.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    d.info.toTodayOnShow = true;
    // The keys picked in this list reach the script as c.keys; with none picked, Key_Condition
    // adds nothing and the calls of all trunks are listed.
    d.controls.list = Trunk_Lines();
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Box;
    d.controls.width = 480;
    d.controls.height = 480;
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        // The two calls may run in either order, since each helper numbers the values it has just
        // added itself.
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("TrunkNumber"), c.keys, p);
        // COALESCE files calls without a trunk number under an empty text, which groups them
        // together and sorts them ahead of the numbered trunks, where NULL would sort last. The
        // WHERE still tests the stored column, and NULL equals no key, so those calls drop out
        // once a trunk is chosen. TelephoneCallID settles the order of calls made at the same
        // moment.
        return {
            {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_TNKDTL}"), {}},
            {QStringLiteral("CREATE TEMP TABLE {WORK:temp_TNKDTL} AS SELECT TelephoneCallID, "
                            "CallDateTime, Duration, CallType, Extension, ExtensionName, "
                            "COALESCE(TrunkNumber, '') AS TrunkNumber, TrunkName, NumberOut, "
                            "DestinationName, AreaName, CallCost FROM TelephoneCalls WHERE ") +
                 where,
             p},
            {QStringLiteral("SELECT ") +
                 Dataset_Fields({"CallDateTime", "CallType", "Extension", "ExtensionName",
                                 "TrunkNumber", "TrunkName", "NumberOut", "DestinationName",
                                 "AreaName", "Duration", "CallCost"}) +
                 QStringLiteral(" FROM {WORK:temp_TNKDTL} ORDER BY TrunkNumber, CallDateTime, "
                                "TelephoneCallID"),
             {}},
        };
    };
    return d;
}

// For every day, the calls per hour of the day and call type, with the
// trunk filter.
Report_Definition Busy_Hour() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_BusyHour");
    d.runnerName = QStringLiteral("busy-hour");
    d.info = Report_Info(
        QStringLiteral("frmReport_BusyHour"), QStringLiteral("Trunk Busy Hour Report"),
        QStringLiteral("Report_BusyHour.fr3"), QStringLiteral("DateTimeRange CompanyName"), 810,
        QStringLiteral("Report: Trunk Busy Hour Report Generated OK. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"), 811,
        QStringLiteral("Report: Trunk Busy Hour Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Trunk Busy Hour Report");
    d.info.toTodayOnShow = true;
    d.controls.list = Trunk_Lines();
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Box;
    d.controls.width = 480;
    d.controls.height = 480;
    // A single SELECT with the summary rows as a subquery, so there is no work table to drop. An
    // hour without calls forms no group and gives no row.
    d.script = [](const Report_Choices& c) -> QList<Report_Statement> {
        db::Params p;
        // Has to be a statement of its own ahead of the trunk filter. Joined with + as in Detail,
        // the keys might be appended first and $1 would no longer be the start of the range.
        Range_Condition(c.range, p);  // $1 and $2
        // With trunks chosen this is an " AND" condition on $3; without, it is empty and p keeps
        // two values. Summary_Rows takes it as an extra filter, so it is applied before the rows
        // are grouped and the trunk is lost.
        const QString trunks = Key_Condition(QStringLiteral("TrunkNumber"), c.keys, p);
        // One grouped statement over the hour summary of the whole days and the
        // calls of the partial ones; only the groups travel.
        return {
            {QStringLiteral("SELECT CallDate AS \"CallDate\", Callhour AS \"Callhour\", "
                            "CallType AS \"CallType\", ") +
                 Summary_Count("Amount", "\"SUM(Amount)\"") + QStringLiteral(" FROM (") +
                 Summary_Rows(Call_Summary::Hour, {"CallDate", "Callhour", "CallType"}, {"Amount"},
                              QStringLiteral("$1"), QStringLiteral("$2"), trunks) +
                 QStringLiteral(") AS c GROUP BY CallDate, Callhour, CallType "
                                "ORDER BY CallDate, Callhour, CallType"),
             p},
        };
    };
    return d;
}

}  // namespace

// Each call builds new definitions, returned by value.
QList<Report_Definition> Trunk_Reports() {
    return {Usage(), Detail(), Busy_Hour()};
}
