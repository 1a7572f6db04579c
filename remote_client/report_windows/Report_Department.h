#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per department: calls by direction, duration and cost.
class TfrmReport_DepSummary : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepSummary(AppContext& context, QWidget* parent = nullptr);
};

// Every call of the range, grouped by department, with a department filter.
class TfrmReport_DepDetailed : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepDetailed(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* departments() const { return checkList(); }
};

// Per department, one line per extension.
class TfrmReport_DepOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepOverview(AppContext& context, QWidget* parent = nullptr);
};
