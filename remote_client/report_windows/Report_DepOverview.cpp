/*
 * Passes the definition found under this class name to the base window, which does the rest.
 */
#include "remote_client/report_windows/Report_DepOverview.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_DepOverview::TfrmReport_DepOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepOverview")),
                     parent) {}
