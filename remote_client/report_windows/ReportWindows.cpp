/*
 * Gives context.Windows one entry per report window, made of the window's class name as text and a
 * factory that builds it. The registration itself constructs no window; that happens when a
 * factory is called with a context and a parent widget.
 */
#include "remote_client/report_windows/ReportWindows.h"

#include "remote_client/report_windows/Report_AccountCode.h"
#include "remote_client/report_windows/Report_Company.h"
#include "remote_client/report_windows/Report_Department.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_Extension.h"
#include "remote_client/report_windows/Report_PinNumber.h"
#include "remote_client/report_windows/Report_Trunk.h"
#include "remote_client/startup/AppContext.h"

namespace {
// Window needs a constructor taking an AppContext& and a QWidget*. The factory captures nothing,
// so it uses the context passed when the window is built, not the one given here. Type and name
// are separate arguments that the compiler cannot compare, so a call must keep the two in step.
template <class Window>
void Add(AppContext& context, const char* windowClass) {
    context.Windows.add(QString::fromLatin1(windowClass),
                        [](AppContext& c, QWidget* p) { return new Window(c, p); });
}
}  // namespace

void Register_Report_Windows(AppContext& context) {
    Add<TfrmReport_ExtOverview>(context, "TfrmReport_ExtOverview");
    Add<TfrmReport_ExtDetail>(context, "TfrmReport_ExtDetail");
    Add<TfrmReport_ExtSummary>(context, "TfrmReport_ExtSummary");
    Add<TfrmReport_DepSummary>(context, "TfrmReport_DepSummary");
    Add<TfrmReport_DepDetailed>(context, "TfrmReport_DepDetailed");
    Add<TfrmReport_DepOverview>(context, "TfrmReport_DepOverview");
    Add<TfrmReport_PinOverview>(context, "TfrmReport_PinOverview");
    Add<TfrmReport_PinDetail>(context, "TfrmReport_PinDetail");
    Add<TfrmReport_TopPin>(context, "TfrmReport_TopPin");
    Add<TfrmReport_AccOverview>(context, "TfrmReport_AccOverview");
    Add<TfrmReport_AccDetail>(context, "TfrmReport_AccDetail");
    Add<TfrmReport_TrunkUsage>(context, "TfrmReport_TrunkUsage");
    Add<TfrmReport_TrunkDetail>(context, "TfrmReport_TrunkDetail");
    Add<TfrmReport_BusyHour>(context, "TfrmReport_BusyHour");
    Add<TfrmReport_TopReport>(context, "TfrmReport_TopReport");
    Add<TfrmReport_CallDirectory>(context, "TfrmReport_CallDirectory");
    // The company "Most" button stays hidden: it has no report behind it.
}
