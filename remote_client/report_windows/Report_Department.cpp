#include "remote_client/report_windows/Report_Department.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

TfrmReport_DepSummary::TfrmReport_DepSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepSummary")),
                     parent) {
    resize(460, 300);
}

TfrmReport_DepDetailed::TfrmReport_DepDetailed(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepDetailed")),
                     parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    departments_ = new Report_Check_List(context, *definition()->controls.list, group);
    layout->addWidget(departments_);
    filters()->addWidget(group, 1);
    resize(520, 480);
}

TfrmReport_DepOverview::TfrmReport_DepOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_DepOverview")),
                     parent) {
    resize(460, 320);
}

void TfrmReport_DepDetailed::Read_Choices(Report_Choices& c) const {
    c.keys = departments_->Checked_Keys();
}
