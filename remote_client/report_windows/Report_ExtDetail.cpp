/*
 * Looks up the report definition by this class name and leaves the window's construction to
 * TReport_Window.
 */
#include "remote_client/report_windows/Report_ExtDetail.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_ExtDetail::TfrmReport_ExtDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_ExtDetail")),
                     parent) {}
