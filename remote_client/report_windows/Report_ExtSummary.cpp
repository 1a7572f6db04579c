/*
 * Ties the window to its report definition by name, with the base class building from that
 * definition.
 */
#include "remote_client/report_windows/Report_ExtSummary.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_ExtSummary::TfrmReport_ExtSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_ExtSummary")),
                     parent) {}
