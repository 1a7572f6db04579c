#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per trunk line: calls, cost, duration and how busy it was.
class TfrmReport_TrunkUsage : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TrunkUsage(AppContext& context, QWidget* parent = nullptr);
};
