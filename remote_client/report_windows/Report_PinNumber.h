#pragma once

#include "remote_client/report_windows/Report_Window.h"

class Report_Check_List;
class QRadioButton;

// One line per PIN number: calls, duration and cost.
class TfrmReport_PinOverview : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinOverview(AppContext& context, QWidget* parent = nullptr);

protected:
    QList<Report_Statement> Build_Script() override;
};

// Every call made with a PIN number, grouped by PIN number.
class TfrmReport_PinDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_PinDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* pinNumbers() const { return pinNumbers_; }

protected:
    QList<Report_Statement> Build_Script() override;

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
    QList<Report_Statement> Build_Script() override;

private:
    Report_Check_List* pinNumbers_ = nullptr;
    QRadioButton* rdoFreqDialNum = nullptr;
};

// The overview and detailed scripts of the reports over a confidential code
// column (PinCode, AccountCode), shared with the account-code reports. Only
// calls with a non-empty code count.
struct Code_Report_Names {
    QString workTable;   // "PINOVV"
    QString codeColumn;  // "PinCode"
    QString nameColumn;  // "PinName"
};
// The overview reads the range ($1, $2 of `params`) from the day summaries
// and the partial days' calls.
QList<Report_Statement> Code_Overview_Script(const Code_Report_Names& names,
                                             const db::Params& params);
// `fields` in dataset order; the rows come ordered by code, then time.
QList<Report_Statement> Code_Detail_Script(const Code_Report_Names& names,
                                           const QStringList& fields, const QString& where,
                                           const db::Params& params);
