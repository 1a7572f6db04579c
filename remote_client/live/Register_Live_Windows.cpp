/*
 * Registers two creation functions without building a window here; each lambda captures nothing
 * and uses the context and parent it is given when called.
 */
#include "remote_client/live/Register_Live_Windows.h"

#include "remote_client/live/LiveDisplay.h"
#include "remote_client/live/View_LiveRecords.h"
#include "remote_client/main/DashboardPanels.h"
#include "remote_client/startup/AppContext.h"

void Register_Live_Windows(AppContext& context, Dashboard_Factories& factories) {
    context.Windows.add(QStringLiteral("TfrmView_LiveRecords"),
                        [](AppContext& c, QWidget* parent) -> QDialog* {
                            return new TfrmView_LiveRecords(c, parent);
                        });
    // Plain assignment, so a live factory set earlier would be replaced.
    factories.live = [](AppContext& c, QWidget* parent) -> Live_Display_Panel* {
        return new TfrmLiveDisplay(c, parent);
    };
}
