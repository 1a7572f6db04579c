/*
 * Supplies TReport_Window with the definition stored under this class name; the constructor body
 * has nothing to add.
 */
#include "remote_client/report_windows/Report_ExtOverview.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_ExtOverview::TfrmReport_ExtOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_ExtOverview")),
                     parent) {}
