/*
 * Looks up the TfrmReport_TopPin definition and hands it to TReport_Window, which does the rest.
 */
#include "remote_client/report_windows/Report_TopPin.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_TopPin::TfrmReport_TopPin(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TopPin")), parent) {}
