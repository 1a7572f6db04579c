/*
 * A modeless wait window with a message, a busy bar and a Cancel button. Pressing Cancel stops
 * nothing by itself: it sets a flag, and the code doing the work has to ask cancelled() and end
 * its own run. The flag is never cleared, so each new run needs a new window.
 */
#include "remote_client/main/ProgressDelay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "remote_client/startup/Startup.h"

TfrmProgressDelay::TfrmProgressDelay(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmProgressDelay"));
    setModal(false);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The program's title until a report sets its own caption.
    setWindowTitle(QString::fromLatin1(startup::Application_Title));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("Please be patient......."), this);
    label_->setObjectName(QStringLiteral("lblMessage"));
    label_->setAlignment(Qt::AlignCenter);
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("Busy_Animation"));
    busy->setRange(0, 0);  // a running busy bar
    busy->setTextVisible(false);
    layout->addWidget(label_);
    layout->addWidget(busy);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Disabling the button tells the user that the press was taken and allows no second one while
    // the work winds down.
    connect(cancel, &QPushButton::clicked, this, [this, cancel] {
        cancelled_ = true;
        cancel->setEnabled(false);
        label_->setText(QStringLiteral("Cancelling..."));
    });
    row->addWidget(cancel);
    layout->addLayout(row);
    resize(340, 130);
}

// Replaces whatever the label shows, including the "Cancelling..." text; the cancelled flag is not
// touched.
void TfrmProgressDelay::setText(const QString& text) {
    label_->setText(text);
}
