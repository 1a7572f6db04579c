/*
 * Shows the company record held in the context, in fields that can't be edited. The constructor
 * builds empty fields, and FormShow fills them each time the window is opened, so a window that is
 * closed and opened again picks up changes to the record. Nothing is read from the database or
 * written back here.
 */
#include "remote_client/reference/Company_Details.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/widgets/window_heading.h"
#include "remote_client/startup/AppContext.h"

TfrmCompany::TfrmCompany(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmCompany"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Company Details"), this));
    auto* form = new QFormLayout;
    // Makes the one-line fields alike: named, owned by the dialog and read-only, though their text
    // can still be selected and copied.
    auto line = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        return edit;
    };
    edtCompanyName = line("edtCompanyName");
    cxMemo_Address = new QPlainTextEdit(this);
    cxMemo_Address->setObjectName(QStringLiteral("cxMemo_Address"));
    cxMemo_Address->setReadOnly(true);
    // Room for about five address lines plus a margin: a 16-pixel font height gives 5 * 16 + 12 =
    // 92 pixels. Longer addresses scroll.
    cxMemo_Address->setFixedHeight(cxMemo_Address->fontMetrics().height() * 5 + 12);
    edtFax = line("edtFax");
    edtEmail = line("edtEmail");
    form->addRow(QStringLiteral("Company Name:"), edtCompanyName);
    form->addRow(QStringLiteral("Address:"), cxMemo_Address);
    form->addRow(QStringLiteral("Fax:"), edtFax);
    form->addRow(QStringLiteral("Email:"), edtEmail);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setMinimumWidth(90);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmCompany::cmdCloseClick);
    // Comes last because sizeHint() has to count every row already added to the layout.
    resize(480, sizeHint().height());
}

void TfrmCompany::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimized window, and
    // does not refill the fields.
    if (!event->spontaneous()) FormShow();
}

void TfrmCompany::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Company Details"));
    const SystemDetail_Record& company = context_.Company_Record;
    edtCompanyName->setText(company.CompanyName);
    cxMemo_Address->setPlainText(company.Address);
    edtFax->setText(company.Fax);
    edtEmail->setText(company.email);
}

void TfrmCompany::cmdCloseClick() {
    close();
}
