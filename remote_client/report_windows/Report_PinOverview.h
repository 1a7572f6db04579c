#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per PIN number: calls, duration and cost.
class TfrmReport_PinOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinOverview(AppContext& context, QWidget* parent = nullptr);
};
