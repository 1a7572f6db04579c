#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per department: calls by direction, duration and cost.
class TfrmReport_DepSummary : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepSummary(AppContext& context, QWidget* parent = nullptr);
};
