#pragma once

#include <QString>

// What the main window offers every other window. Feature windows reach the
// main window only through this interface (AppContext::services), so each
// can be built and tested on its own.
class MainServices {
public:
    virtual ~MainServices() = default;

    // Sets one status-bar panel's text and repaints the bar at once.
    virtual void Set_StatusBar_Panel(int panel, const QString& text) = 0;

    // mode 1: show a new progress window (captionMode 1 sets the report
    // caption) with `text`, without waiting; mode 0: close it.
    virtual void Show_Progress_Delay(int mode, int captionMode, const QString& text) = 0;

    // True once the user pressed Cancel in the progress window shown now.
    virtual bool Progress_Cancelled() const = 0;

    // 1: locked application-menu picture; 0: unlocked; other values: nothing.
    virtual void Set_Lock_Indicator(int state) = 0;

    // Embeds the live display panel (live 1) or the graph dashboard (graph 1).
    virtual void Show_Dashboard_Panel(int live, int graph) = 0;

    // The live panel switches the main window's 5-second refresh on and off.
    virtual void Set_Refresh_Timer(bool enabled) = 0;

    // Drops this run's report work tables.
    virtual void Report_CleanUp() = 0;
};
