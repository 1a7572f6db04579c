#pragma once

#include "remote_client/report_windows/Report_Window.h"

// One line per PIN number: calls, duration and cost.
class TfrmReport_PinOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinOverview(AppContext& context, QWidget* parent = nullptr);
};

// Every call made with a PIN number, grouped by PIN number.
class TfrmReport_PinDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return checkList(); }
};

// Per PIN number, the numbers dialled most often ("Range:" of them).
class TfrmReport_TopPin : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TopPin(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return checkList(); }
};
