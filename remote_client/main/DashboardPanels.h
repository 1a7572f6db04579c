#pragma once

#include <QWidget>
#include <functional>

class AppContext;

// The live display panel as the main window embeds and drives it; the live
// folder implements it.
class Live_Display_Panel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Reloads the `count` newest calls (the refresh timer's work).
    virtual void Populate_Live_Data_SQL(int count) = 0;
    // The server told of new calls: reads the `count` newest calls, and
    // again after a read already running, which may have begun before them.
    virtual void New_Calls(int count) { Populate_Live_Data_SQL(count); }
    // Column visibility from the live-display switches and the level.
    virtual void Apply_LiveDisplay_Columns() = 0;
    // The real/masked code columns after a password change.
    virtual void Apply_Code_Masking() = 0;
};

// The graph dashboard as the main window embeds it.
class Graph_Dashboard_Panel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows the counts of the live-stats totals on the first page.
    virtual void Update_Graph_Counters() = 0;
};

// How the program makes its two dashboards; set at start by the program
// entry, left empty where a dashboard is not built in.
struct Dashboard_Factories {
    std::function<Live_Display_Panel*(AppContext&, QWidget* parent)> live;
    std::function<Graph_Dashboard_Panel*(AppContext&, QWidget* parent)> graph;
};
