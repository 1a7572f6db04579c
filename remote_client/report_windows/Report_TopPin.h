#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Per PIN number, the numbers dialled most often ("Range:" of them).
class TfrmReport_TopPin : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TopPin(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return checkList(); }
};
