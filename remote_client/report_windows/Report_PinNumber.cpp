/*
 * Constructs the three PIN number report windows. Each passes the definition found under its own
 * class name to TReport_Window and adds nothing further, so the name string is all that separates
 * them here.
 */
#include "remote_client/report_windows/Report_PinNumber.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_PinOverview::TfrmReport_PinOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinOverview")),
                     parent) {}

TfrmReport_PinDetail::TfrmReport_PinDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinDetail")),
                     parent) {}

TfrmReport_TopPin::TfrmReport_TopPin(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TopPin")), parent) {}
