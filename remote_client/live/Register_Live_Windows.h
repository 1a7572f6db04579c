#pragma once

class AppContext;
struct Dashboard_Factories;

// Makes the live call windows known to the program: the live records window
// in the window registry ("TfrmView_LiveRecords") and the live display panel
// as the dashboard factory's live panel. Called once at program start.
void Register_Live_Windows(AppContext& context, Dashboard_Factories& factories);
