/*
 * Opens the account code overview as a TReport_Window that takes everything from the definition
 * found by its name.
 */
#include "remote_client/report_windows/Report_AccOverview.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_AccOverview::TfrmReport_AccOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_AccOverview")),
                     parent) {}
