#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call made with a PIN number, grouped by PIN number.
class TfrmReport_PinDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return checkList(); }
};
