#include "remote_client/report_windows/ReportWindows.h"

#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/startup/AppContext.h"

void Register_Report_Windows(AppContext& context) {
    context.Windows.add(QStringLiteral("TfrmReport_ExtOverview"),
                        [](AppContext& c, QWidget* p) { return new TfrmReport_ExtOverview(c, p); });
}
