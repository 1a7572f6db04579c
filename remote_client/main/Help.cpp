/*
 * Shows seven read-only contact fields from context_.Support_Record. The constructor makes one
 * edit for each row of a table, and FormShow fills them by position whenever the window is shown,
 * so a changed record appears at the next show.
 */
#include "remote_client/main/Help.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote_client/startup/AppContext.h"

namespace {
struct Field {
    const char* label;
    const char* name;
    int length;
};
// The order must match the values array in FormShow, since the two are joined by index. A row
// added here without a value there would make the loop read past the end of that array.
const Field Fields[] = {
    {"Support Dealer:", "edtSupportName", 50},
    {"Contact:", "edtContact", 50},
    {"Mobile:", "edtMobile", 30},
    {"Tel:", "edtTelephone", 30},
    {"Fax:", "edtFax", 30},
    {"Email:", "edteMail", 50},
    {"Web Site:", "edtWebSite", 50},
};
}  // namespace

TfrmHelp::TfrmHelp(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    for (const Field& f : Fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(f.name));
        edit->setReadOnly(true);
        // Also limits text set by the program: a support name of 60 characters shows its first 50.
        edit->setMaxLength(f.length);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setMinimumWidth(320);
        form->addRow(QString::fromLatin1(f.label), edit);
        fields_.append(edit);
    }
    layout->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &TfrmHelp::cmdCloseClick);
    row->addWidget(close);
    layout->addLayout(row);
}

void TfrmHelp::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on spontaneous shows as well, which costs little because it copies from memory and
    // makes no query.
    FormShow();
}

void TfrmHelp::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Help Details"));
    const HelpInfo_Record& r = context_.Support_Record;
    const QString values[] = {r.SupportName, r.Contact, r.Mobile, r.Telephone,
                              r.Fax,         r.eMail,   r.WebSite};
    for (int i = 0; i < fields_.size(); ++i) fields_[i]->setText(values[i]);
}

void TfrmHelp::cmdCloseClick() {
    close();
}
