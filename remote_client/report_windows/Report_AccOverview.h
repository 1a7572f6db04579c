#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per account code: calls, duration and cost.
class TfrmReport_AccOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_AccOverview(AppContext& context, QWidget* parent = nullptr);
};
