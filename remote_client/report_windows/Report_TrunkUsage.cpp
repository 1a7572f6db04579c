/*
 * Supplies the TfrmReport_TrunkUsage definition to TReport_Window, which builds the controls and
 * runs the script.
 */
#include "remote_client/report_windows/Report_TrunkUsage.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_TrunkUsage::TfrmReport_TrunkUsage(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkUsage")),
                     parent) {}
