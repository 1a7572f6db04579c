#pragma once

#include "remote_client/report_windows/Report_Window.h"

// The company's ranked lists: the N longest or most expensive calls, the N
// most dialled numbers, the N most active extensions or PIN numbers.
class TfrmReport_TopReport : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TopReport(AppContext& context, QWidget* parent = nullptr);

    // 1 to 5 by the chosen button; 1 when none is chosen.
    int Report_Type() const { return Choices().type; }
};
