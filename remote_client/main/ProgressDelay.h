#pragma once

#include <QDialog>

class QLabel;

// The small "please wait" window shown while a report's data is built.
class TfrmProgressDelay : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProgressDelay(QWidget* parent = nullptr);
    void setText(const QString& text);
    // True once Cancel was pressed; the running statement is then stopped.
    bool cancelled() const { return cancelled_; }

private:
    QLabel* label_ = nullptr;
    bool cancelled_ = false;
};
