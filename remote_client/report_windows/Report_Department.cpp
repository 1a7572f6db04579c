/*
 * Constructs the three department report windows, which differ here only in the name given to
 * Report_Definition_Of. The definition found goes straight to TReport_Window, and none of the
 * constructors adds controls or state of its own.
 */
#include "remote_client/report_windows/Report_Department.h"

#include "remote_client/report_definitions/Report_Definitions.h"

TfrmReport_DepSummary::TfrmReport_DepSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepSummary")),
                     parent) {}

TfrmReport_DepDetailed::TfrmReport_DepDetailed(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepDetailed")),
                     parent) {}

TfrmReport_DepOverview::TfrmReport_DepOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepOverview")),
                     parent) {}
