#pragma once

class AppContext;

// Adds the windows of the main folder that the ribbon opens to the window
// registry: "TfrmAbout" and "TfrmHelp". Called once at program start.
void Register_Main_Windows(AppContext& context);
