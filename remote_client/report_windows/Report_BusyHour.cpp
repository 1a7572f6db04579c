/*
 * Opens the busy hour report as a TReport_Window, with its definition looked up by name.
 */
#include "remote_client/report_windows/Report_BusyHour.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_BusyHour::TfrmReport_BusyHour(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_BusyHour")), parent) {
}
