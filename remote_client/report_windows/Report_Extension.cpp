/*
 * Builds the two extension report windows. The summary window only passes its definition to
 * TReport_Window, while the detail window also puts three tabs of filters into the base's filter
 * area and later copies their state into a Report_Choices.
 */
#include "remote_client/report_windows/Report_Extension.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/startup/AppContext.h"

TfrmReport_ExtDetail::TfrmReport_ExtDetail(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_ExtDetail")),
                     parent) {
    // Each widget gets a parent, the tabs under the window and the pages under the tabs, so Qt
    // deletes them with the window.
    auto* tabs = new QTabWidget(this);
    auto* detail = new QWidget(tabs);
    auto* detailLayout = new QVBoxLayout(detail);
    // The definition must carry a list description, because it is dereferenced here.
    extensions_ = new Report_Check_List(context, *definition()->controls.list, detail);
    detailLayout->addWidget(extensions_, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Number Search:"), detail));
    edtNumber = new QLineEdit(detail);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    search->addWidget(edtNumber, 1);
    search->addWidget(new QLabel(QStringLiteral("* = Wildcard"), detail));
    detailLayout->addLayout(search);
    tabs->addTab(detail, QStringLiteral("  Additional Detail  "));

    callTypes_ = new Report_Call_Types(tabs);
    tabs->addTab(callTypes_, QStringLiteral(" Filters "));
    callOptions_ = new Report_Call_Options(tabs);
    tabs->addTab(callOptions_, QStringLiteral("  Call Options "));
    filters()->addWidget(tabs);
    resize(520, 560);
}

// Copies the controls as they stand: the number keeps its blanks and any "*", so interpreting it
// is left to whoever reads the choices.
void TfrmReport_ExtDetail::Read_Choices(Report_Choices& c) const {
    c.keys = extensions_->Checked_Keys();
    c.number = edtNumber->text();
    c.callTypes = callTypes_->Checked_Types();
    callOptions_->Read(c);
}

TfrmReport_ExtSummary::TfrmReport_ExtSummary(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_ExtSummary")),
                     parent) {}
