/*
 * Registers the maker of the graph panel: each call builds a new TfrmLiveGraphs from the caller's
 * context and parent.
 */
#include "remote_client/dashboards/Dashboard_Windows.h"

#include "remote_client/dashboards/LiveGraphs.h"
#include "remote_client/main/DashboardPanels.h"

void Register_Dashboard_Windows(AppContext&, Dashboard_Factories& factories) {
    factories.graph = [](AppContext& c, QWidget* parent) -> Graph_Dashboard_Panel* {
        return new TfrmLiveGraphs(c, parent);
    };
}
