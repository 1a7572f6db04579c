#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "platform/db/money.h"

class AppContext;
class QLineEdit;
class QPushButton;

// The new budget amount, shared by the extension and PIN assignment windows:
// one currency box ("R 0.00", at most 15 characters) and OK / Cancel.
// Accepted only with an amount the Budgets columns hold; `check` may refuse
// more (it returns the warning to show, empty to accept). The opener reads
// amount() after an accepted close.
class TfrmAssignAmount : public QDialog {
    Q_OBJECT
public:
    using Check = std::function<QString(db::Money)>;
    explicit TfrmAssignAmount(AppContext& context, Check check = {}, QWidget* parent = nullptr);

    db::Money amount() const { return amount_; }

public slots:
    void FormShow();
    void edtAmountChange();
    void cmdOKClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& context_;
    Check check_;
    db::Money amount_;
    QLineEdit* edtAmount = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
