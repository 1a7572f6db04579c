/*
 * Opens the report window with the definition looked up by this class name and adds no controls
 * itself.
 */
#include "remote_client/report_windows/Report_DepDetailed.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_DepDetailed::TfrmReport_DepDetailed(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepDetailed")),
                     parent) {}
