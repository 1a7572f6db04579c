/*
 * Opens the account code detail report as a TReport_Window driven entirely by the definition
 * looked up under its name.
 */
#include "remote_client/report_windows/Report_AccDetail.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_AccDetail::TfrmReport_AccDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_AccDetail")),
                     parent) {}
