/*
 * Serves two extension reports: a list of single calls with many filters, and a ranking of dialled
 * numbers. Both build a WHERE text and a matching parameter list from their controls when the
 * script is requested, so the script reflects the controls at that moment. The detail report
 * writes its own three statements, while the top report hands its condition and table names to
 * Top_Rank_Script.
 */
#include "remote_client/report_windows/Report_Extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/startup/AppContext.h"

namespace {

Report_Window_Info Detail_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_ExtDetail"), QStringLiteral("Extension Detail Report"),
        QStringLiteral("Report_ExtDetail.fr3"),
        QStringLiteral("DateTimeRange CompanyName Page_Split Options"), 802,
        QStringLiteral("Report: Extension Detail report Generated OK. "),
        QStringLiteral("frmReport_ExtDetail.ReportRun(...)"), 803,
        QStringLiteral("Report: Extension Detail report Generated Failed. "),
        QStringLiteral("frmReport_ExtDetail.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Extension Detail Report");
    i.settingsFile = QStringLiteral("Report_ExtDetail.ini");
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    // All of the window's geometry is kept, together with the range bounds and the page break
    // choice set above.
    i.keepsPlacement = PlacementStore::AllGeometry;
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    i.clearsRangeTextOnClose = true;
    return i;
}

// The window is named frmReport_ExtSummary, but its source texts say frmReport_TopExtension, so a
// search for its messages needs the second name.
Report_Window_Info Top_Info() {
    Report_Window_Info i =
        Report_Info(QStringLiteral("frmReport_ExtSummary"), QStringLiteral("Extension Top Report"),
                    QStringLiteral("Report_ExtTopFD.fr3"),
                    QStringLiteral("DateTimeRange CompanyName Page_Split Options"), 814,
                    QStringLiteral("Report: Extension Top Frequently Dialled Generated OK. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"), 815,
                    QStringLiteral("Report: Extension Top Frequently Dialled Failed. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Extension Top Report");
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    // Build_Script reads rangeBox()->text(), so this flag and that call belong together.
    i.rangeBox = true;
    return i;
}

}  // namespace

TfrmReport_ExtDetail::TfrmReport_ExtDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Detail_Info(), parent) {
    auto* tabs = new QTabWidget(this);
    auto* detail = new QWidget(tabs);
    auto* detailLayout = new QVBoxLayout(detail);
    // The list is built with this window's own name, and the top report passes a different one, so
    // keep the argument in step with the window.
    extensions_ = new Report_Check_List(
        context, QStringLiteral("Filter Extension"), QStringLiteral("cxListBox_Extensions"),
        Extension_List(QStringLiteral("frmReport_ExtDetail")), detail);
    detailLayout->addWidget(extensions_, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Number Search:"), detail));
    edtNumber = new QLineEdit(detail);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    search->addWidget(edtNumber, 1);
    search->addWidget(new QLabel(QStringLiteral("* = Wildcard"), detail));
    detailLayout->addLayout(search);
    tabs->addTab(detail, QStringLiteral("  Additional Detail  "));

    callTypes_ = new Report_Call_Types(tabs);
    tabs->addTab(callTypes_, QStringLiteral(" Filters "));
    callOptions_ = new Report_Call_Options(tabs);
    tabs->addTab(callOptions_, QStringLiteral("  Call Options "));
    // The tabs are added only after all three pages exist; Build_Script reads the controls on each
    // of them, whichever page is in front.
    filters()->addWidget(tabs);
    resize(520, 560);
}

QList<Report_Statement> TfrmReport_ExtDetail::Build_Script() {
    db::Params p;
    // Each filter adds its text in a statement of its own, so the values enter p in the same order
    // as the conditions enter the text. The pieces are joined without separators, so each later
    // one must bring its own AND. An inserted filter should follow the same pattern and use the
    // same p.
    QString where = Range_Condition(p);
    where += callOptions_->Condition(p);
    where += extensions_->Key_Condition(QStringLiteral("Extension"), p);
    where += Number_Search_Condition(edtNumber->text(), QStringLiteral("NumberOut"), p);
    where += callTypes_->Condition(p);
    // The copied rows are sorted by extension and then by time, which keeps an extension's calls
    // together. TelephoneCallID is not a report field; it settles the order of calls made at the
    // same time.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_EXTDTL}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_EXTDTL} AS SELECT TelephoneCallID, "
                        "CallDateTime, Duration, CallType, Extension, ExtensionName, NumberOut, "
                        "AreaName, CallCost, CallCost_VAT, DestinationName FROM TelephoneCalls "
                        "WHERE ") +
             where,
         p},
        {QStringLiteral("SELECT ") +
             Dataset_Fields({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                             "AreaName", "Duration", "CallCost", "CallCost_VAT",
                             "DestinationName"}) +
             QStringLiteral(" FROM {WORK:temp_EXTDTL} ORDER BY Extension, CallDateTime, "
                            "TelephoneCallID"),
         {}},
    };
}

// The number in the logged text repeats the failure number given in Detail_Info, so a change to
// one needs the other.
void TfrmReport_ExtDetail::Run_Failed(const QString& message) {
    context().logbook().Log_Exception(QStringLiteral("frmReport_ExtDetail"), message,
                                      QStringLiteral("803: Report Detail Extension Failed."));
}

TfrmReport_ExtSummary::TfrmReport_ExtSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Top_Info(), parent) {
    rdoFreqDialNum =
        new QRadioButton(QStringLiteral(" Frequently Called Phone Numbers Report "), this);
    rdoFreqDialNum->setObjectName(QStringLiteral("rdoFreqDialNum"));
    // With a single button there is nothing to choose between; it is checked from the start and
    // names the report that Build_Script makes.
    rdoFreqDialNum->setChecked(true);
    filters()->addWidget(rdoFreqDialNum);
    extensions_ = new Report_Check_List(
        context, QStringLiteral("Filter Extension"), QStringLiteral("cxListBox_Extensions"),
        Extension_List(QStringLiteral("frmReport_ExtSummary")), this);
    filters()->addWidget(extensions_, 1);
    resize(460, 520);
}

QList<Report_Statement> TfrmReport_ExtSummary::Build_Script() {
    db::Params p;
    // The range and the ticked extensions form one condition whose values are in p, so both must
    // be passed on together.
    const QString where =
        Range_Condition(p) + extensions_->Key_Condition(QStringLiteral("Extension"), p);
    // The ranking needs two work tables and is made per extension, with the extension's name
    // alongside. The range box's content is passed as text, so its interpretation is left to
    // Top_Rank_Script.
    return Top_Rank_Script({QStringLiteral("temp_TOPEXTFD1"), QStringLiteral("temp_TOPEXTFD2"),
                            QStringLiteral("Extension"), QStringLiteral("ExtensionName")},
                           rangeBox()->text(), where, p);
}
