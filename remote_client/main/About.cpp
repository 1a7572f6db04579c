#include "remote_client/main/About.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/widgets/screen_fit.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Datamodule.h"

namespace {

// The adjacent literals join into one string. The line breaks in this source add nothing to it: a
// piece that ends inside a sentence needs its trailing space, and only \n\n separates paragraphs.
const char* const Licence_Text =
    "KALVO REMOTE END-USER LICENCE AGREEMENT\n\n"
    "This agreement is between you (the licensee) and Tavik Systems (the maker) for the Kalvo "
    "Remote "
    "call-accounting workstation software, its report templates and its documentation (the "
    "software).\n\n"
    "1. Licence. The maker grants the licensee a non-exclusive, non-transferable right to install "
    "and use the "
    "software on the number of workstations for which licence fees have been paid, for the "
    "licensee's own "
    "internal business purposes.\n\n"
    "2. Restrictions. The licensee may not sell, rent, lend or sub-license the software, nor "
    "reverse engineer, "
    "decompile or disassemble it except as far as the law expressly allows.\n\n"
    "3. Ownership. The software is licensed, not sold. The maker keeps all rights, title and "
    "interest in it.\n\n"
    "4. Data. Call records, reference data and reports produced with the software belong to the "
    "licensee. "
    "The licensee is responsible for lawful processing of personal data in those records.\n\n"
    "5. Warranty. The maker warrants that the software will perform substantially as documented "
    "for ninety "
    "days from delivery. Otherwise the software is provided as is, without further warranty of any "
    "kind.\n\n"
    "6. Liability. The maker's liability is limited to the licence fees paid. The maker is not "
    "liable for "
    "indirect or consequential loss, including loss of profit, data or business.\n\n"
    "7. Termination. This licence ends automatically if the licensee breaks its terms; the "
    "licensee must then "
    "remove all copies of the software.\n\n"
    "8. Law. This agreement is governed by the law of the country in which the licence was "
    "purchased.";

}  // namespace

TfrmAbout::TfrmAbout(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmAbout"));
    // Clears just the help button bit and keeps the other flags. Changing window flags hides a
    // visible widget, so this belongs before the first show.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image_MakerLogo"));
    logo->setText(
        QStringLiteral("<span style='font-size:22pt; color:#1f4e79; font-weight:600'>Tavik</span>"
                       "<span style='font-size:22pt; color:#7f7f7f'> Systems</span>"));
    top->addWidget(logo);
    top->addStretch(1);
    auto* facts = new QGridLayout;
    facts->addWidget(new QLabel(QStringLiteral("Version:"), this), 0, 0);
    auto* version = new QLabel(Version_Text(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    facts->addWidget(version, 0, 1);
    auto* copyright = new QLabel(this);
    copyright->setObjectName(QStringLiteral("lblCopyright"));
    // Spans both columns, so the long sentence does not widen the label column that holds
    // "Version:".
    facts->addWidget(copyright, 1, 0, 1, 2);
    auto* web = new QLabel(QStringLiteral("www.taviksystems.example"), this);
    web->setObjectName(QStringLiteral("lblWebAddress"));
    auto* mail = new QLabel(QStringLiteral("support@taviksystems.example"), this);
    mail->setObjectName(QStringLiteral("lblSupportEmail"));
    auto* supportPicture = new QLabel(QStringLiteral("\u260E"), this);
    supportPicture->setObjectName(QStringLiteral("Image_Support"));
    facts->addWidget(web, 2, 0, 1, 2);
    auto* contact = new QHBoxLayout;  // the picture right before the address
    contact->addWidget(supportPicture);
    contact->addWidget(mail, 1);
    facts->addLayout(contact, 3, 0, 1, 2);
    facts->setColumnStretch(1, 1);  // values beside their labels, room after them
    top->addLayout(facts);
    layout->addLayout(top);
    // These pointers are for showing and hiding only; the dialog, as Qt parent, deletes the
    // widgets.
    makerDetails_ = {logo, web, mail, supportPicture};
    // An explicitly hidden child stays hidden when its parent is shown, so these appear only once
    // FormShow turns them on.
    for (QWidget* w : makerDetails_) w->setVisible(false);

    auto* group = new QGroupBox(QStringLiteral("License Agreement"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* licence = new QPlainTextEdit(QString::fromUtf8(Licence_Text), group);
    licence->setObjectName(QStringLiteral("memLicence"));
    licence->setReadOnly(true);
    licence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    groupLayout->addWidget(licence);
    // The stretch of 1 gives extra height to the licence box when the dialog grows.
    layout->addWidget(group, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &TfrmAbout::cmdCloseClick);
    row->addWidget(close);
    layout->addLayout(row);
    resize(sizeWithinScreen(this, QSize(560, 460)));
}

// Puts the release number in braces after the fixed text: a Minimum_Release of 7 would end it in
// "{7}".
QString TfrmAbout::Version_Text() {
    return QStringLiteral("Y2020.06-1 {") + QString::number(TDataModule1::Minimum_Release) +
           QLatin1Char('}');
}

// Also runs when the window system shows the window again, such as after minimizing, so FormShow
// must stay repeatable.
void TfrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmAbout::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  About"));
    // The lookup result is used unchecked, so this name must match the one set in the constructor.
    // The year is read at each show: in 2031 the range reads 2015-2031.
    findChild<QLabel*>(QStringLiteral("lblCopyright"))
        ->setText(QStringLiteral("Copyright \u00A9 2015-%1 Tavik Systems. All rights reserved.")
                      .arg(context_.now().date().year()));
    for (QWidget* w : makerDetails_) w->setVisible(true);
}

// Closing a visible QDialog goes through reject(), the same path as Escape.
void TfrmAbout::cmdCloseClick() {
    close();
}
