/*
 * Describes five reports over PIN numbers and account codes: an overview and a call detail for
 * both, and for PIN numbers also a ranking of dialled numbers. Pin_Reports and Account_Reports
 * build the definitions, and the script inside each runs later with the user's choices. Each
 * script starts an empty parameter list, lets Range_Condition put the date range in it, adds a
 * condition on the chosen codes where the report has a list, and leaves the statements to a shared
 * builder. The PIN and account versions differ mainly in the column names they pass on.
 */
#include "remote_client/report_definitions/Report_Definitions.h"

// The reports over the confidential codes: PIN numbers and account codes.

namespace {

// The second string is the column that holds the code, the third the column that holds its name;
// the other scripts write the same three values inline and in the same order.
const Code_Report_Names Pin_Overview_Names{QStringLiteral("PINOVV"), QStringLiteral("PinCode"),
                                           QStringLiteral("PinName")};

// The list of PIN numbers for Pin_Detail and Pin_Top, which differ only in the caption they pass.
// The caption is read as Latin-1, so text outside that set would come out wrong.
Report_List Pin_Numbers(const char* caption) {
    return {QString::fromLatin1(caption), QStringLiteral("cxListBox_PinNumber"),
            QStringLiteral("pins"), QStringLiteral("PIN number"), Pin_Number_List()};
}

// One line per PIN number: calls, duration and cost.
Report_Definition Pin_Overview() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_PinOverview");
    d.runnerName = QStringLiteral("pin-overview");
    d.info = Report_Info(
        QStringLiteral("frmReport_PinOverview"), QStringLiteral("Pin Code Overview Report"),
        QStringLiteral("Report_PinOverview.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        804, QStringLiteral("Report: Pin Code Overview Generated OK. "),
        QStringLiteral("frmReport_PinOverview.ReportRun(...)"), 805,
        QStringLiteral("Report: Pin Code Overview Generated Failed. "),
        QStringLiteral("frmReport_PinOverview.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Pin Code Overview Report");
    d.info.settingsFile = QStringLiteral("Report_PinOverview.ini");
    d.info.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    d.info.toTodayOnShow = true;
    // The text Range_Condition returns is dropped on purpose: the call is made for the two values
    // it puts in p. Without it Code_Overview_Script would get an empty parameter list.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        Range_Condition(c.range, p);  // $1 and $2
        return Code_Overview_Script(Pin_Overview_Names, p);
    };
    return d;
}

// Every call made with a PIN number, grouped by PIN number.
Report_Definition Pin_Detail() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_PinDetail");
    d.runnerName = QStringLiteral("pin-detail");
    d.info = Report_Info(QStringLiteral("frmReport_PinDetail"),
                         QStringLiteral("Pin Number Detail Report"),
                         QStringLiteral("Report_PinDetail.fr3"),
                         QStringLiteral("DateTimeRange CompanyName Page_Split Level"), 808,
                         QStringLiteral("Report: Pin Number Detail report Generated OK. "),
                         QStringLiteral("frmReport_PinDetail.ReportRun(...)"), 809,
                         QStringLiteral("Report: Pin Number Detail report Generated Failed. "),
                         QStringLiteral("frmReport_PinDetail.ReportRun(...)"));
    // A reference, so the settings below land in d.info itself; with a copy they would be lost
    // when d is returned.
    Report_Window_Info& i = d.info;
    i.title = QStringLiteral("Kalvo Remote:  Pin Number Detail Report");
    i.settingsFile = QStringLiteral("Report_PinDetail.ini");
    // The flags are bits joined with |. Page break is kept here along with the two dates, while
    // Pin_Top shows the same box but keeps the range instead.
    i.keeps = Report_Window_Info::Keep_PageBreak | Report_Window_Info::Keep_From |
              Report_Window_Info::Keep_To;
    // Height, left, position and top: the width stays the design's.
    i.keepsPlacement = Kept_Placement::Height | Kept_Placement::Left | Kept_Placement::Top |
                       Kept_Placement::WindowState;
    // Goes together with the word Page_Split in the parameter words above; the definitions here
    // have both or neither.
    i.pageBreakBox = true;
    d.controls.list = Pin_Numbers("Filter Pin Numbers");
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Box;
    d.controls.width = 480;
    d.controls.height = 480;
    // The condition text and its values are made together: both calls get the same p, and where
    // and p are then passed on as a pair. A condition added to one without the other would leave a
    // placeholder with no value, or a value with no placeholder.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("PinCode"), c.keys, p);
        // PinCode and PinName stand in the braces as the key and its name, and again in the field
        // list as columns to fetch. Renaming one means changing both places, and the Key_Condition
        // above as well.
        return Code_Detail_Script(
            {QStringLiteral("PINDTL"), QStringLiteral("PinCode"), QStringLiteral("PinName")},
            {"CallDateTime", "CallType", "Extension", "NumberOut", "DestinationName", "AreaName",
             "Duration", "CallCost", "CallCost_VAT", "PinCode", "PinName"},
            where, p);
    };
    return d;
}

// Per PIN number, the numbers dialled most often ("Range:" of them).
Report_Definition Pin_Top() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_TopPin");
    d.runnerName = QStringLiteral("pin-top");
    d.info =
        Report_Info(QStringLiteral("frmReport_TopPin"), QStringLiteral("Pin Top-x Detail Report"),
                    QStringLiteral("Report_PinTopFD.fr3"),
                    QStringLiteral("DateTimeRange CompanyName Page_Split Level Options"), 827,
                    QStringLiteral("Report: Top Pin Frequently Dialled Generated OK. "),
                    QStringLiteral("frmReport_TopReport.ReportRun(...)"), 828,
                    QStringLiteral("Report: Top Pin Frequently Dialled Failed. "),
                    QStringLiteral("frmReport_TopExtension.ReportRun(...)"));
    Report_Window_Info& i = d.info;
    i.title = QStringLiteral("Kalvo Remote:  Pin Top-x Detail Report");
    i.settingsFile = QStringLiteral("Report_PinTop.ini");
    i.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To |
              Report_Window_Info::Keep_Range;
    i.pageBreakBox = true;
    // The box belongs to c.top, which the script passes on as the length of each PIN number's
    // list; Keep_Range above covers the same choice.
    i.rangeBox = true;
    d.controls.list = Pin_Numbers("Filter Pin Number");
    d.controls.listFrame = Report_Controls::List_Frame::Plain;
    d.controls.frequentNumbersButton = true;
    d.controls.height = 520;
    // c.top goes to Top_Rank_Script just as it stands in the choices, with no check in this
    // lambda. Two work tables are named here, where Company's rankings get by with one.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("PinCode"), c.keys, p);
        return Top_Rank_Script({QStringLiteral("temp_TOPPINFD1"), QStringLiteral("temp_TOPPINFD2"),
                                QStringLiteral("PinCode"), QStringLiteral("PinName")},
                               c.top, where, p);
    };
    return d;
}

// One line per account code: calls, duration and cost.
Report_Definition Account_Overview() {
    // Built like Pin_Overview, down to the same kept dates and the same parameter words, with
    // AccountCode and AccountName as the columns.
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_AccOverview");
    d.runnerName = QStringLiteral("account-overview");
    d.info = Report_Info(
        QStringLiteral("frmReport_AccOverview"), QStringLiteral("Account Code Overview Report"),
        QStringLiteral("Report_AccOverview.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        802, QStringLiteral("Report: Account Code Overview Generated OK. "),
        QStringLiteral("frmReport_AccOverview.ReportRun(...)"), 803,
        QStringLiteral("Report: Account Code Overview Generated Failed. "),
        QStringLiteral("frmReport_AccOverview.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Account Code Overview Report");
    d.info.settingsFile = QStringLiteral("Report_AccOverview.ini");
    d.info.keeps = Report_Window_Info::Keep_From | Report_Window_Info::Keep_To;
    d.info.toTodayOnShow = true;
    // As in Pin_Overview, Range_Condition is called for the values it adds to p, and its text is
    // not used.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        Range_Condition(c.range, p);  // $1 and $2
        return Code_Overview_Script({QStringLiteral("ACCOVV"), QStringLiteral("AccountCode"),
                                     QStringLiteral("AccountName")},
                                    p);
    };
    return d;
}

// Every call with an account code, grouped by code, with a code filter.
Report_Definition Account_Detail() {
    Report_Definition d;
    d.windowClass = QStringLiteral("TfrmReport_AccDetail");
    d.runnerName = QStringLiteral("account-detail");
    // No Page_Split among the parameter words, and so no page break box below, unlike Pin_Detail.
    // No settings file or kept choices are set either.
    d.info = Report_Info(
        QStringLiteral("frmReport_AccDetail"), QStringLiteral("Account Code Detail Report"),
        QStringLiteral("Report_AccDetail.fr3"), QStringLiteral("DateTimeRange CompanyName Level"),
        806, QStringLiteral("Report: AccountCode Detail report Generated OK. "),
        QStringLiteral("frmReport_AccDetail.ReportRun(...)"), 807,
        QStringLiteral("Report: AccountCode Detail report Generated Failed. "),
        QStringLiteral("frmReport_AccDetail.ReportRun(...)"));
    d.info.title = QStringLiteral("Kalvo Remote:  Account Code Detail Report");
    d.controls.list = Report_List{
        QStringLiteral("Filter Account Code"), QStringLiteral("cxListBox_AccountCodes"),
        QStringLiteral("account-codes"), QStringLiteral("account code"), Account_Code_List()};
    d.controls.listFrame = Report_Controls::List_Frame::Detail_Box;
    d.controls.width = 480;
    d.controls.height = 480;
    // The key condition names AccountCode, the same column as the key in the braces, so the filter
    // and the grouping work on one column.
    d.script = [](const Report_Choices& c) {
        db::Params p;
        const QString where =
            Range_Condition(c.range, p) + Key_Condition(QStringLiteral("AccountCode"), c.keys, p);
        // DestinationName comes last here, while the PIN detail has it after NumberOut; the two
        // lists are otherwise alike apart from the code columns.
        return Code_Detail_Script(
            {QStringLiteral("ACCDTL"), QStringLiteral("AccountCode"),
             QStringLiteral("AccountName")},
            {"CallDateTime", "CallType", "Extension", "NumberOut", "AreaName", "Duration",
             "CallCost", "CallCost_VAT", "AccountCode", "AccountName", "DestinationName"},
            where, p);
    };
    return d;
}

}  // namespace

// Builds the definitions anew on each call; nothing is shared between two results.
QList<Report_Definition> Pin_Reports() {
    return {Pin_Overview(), Pin_Detail(), Pin_Top()};
}

QList<Report_Definition> Account_Reports() {
    return {Account_Overview(), Account_Detail()};
}
