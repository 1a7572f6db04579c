#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call with an account code, grouped by code, with a code filter.
class TfrmReport_AccDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_AccDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* accountCodes() const { return checkList(); }
};
