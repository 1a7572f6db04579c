#pragma once

#include "remote_client/report_windows/Report_Window.h"

// For every day, the calls per hour of the day and call type, with the
// trunk filter.
class TfrmReport_BusyHour : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_BusyHour(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* trunkLines() const { return checkList(); }
};
