#pragma once

#include "remote_client/report_windows/Report_Window.h"

class Report_Call_Options;
class Report_Call_Types;
class Report_Check_List;
class QLineEdit;

// Every call of the range, grouped by extension, with the extension,
// number, call-type, cost and duration filters.
class TfrmReport_ExtDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return extensions_; }
    QLineEdit* numberSearch() const { return edtNumber; }
    Report_Call_Types* callTypes() const { return callTypes_; }
    Report_Call_Options* callOptions() const { return callOptions_; }

protected:
    void Read_Choices(Report_Choices& choices) const override;

private:
    Report_Check_List* extensions_ = nullptr;
    QLineEdit* edtNumber = nullptr;
    Report_Call_Types* callTypes_ = nullptr;
    Report_Call_Options* callOptions_ = nullptr;
};

// Per extension, the numbers it dialled most often ("Range:" of them).
class TfrmReport_ExtSummary : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_ExtSummary(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* extensions() const { return checkList(); }
};
