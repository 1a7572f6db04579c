#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call of the range, grouped by extension, with the extension,
// number, call-type, cost and duration filters.
class TfrmReport_ExtDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return checkList(); }
};
