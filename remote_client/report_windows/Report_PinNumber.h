#pragma once

#include "remote_client/report_windows/Report_Window.h"

class Report_Check_List;
class QRadioButton;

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

    Report_Check_List* pinNumbers() const { return pinNumbers_; }

protected:
    void Read_Choices(Report_Choices& choices) const override;

private:
    Report_Check_List* pinNumbers_ = nullptr;
};

// Per PIN number, the numbers dialled most often ("Range:" of them).
class TfrmReport_TopPin : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TopPin(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return pinNumbers_; }

protected:
    void Read_Choices(Report_Choices& choices) const override;

private:
    Report_Check_List* pinNumbers_ = nullptr;
    QRadioButton* rdoFreqDialNum = nullptr;
};
