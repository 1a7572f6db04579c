#pragma once

class AppContext;
class TfrmMain;

// Every window family of the program in the window registry, and the
// dashboards the main window embeds: what a start does before it connects.
void Register_Program_Windows(AppContext& context, TfrmMain& mainWindow);
