/*
 * Gives the base window the definition found under this class name and keeps no state of its own.
 */
#include "remote_client/report_windows/Report_PinDetail.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_PinDetail::TfrmReport_PinDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinDetail")),
                     parent) {}
