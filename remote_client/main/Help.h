#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// The support company's contact details as the server holds them.
class TfrmHelp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmHelp(AppContext& context, QWidget* parent = nullptr);

public slots:
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    AppContext& context_;
    QList<QLineEdit*> fields_;
};
