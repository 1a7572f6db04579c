#pragma once

#include "remote_client/report_windows/Report_Window.h"

class QLabel;

// A carrier's bill held against the calls: "Bill:" chooses the bill (the
// one AppContext::Reports.Bill_ID names when it opens, else the newest) in
// place of the date range; the line below names its file, trunk and lines.
class TfrmReport_BillCheck : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_BillCheck(AppContext& context, QWidget* parent = nullptr);

    QSpinBox* billBox() const { return spinBill; }
    QLabel* billText() const { return lblBill; }

protected:
    void Read_Choices(Report_Choices& choices) const override;

private:
    void spinBillChange();

    QSpinBox* spinBill = nullptr;
    QLabel* lblBill = nullptr;
};
