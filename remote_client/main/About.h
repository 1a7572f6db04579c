/*
 * Declares a dialog whose details are filled in by FormShow and whose version text can be had
 * without an instance, since Version_Text is static.
 */
#pragma once

#include <QDialog>

class AppContext;

// Version, maker and licence.
class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(AppContext& context, QWidget* parent = nullptr);

    static QString Version_Text();

public slots:
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    AppContext& context_;
    QList<QWidget*> makerDetails_;
};
