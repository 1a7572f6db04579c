/*
 * Binds the shared report window to the TfrmReport_TopReport definition, which decides its
 * controls, texts and script.
 */
#include "remote_client/report_windows/Report_TopReport.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_TopReport::TfrmReport_TopReport(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TopReport")),
                     parent) {}
