#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QPushButton;

// Asks for a password and sets the process's password level from the
// security roles on the server.
class TfrmPassword : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPassword(AppContext& context, QWidget* parent = nullptr);

    static constexpr int Max_Length = 15;

public slots:
    void cmdOKClick();
    void cmdCancelClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    // True when `text` is the workstation's master password.
    bool Is_Master_Password(const QString& text);

    AppContext& context_;
    QLineEdit* OvcPassword = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
};
