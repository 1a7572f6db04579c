#include "remote_client/report_windows/Report_Trunk.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Check_List.h"

namespace {

// The "  Additional Detail  " group with the trunk check list.
Report_Check_List* Add_Trunk_Group(AppContext& context, QVBoxLayout* filters, QWidget* parent) {
    auto* group = new QGroupBox(QStringLiteral("  Additional Detail  "), parent);
    auto* layout = new QVBoxLayout(group);
    Report_Check_List* list = Trunk_Line_List(context, group);
    layout->addWidget(list);
    filters->addWidget(group, 1);
    return list;
}

}  // namespace

Report_Check_List* Trunk_Line_List(AppContext& context, QWidget* parent) {
    return new Report_Check_List(
        context, *Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")).controls.list,
        parent);
}

TfrmReport_TrunkUsage::TfrmReport_TrunkUsage(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkUsage")),
                     parent) {
    resize(460, 300);
}

TfrmReport_TrunkDetail::TfrmReport_TrunkDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_TrunkDetail")),
                     parent) {
    trunkLines_ = Add_Trunk_Group(context, filters(), this);
    resize(480, 480);
}

TfrmReport_BusyHour::TfrmReport_BusyHour(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_BusyHour")), parent) {
    trunkLines_ = Add_Trunk_Group(context, filters(), this);
    resize(480, 480);
}

void TfrmReport_TrunkDetail::Read_Choices(Report_Choices& c) const {
    c.keys = trunkLines_->Checked_Keys();
}

void TfrmReport_BusyHour::Read_Choices(Report_Choices& c) const {
    c.keys = trunkLines_->Checked_Keys();
}
