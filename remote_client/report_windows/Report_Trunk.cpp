/*
 * Supplies three report windows over the telephone calls of a date range with what TReport_Window
 * needs: an info record naming the template, its variables and the audit entries, and a script of
 * SQL statements. The info goes to the base constructor, while Build_Script is called at each run
 * and so reads the date range and ticked trunk lines as they stand then. The order of values in
 * each parameter list must match the $n placeholders of its statement.
 */
#include "remote_client/report_windows/Report_Trunk.h"

#include <QDateTime>
#include <QGroupBox>
#include <QVBoxLayout>

#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Date_Range.h"
#include "remote_client/startup/CallSummaries.h"

namespace {

// A good run is logged under 812 and a failed one under 813. Report_Variable answers the template
// only for names in the list given here, so a template that needs another variable needs its name
// added too.
Report_Window_Info Usage_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_TrunkUsage"), QStringLiteral("Trunk Usage Report"),
        QStringLiteral("Report_TrunkUsage.fr3"), QStringLiteral("DateTimeRange CompanyName"), 812,
        QStringLiteral("Report: Trunk Usage Report Generated OK. "),
        QStringLiteral("frmReport_TrunkUsage.ReportRun(...)"), 813,
        QStringLiteral("Report: Trunk Usage Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkUsage.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Trunk Usage Report");
    i.toTodayOnShow = true;
    return i;
}

Report_Window_Info Detail_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_TrunkDetail"), QStringLiteral("Trunk Detail Report"),
        QStringLiteral("Report_TrunkDetail.fr3"), QStringLiteral("DateTimeRange CompanyName"), 810,
        QStringLiteral("Report: Trunk Detail Report Generated OK. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"), 811,
        QStringLiteral("Report: Trunk Detail Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Trunk Detail Report");
    i.settingsFile = QStringLiteral("Report_TrunkDetail.ini");
    // The bits are tested one by one when settings are restored and saved, and count only because
    // settingsFile is set: with an empty name both steps return at once.
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.toTodayOnShow = true;
    return i;
}

Report_Window_Info Busy_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_BusyHour"), QStringLiteral("Trunk Busy Hour Report"),
        QStringLiteral("Report_BusyHour.fr3"), QStringLiteral("DateTimeRange CompanyName"), 810,
        QStringLiteral("Report: Trunk Busy Hour Report Generated OK. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"), 811,
        QStringLiteral("Report: Trunk Busy Hour Report Generated Failed. "),
        QStringLiteral("frmReport_TrunkDetail.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Trunk Busy Hour Report");
    i.toTodayOnShow = true;
    return i;
}

// The "  Additional Detail  " group with the trunk check list.
Report_Check_List* Add_Trunk_Group(AppContext& context, QVBoxLayout* filters, QWidget* parent) {
    // filters must come from a finished base constructor. The Qt parents own the group and the
    // list, so the caller keeps the returned pointer without deleting it.
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), parent);
    auto* layout = new QVBoxLayout(group);
    Report_Check_List* list = Trunk_Line_List(context, group);
    layout->addWidget(list);
    filters->addWidget(group, 1);
    return list;
}

}  // namespace

Report_Check_List* Trunk_Line_List(AppContext& context, QWidget* parent) {
    Report_Check_List::Source s;
    s.sql = QStringLiteral(
        "SELECT TrunkNumber, COALESCE(TrunkName, '') FROM TrunkLines ORDER BY TrunkNumber");
    s.line = [](const db::Result& r, int row, int) -> std::optional<QString> {
        const QString name = r.text(row, 1).isEmpty() ? QStringLiteral("????") : r.text(row, 1);
        return r.text(row, 0) + QStringLiteral(" - ") + name;
    };
    s.keyColumn = 0;
    // A call's trunk number is compared as the exchange wrote it.
    s.trimKey = false;
    s.logSource = QStringLiteral("frmReport_TrunkDetail");
    s.routine = QStringLiteral("Populate_TrunkLinesList()");
    return new Report_Check_List(context, QStringLiteral(" Filter Trunk Lines"),
                                 QStringLiteral("cxListBox_TrunkLines"), std::move(s), parent);
}

TfrmReport_TrunkUsage::TfrmReport_TrunkUsage(AppContext& context, QWidget* parent)
    : TReport_Window(context, Usage_Info(), parent) {
    resize(460, 300);
}

QList<Report_Statement> TfrmReport_TrunkUsage::Build_Script() {
    // The condition text is not used; the call is made to put the two range ends into p. The list
    // must be empty before it, because $1 and $2 are written out as fixed text below.
    db::Params p;
    Range_Condition(p);  // $1 and $2
    // The range covers From:00 to To:59 with both ends in, so its length is
    // the difference plus the last second.
    const Report_Date_Range range = dateRange()->range();
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime from = QDateTime::fromString(range.From_Seconds(), format);
    const QDateTime to = QDateTime::fromString(range.To_Seconds(), format);
    // From 08:00:00 to 08:59:59 secsTo gives 3599, and the added second makes 3600. A range text
    // that does not parse gives 0.
    const qint64 seconds = from.isValid() && to.isValid() ? from.secsTo(to) + 1 : 0;
    // Each statement numbers its own parameters: $1 is the start of the range in the second and
    // the seconds in the third. PercentBusy is the summed duration against those seconds, so 900
    // of 3600 gives 25.00. The cast to numeric keeps the fraction, and the CASE avoids a division
    // by zero.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_TNKUSG}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_TNKUSG} AS ") +
             Summary_Rows(Call_Summary::Trunk, {"TrunkNumber", "TrunkName"},
                          {"Calls", "Duration", "CallCost", "CallCost_VAT"}, QStringLiteral("$1"),
                          QStringLiteral("$2")),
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
}

TfrmReport_TrunkDetail::TfrmReport_TrunkDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Detail_Info(), parent) {
    // The base constructor has already restored the kept settings, so the trunk choice is not
    // among them.
    trunkLines_ = Add_Trunk_Group(context, filters(), this);
    resize(480, 480);
}

QList<Report_Statement> TfrmReport_TrunkDetail::Build_Script() {
    db::Params p;
    // C++ does not fix which operand of + runs first. Range_Condition takes its numbers from the
    // list as it finds it, so its placeholders fit either way. The key condition follows directly
    // and must be empty or bring its own AND.
    const QString where =
        Range_Condition(p) + trunkLines_->Key_Condition(QStringLiteral("TrunkNumber"), p);
    // The WHERE sees the stored TrunkNumber, not the COALESCE result. TelephoneCallID is not
    // handed to the template; it settles the order of calls on one trunk line with the same time.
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
                             "TrunkNumber", "TrunkName", "NumberOut", "DestinationName", "AreaName",
                             "Duration", "CallCost"}) +
             QStringLiteral(" FROM {WORK:temp_TNKDTL} ORDER BY TrunkNumber, CallDateTime, "
                            "TelephoneCallID"),
         {}},
    };
}

TfrmReport_BusyHour::TfrmReport_BusyHour(AppContext& context, QWidget* parent)
    : TReport_Window(context, Busy_Info(), parent) {
    trunkLines_ = Add_Trunk_Group(context, filters(), this);
    resize(480, 480);
}

QList<Report_Statement> TfrmReport_BusyHour::Build_Script() {
    db::Params p;
    Range_Condition(p);  // $1 and $2
    // Built after the range, so that parameters it adds stand behind $1 and $2, which Summary_Rows
    // is given as fixed text.
    const QString trunks = trunkLines_->Key_Condition(QStringLiteral("TrunkNumber"), p);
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
}
