#include "remote_client/report_windows/Report_PinNumber.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

TfrmReport_PinOverview::TfrmReport_PinOverview(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinOverview")),
                     parent) {
    resize(460, 300);
}

TfrmReport_PinDetail::TfrmReport_PinDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_PinDetail")),
                     parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), this);
    auto* layout = new QVBoxLayout(group);
    pinNumbers_ = new Report_Check_List(context, *definition()->controls.list, group);
    layout->addWidget(pinNumbers_);
    filters()->addWidget(group, 1);
    resize(480, 480);
}

TfrmReport_TopPin::TfrmReport_TopPin(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TopPin")), parent) {
    rdoFreqDialNum =
        new QRadioButton(QStringLiteral(" Frequently Called Phone Numbers Report "), this);
    rdoFreqDialNum->setObjectName(QStringLiteral("rdoFreqDialNum"));
    rdoFreqDialNum->setChecked(true);
    filters()->addWidget(rdoFreqDialNum);
    pinNumbers_ = new Report_Check_List(context, *definition()->controls.list, this);
    filters()->addWidget(pinNumbers_, 1);
    resize(460, 520);
}

void TfrmReport_PinDetail::Read_Choices(Report_Choices& c) const {
    c.keys = pinNumbers_->Checked_Keys();
}

void TfrmReport_TopPin::Read_Choices(Report_Choices& c) const {
    c.keys = pinNumbers_->Checked_Keys();
}
