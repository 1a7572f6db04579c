#pragma once

class AppContext;

// Adds the report windows to the registry the ribbon opens them from.
void Register_Report_Windows(AppContext& context);
