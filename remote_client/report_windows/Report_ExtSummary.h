#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Per extension, the numbers it dialled most often ("Range:" of them).
class TfrmReport_ExtSummary : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtSummary(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return checkList(); }
};
