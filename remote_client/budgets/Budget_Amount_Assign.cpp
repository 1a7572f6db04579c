/*
 * Asks for one amount in a dialog and hands it back only after it has passed each test. Typing
 * reveals OK, which parses the text, tests the range and then runs the caller's check. A refusal
 * keeps the dialog open, and a cancel leaves amount_ at its default, so amount() means something
 * only after an accepted close.
 */
#include "remote_client/budgets/Budget_Amount_Assign.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/widgets/dialog_service.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/budgets/Budget_Rules.h"
#include "remote_client/startup/AppContext.h"

namespace {
constexpr int Amount_Length = 15;
}

TfrmAssignAmount::TfrmAssignAmount(AppContext& context, Check check, QWidget* parent)
    : QDialog(parent), context_(context), check_(std::move(check)) {
    setObjectName(QStringLiteral("frmAssignAmount"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Budget Amount"), this));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("NEW BUDGET AMOUNT: "), this));
    edtAmount = new QLineEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setMaxLength(Amount_Length);
    edtAmount->setAlignment(Qt::AlignRight);
    // Digits, hundredths at most, a sign and the symbol: what the box reads.
    const QString symbol = QRegularExpression::escape(context_.values.Currency_Symbol);
    // The symbol is escaped because one such as "$" has a meaning of its own in a pattern. An
    // empty symbol is replaced by "(?!)", which matches nothing, and the group is optional, so
    // plain numbers still pass. With "R", "-R 12.50" fits while "12.345" and "1,000" do not. Empty
    // text and a lone "." also fit, which is why OK parses again.
    edtAmount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*-?\\s*(%1)?\\s*\\d*(\\.\\d{0,2})?\\s*")
                               .arg(symbol.isEmpty() ? QStringLiteral("(?!)") : symbol)),
        edtAmount));
    edtAmount->setText(budgets::Amount_Field_Text({}, context_.values.Currency_Symbol));
    row->addWidget(edtAmount, 1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    // QDialog presses its default button on Enter only while that button is visible, so Enter
    // accepts nothing until the user has typed.
    cmdOK->setVisible(false);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // textEdited reports the user's changes but not setText, so filling the box from code does not
    // reveal OK.
    connect(edtAmount, &QLineEdit::textEdited, this, &TfrmAssignAmount::edtAmountChange);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmAssignAmount::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &TfrmAssignAmount::cmdCancelClick);
    resize(380, 140);
}

void TfrmAssignAmount::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, as on restoring a minimised window, and must
    // not select the half-typed text again.
    if (!event->spontaneous()) FormShow();
}

void TfrmAssignAmount::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Budget Amount"));
    edtAmount->setFocus();
    edtAmount->selectAll();
}

void TfrmAssignAmount::edtAmountChange() {
    cmdOK->setVisible(true);
}

// The order of the tests matters: the amount is read only once parsing has succeeded, and check_
// sees only amounts within the budget range.
void TfrmAssignAmount::cmdOKClick() {
    const QString& symbol = context_.values.Currency_Symbol;
    const auto amount = budgets::Parse_Amount_Field(edtAmount->text(), symbol);
    QString refusal;
    if (!amount) {
        refusal = QStringLiteral("Please enter the new budget amount as a number, for example ") +
                  budgets::Amount_Field_Text(db::Money::fromCents(125000), symbol) +
                  QStringLiteral(".");
    } else if (!budgets::Amount_Fits(*amount)) {
        refusal = QStringLiteral("The amount ") + edtAmount->text().trimmed() +
                  QStringLiteral(" is too large for a budget.\r\rBudget amounts lie between ") +
                  budgets::Money_Text(-budgets::Largest_Amount, symbol) + QStringLiteral(" and ") +
                  budgets::Money_Text(budgets::Largest_Amount, symbol) + QStringLiteral(".");
    } else if (check_) {
        refusal = check_(*amount);
    }
    if (!refusal.isEmpty()) {
        // Without a dialog service the refusal is silent, but the amount is still not accepted.
        if (context_.dialogs) context_.dialogs->warning(refusal, this);
        edtAmount->setFocus();
        return;
    }
    // Stored before accept(), because the opener reads it as soon as the modal call returns.
    amount_ = *amount;
    edtAmount->setText(budgets::Amount_Field_Text(amount_, symbol));
    accept();
}

void TfrmAssignAmount::cmdCancelClick() {
    reject();
}
