#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Per department, one line per extension.
class TfrmReport_DepOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_DepOverview(AppContext& context, QWidget* parent = nullptr);
};
