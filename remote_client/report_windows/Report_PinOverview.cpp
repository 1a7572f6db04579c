/*
 * Selects its report definition by class name and lets TReport_Window build the window from it.
 */
#include "remote_client/report_windows/Report_PinOverview.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_PinOverview::TfrmReport_PinOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinOverview")),
                     parent) {}
