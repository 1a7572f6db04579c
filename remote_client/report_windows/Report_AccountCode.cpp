/*
 * Supplies two account code reports with their settings and their SQL scripts. Each constructor
 * hands a settings record to TReport_Window, and Build_Script then collects the parameters and
 * leaves the statements to the shared Code_Overview_Script and Code_Detail_Script. The overview is
 * limited by the date range alone, while the detail report also reads the ticked codes of its
 * check list.
 */
#include "remote_client/report_windows/Report_AccountCode.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/report_windows/Report_PinNumber.h"

namespace {

Report_Window_Info Overview_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_AccOverview"), QStringLiteral("Account Code Overview Report"),
        QStringLiteral("Report_AccOverview.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        802, QStringLiteral("Report: Account Code Overview Generated OK. "),
        QStringLiteral("frmReport_AccOverview.ReportRun(...)"), 803,
        QStringLiteral("Report: Account Code Overview Generated Failed. "),
        QStringLiteral("frmReport_AccOverview.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Account Code Overview Report");
    i.settingsFile = QStringLiteral("Report_AccOverview.ini");
    // The flags are combined with OR, so both ends of the range are marked as kept.
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    i.toTodayOnShow = true;
    return i;
}

Report_Window_Info Detail_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_AccDetail"), QStringLiteral("Account Code Detail Report"),
        QStringLiteral("Report_AccDetail.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        806, QStringLiteral("Report: AccountCode Detail report Generated OK. "),
        QStringLiteral("frmReport_AccDetail.ReportRun(...)"), 807,
        QStringLiteral("Report: AccountCode Detail report Generated Failed. "),
        QStringLiteral("frmReport_AccDetail.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Account Code Detail Report");
    return i;
}

}  // namespace

TfrmReport_AccOverview::TfrmReport_AccOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Overview_Info(), parent) {
    resize(460, 300);
}

// Range_Condition is called here for what it puts into p; its returned text is not used. Without
// that call the script would have no values for its range parameters.
QList<Report_Statement> TfrmReport_AccOverview::Build_Script() {
    db::Params p;
    Range_Condition(p);  // $1 and $2
    return Code_Overview_Script(
        {QStringLiteral("ACCOVV"), QStringLiteral("AccountCode"), QStringLiteral("AccountName")},
        p);
}

TfrmReport_AccDetail::TfrmReport_AccDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Detail_Info(), parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    // The group box is the parent and so deletes the check list; accountCodes_ only points to it.
    // Account_Code_List() supplies the query and the key rule.
    accountCodes_ =
        new Report_Check_List(context, QStringLiteral("Filter Account Code"),
                              QStringLiteral("cxListBox_AccountCodes"), Account_Code_List(), group);
    layout->addWidget(accountCodes_);
    filters()->addWidget(group, 1);
    resize(480, 480);
}

// With no code ticked, Key_Condition returns an empty text and leaves p alone, so the report
// covers the whole range. Ticked codes add one more array parameter.
QList<Report_Statement> TfrmReport_AccDetail::Build_Script() {
    db::Params p;
    const QString where =
        Range_Condition(p) + accountCodes_->Key_Condition(QStringLiteral("AccountCode"), p);
    return Code_Detail_Script(
        {QStringLiteral("ACCDTL"), QStringLiteral("AccountCode"), QStringLiteral("AccountName")},
        {"CallDateTime", "CallType", "Extension", "NumberOut", "AreaName", "Duration", "CallCost",
         "CallCost_VAT", "AccountCode", "AccountName", "DestinationName"},
        where, p);
}
