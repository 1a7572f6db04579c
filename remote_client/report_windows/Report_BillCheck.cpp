/*
 * Lets the user pick a bill by number and shows at once what that number stands for. The
 * constructor hides the date range, settles the first bill and then hands over to
 * spinBillChange(), which queries the database again whenever the number changes. When the report
 * runs, Read_Choices() passes the number on as text. Database errors are logged and leave the
 * window usable.
 */
#include "remote_client/report_windows/Report_BillCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>
#include <limits>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Logbook.h"

TfrmReport_BillCheck::TfrmReport_BillCheck(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_BillCheck")),
                     parent) {
    // A bill covers its own days: no range to choose.
    dateRange()->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Bill:"), this));
    spinBill = new QSpinBox(this);
    spinBill->setObjectName(QStringLiteral("spinBill"));
    // Numbers start at 1, so zero or a negative number can't be entered.
    spinBill->setRange(1, std::numeric_limits<int>::max());
    row->addWidget(spinBill);
    row->addStretch(1);
    filters()->addLayout(row);
    lblBill = new QLabel(this);
    lblBill->setObjectName(QStringLiteral("lblBill"));
    filters()->addWidget(lblBill);

    qint64 bill = context.Reports.Bill_ID;
    // Zero or less means that no bill was asked for, so the newest is looked up. If that query
    // fails, bill keeps its value and the clamp below turns it into 1.
    if (bill <= 0) {
        try {
            // max() over an empty table is NULL; coalesce makes it 1, so there is a number to read
            // even without bills.
            bill = context.session()
                       .exec(QStringLiteral("SELECT coalesce(max(Bill_ID), 1) FROM Bills"))
                       .toInt64(0, 0);
        } catch (const db::Error& e) {
            context.logbook().Log_Exception(objectName(), e.message(),
                                            QStringLiteral("Bill Check: newest bill"));
        }
    }
    // Clamped while still 64 bits wide, so that the cast to int can't overflow: 0 becomes 1, and
    // 3000000000 becomes 2147483647.
    spinBill->setValue(int(std::clamp<qint64>(bill, 1, spinBill->maximum())));
    // Connected after setValue(), so the first value doesn't start a query of its own. The direct
    // call below is needed in any case, since a box already at 1 emits nothing when set to 1.
    connect(spinBill, &QSpinBox::valueChanged, this, [this] { spinBillChange(); });
    spinBillChange();
}

void TfrmReport_BillCheck::Read_Choices(Report_Choices& choices) const {
    TReport_Window::Read_Choices(choices);
    choices.bill = QString::number(spinBill->value());
}

// "telkom_2026_12.csv, trunk 2, 175 lines, matched 02/01/2027 10:56", or
// that there is no such bill.
void TfrmReport_BillCheck::spinBillChange() {
    // Runs for each change of the number, digits typed one by one included.
    try {
        const db::Result r = context().session().exec(
            QStringLiteral("SELECT File_Name || ', trunk ' || TrunkNumber || ', ' || Line_Count "
                           "|| ' lines, ' || coalesce('matched ' || to_char(Matched_At, "
                           "'DD/MM/YYYY HH24:MI'), 'not matched yet') FROM Bills "
                           "WHERE Bill_ID = $1"),
            {qint64(spinBill->value())});
        lblBill->setText(r.empty() ? QStringLiteral("There is no bill %1.").arg(spinBill->value())
                                   : r.text(0, 0));
    } catch (const db::Error& e) {
        // Otherwise the details of the previous bill would stay beside the new number.
        lblBill->clear();
        context().logbook().Log_Exception(objectName(), e.message(),
                                          QStringLiteral("Bill Check: bill details"));
    }
}
