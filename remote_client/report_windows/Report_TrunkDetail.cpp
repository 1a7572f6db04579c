/*
 * Sets up the trunk detail window from its definition and builds the same definition's check list
 * for other parents.
 */
#include "remote_client/report_windows/Report_TrunkDetail.h"

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

TfrmReport_TrunkDetail::TfrmReport_TrunkDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")),
                     parent) {}

Report_Check_List* Trunk_Line_List(AppContext& context, QWidget* parent) {
    // Taking the list from the definition keeps both lists alike.
    return new Report_Check_List(
        context, *Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")).controls.list,
        parent);
}
