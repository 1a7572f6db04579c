/*
 * A thin window: the name string selects the report definition, and the base class works from it.
 */
#include "remote_client/report_windows/Report_DepSummary.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_DepSummary::TfrmReport_DepSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepSummary")),
                     parent) {}
