#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call of the range, grouped by department, with a department filter.
class TfrmReport_DepDetailed : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepDetailed(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* departments() const { return checkList(); }
};
