/*
 * Ties three report windows to their definitions by name, leaving controls and runs to
 * TReport_Window, and makes the trunk check list on its own for use outside the detail window.
 */
#include "remote_client/report_windows/Report_Trunk.h"

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

TfrmReport_TrunkUsage::TfrmReport_TrunkUsage(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkUsage")),
                     parent) {}

TfrmReport_TrunkDetail::TfrmReport_TrunkDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")),
                     parent) {}

TfrmReport_BusyHour::TfrmReport_BusyHour(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_BusyHour")), parent) {
}

Report_Check_List* Trunk_Line_List(AppContext& context, QWidget* parent) {
    // The definition must carry a list, as controls.list is dereferenced unchecked; the new list
    // is handed to parent.
    return new Report_Check_List(
        context, *Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")).controls.list,
        parent);
}
