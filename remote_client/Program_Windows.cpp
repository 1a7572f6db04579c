/*
 * Registers each family of windows with the application context, then hands the main window the
 * dashboard factories that passed through the live and dashboard registrations.
 */
#include "remote_client/Program_Windows.h"

#include "remote_client/budgets/Budget_Windows.h"
#include "remote_client/dashboards/Dashboard_Windows.h"
#include "remote_client/live/Register_Live_Windows.h"
#include "remote_client/main/Main.h"
#include "remote_client/main/Main_Windows.h"
#include "remote_client/reference/Reference_Windows.h"
#include "remote_client/report_windows/Report_Windows.h"

void Register_Program_Windows(AppContext& context, TfrmMain& mainWindow) {
    Register_Main_Windows(context);
    Register_Report_Windows(context);
    Register_Reference_Windows(context);
    Register_Budget_Windows(context);
    Dashboard_Factories dashboards;
    Register_Live_Windows(context, dashboards);
    Register_Dashboard_Windows(context, dashboards);
    // Comes last, so that whatever both registrations above put into the set is there.
    mainWindow.setDashboardFactories(dashboards);
}
