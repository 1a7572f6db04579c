#include "remote_client/dashboards/Progress_Ring.h"

#include <QPainter>

Progress_Ring::Progress_Ring(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdvCircularProgress1"));
    setFixedSize(28, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    spin_.setInterval(60);
    connect(&spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

void Progress_Ring::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    p.setPen(QPen(QColor(200, 200, 200), 4));
    p.drawEllipse(r);
    p.setPen(QPen(QColor(21, 101, 192), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

void Progress_Ring::showEvent(QShowEvent*) {
    spin_.start();
}
void Progress_Ring::hideEvent(QHideEvent*) {
    spin_.stop();
}
