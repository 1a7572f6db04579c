/*
 * Builds two account code windows on TReport_Window, a plain one and one with a check list whose
 * ticked keys limit the report.
 */
#include "remote_client/report_windows/Report_AccountCode.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

TfrmReport_AccOverview::TfrmReport_AccOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_AccOverview")),
                     parent) {
    resize(460, 300);
}

TfrmReport_AccDetail::TfrmReport_AccDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_AccDetail")),
                     parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    // The definition must describe a list, because it is dereferenced here without a test.
    accountCodes_ = new Report_Check_List(context, *definition()->controls.list, group);
    layout->addWidget(accountCodes_);
    filters()->addWidget(group, 1);
    resize(480, 480);
}

// With the filter box unticked the keys are empty, which means no limit by code.
void TfrmReport_AccDetail::Read_Choices(Report_Choices& c) const {
    c.keys = accountCodes_->Checked_Keys();
}
