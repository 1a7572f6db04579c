#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per extension: calls by direction, total duration and cost.
class TfrmReport_ExtOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtOverview(AppContext& context, QWidget* parent = nullptr);
};
