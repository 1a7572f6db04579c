#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The company details as loaded at start (SystemDetails), read only: a
// change on the server shows after the next start.
class TfrmCompany : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCompany(AppContext& context, QWidget* parent = nullptr);

public slots:
    void FormShow();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& context_;
    QLineEdit* edtCompanyName = nullptr;
    QPlainTextEdit* cxMemo_Address = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtEmail = nullptr;
    QPushButton* cmdClose = nullptr;
};
