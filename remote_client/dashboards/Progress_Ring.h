#pragma once

#include <QTimer>
#include <QWidget>

// The progress ring beside the block being counted.
class Progress_Ring : public QWidget {
    Q_OBJECT
public:
    explicit Progress_Ring(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer spin_;
    int angle_ = 0;
};
