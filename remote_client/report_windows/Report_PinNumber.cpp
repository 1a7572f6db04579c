/*
 * Defines three report windows over the PIN columns of the calls, and the overview and detail
 * scripts shared with other confidential code columns. Each window hands a filled
 * Report_Window_Info to its base class and then adds its own filter controls. For a run,
 * Build_Script starts a fresh parameter list, collects the range and any key condition with their
 * values in it, and passes them to a script builder. The two builders here return three statements
 * that must run in order: drop the work table, create and fill it, and read the result from it.
 */
#include "remote_client/report_windows/Report_PinNumber.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/startup/CallSummaries.h"

namespace {

// 804 goes with the success text and its source, 805 with the failure text and its source. The
// other two windows follow the same pattern with their own pairs, so a number must not be moved
// without its text.
Report_Window_Info Overview_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_PinOverview"), QStringLiteral("Pin Code Overview Report"),
        QStringLiteral("Report_PinOverview.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        804, QStringLiteral("Report: Pin Code Overview Generated OK. "),
        QStringLiteral("frmReport_PinOverview.ReportRun(...)"), 805,
        QStringLiteral("Report: Pin Code Overview Generated Failed. "),
        QStringLiteral("frmReport_PinOverview.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Pin Code Overview Report");
    i.settingsFile = QStringLiteral("Report_PinOverview.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.toTodayOnShow = true;
    return i;
}

Report_Window_Info Detail_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_PinDetail"), QStringLiteral("Pin Number Detail Report"),
        QStringLiteral("Report_PinDetail.fr3"),
        QStringLiteral("DateTimeRange CompanyName Page_Split Level"), 808,
        QStringLiteral("Report: Pin Number Detail report Generated OK. "),
        QStringLiteral("frmReport_PinDetail.ReportRun(...)"), 809,
        QStringLiteral("Report: Pin Number Detail report Generated Failed. "),
        QStringLiteral("frmReport_PinDetail.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Pin Number Detail Report");
    i.settingsFile = QStringLiteral("Report_PinDetail.ini");
    // The flags are combined into one mask, so a choice that is not named here is not among those
    // kept. The page-break flag belongs with the box asked for below.
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    // Height, left, position and top: the width stays the design's.
    i.keepsPlacement = PlacementStore::Height | PlacementStore::Left | PlacementStore::Top |
                       PlacementStore::WindowState;
    i.pageBreakBox = true;
    return i;
}

Report_Window_Info Top_Info() {
    Report_Window_Info i =
        Report_Info(QStringLiteral("frmReport_TopPin"), QStringLiteral("Pin Top-x Detail Report"),
                    QStringLiteral("Report_PinTopFD.fr3"),
                    QStringLiteral("DateTimeRange CompanyName Page_Split Level Options"), 827,
                    QStringLiteral("Report: Top Pin Frequently Dialled Generated OK. "),
                    QStringLiteral("frmReport_TopReport.ReportRun(...)"), 828,
                    QStringLiteral("Report: Top Pin Frequently Dialled Failed. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Pin Top-x Detail Report");
    i.settingsFile = QStringLiteral("Report_PinTop.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To |
              Report_Window_Info::Keep_Range;
    i.pageBreakBox = true;
    // Build_Script of this window reads rangeBox()->text() without a null check, so the box has to
    // be there.
    i.rangeBox = true;
    return i;
}

}  // namespace

// The placeholders $1 and $2 are written out here rather than counted, so `params` must begin with
// the two ends of the range. A code can have several rows in the work table, from whole-day
// summaries and from the calls of partial days; the last statement adds them up per code and name
// and leaves out empty codes.
QList<Report_Statement> Code_Overview_Script(const Code_Report_Names& n, const db::Params& params) {
    const QString work = QStringLiteral("{WORK:%1}").arg(n.workTable);
    // In the last statement the whole text is joined before arg() runs, because the piece from
    // Summary_Count also contains %2. With PinCode the field name becomes "COUNT(PinCode)".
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

// `where` follows an AND that is already written, so it must start with a bare condition. `fields`
// must include the code column and CallDateTime, since the final SELECT sorts the work table by
// them. It must not include TelephoneCallID, which is added here already and would then be a
// duplicate column.
QList<Report_Statement> Code_Detail_Script(const Code_Report_Names& n, const QStringList& fields,
                                           const QString& where, const db::Params& params) {
    const QString work = QStringLiteral("{WORK:%1}").arg(n.workTable);
    // TelephoneCallID is carried along to settle the order of calls with the same code and time,
    // so repeated runs list them alike.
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

TfrmReport_PinOverview::TfrmReport_PinOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Overview_Info(), parent) {
    resize(460, 300);
}

// The condition text returned by Range_Condition is not needed here. The call is made for the
// values it puts into the list, which the overview script refers to by number.
QList<Report_Statement> TfrmReport_PinOverview::Build_Script() {
    db::Params p;
    Range_Condition(p);  // $1 and $2
    return Code_Overview_Script(
        {QStringLiteral("PINOVV"), QStringLiteral("PinCode"), QStringLiteral("PinName")}, p);
}

TfrmReport_PinDetail::TfrmReport_PinDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Detail_Info(), parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    // The object name is the one the runner's --pins option searches for. The Top window gives its
    // list the same name, so one option serves both reports.
    pinNumbers_ =
        new Report_Check_List(context, QStringLiteral("Filter Pin Numbers"),
                              QStringLiteral("cxListBox_PinNumber"), Pin_Number_List(), group);
    layout->addWidget(pinNumbers_);
    // The stretch factor of 1 lets the list take the spare height when the window grows.
    filters()->addWidget(group, 1);
    resize(480, 480);
}

QList<Report_Statement> TfrmReport_PinDetail::Build_Script() {
    db::Params p;
    const QString where =
        Range_Condition(p) + pinNumbers_->Key_Condition(QStringLiteral("PinCode"), p);
    // The order of these names is the order of the dataset fields. PinCode and CallDateTime have
    // to stay among them because the script sorts by both.
    return Code_Detail_Script(
        {QStringLiteral("PINDTL"), QStringLiteral("PinCode"), QStringLiteral("PinName")},
        {"CallDateTime", "CallType", "Extension", "NumberOut", "DestinationName", "AreaName",
         "Duration", "CallCost", "CallCost_VAT", "PinCode", "PinName"},
        where, p);
}

TfrmReport_TopPin::TfrmReport_TopPin(AppContext& context, QWidget* parent)
    : TReport_Window(context, Top_Info(), parent) {
    rdoFreqDialNum =
        new QRadioButton(QStringLiteral(" Frequently Called Phone Numbers Report "), this);
    rdoFreqDialNum->setObjectName(QStringLiteral("rdoFreqDialNum"));
    rdoFreqDialNum->setChecked(true);
    filters()->addWidget(rdoFreqDialNum);
    pinNumbers_ =
        new Report_Check_List(context, QStringLiteral("Filter Pin Number"),
                              QStringLiteral("cxListBox_PinNumber"), Pin_Number_List(), this);
    filters()->addWidget(pinNumbers_, 1);
    resize(460, 520);
}

// The length goes over as the text in the box, not as a number. Top_Rank_Script checks it and
// throws Report_Build_Error when it is not a whole number from 0. The two table names are used
// only inside the script and must differ from each other, since the second table is built from the
// first.
QList<Report_Statement> TfrmReport_TopPin::Build_Script() {
    db::Params p;
    const QString where =
        Range_Condition(p) + pinNumbers_->Key_Condition(QStringLiteral("PinCode"), p);
    return Top_Rank_Script({QStringLiteral("temp_TOPPINFD1"), QStringLiteral("temp_TOPPINFD2"),
                            QStringLiteral("PinCode"), QStringLiteral("PinName")},
                           rangeBox()->text(), where, p);
}
