#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call of the range, grouped by extension, with the extension,
// number, call-type, cost and duration filters.
class TfrmReport_ExtDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return checkList(); }
};

// Per extension, the numbers it dialled most often ("Range:" of them).
class TfrmReport_ExtSummary : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtSummary(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return checkList(); }
};
