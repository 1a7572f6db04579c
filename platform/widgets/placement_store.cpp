#include "platform/widgets/placement_store.h"

#include <QDir>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

PlacementStore::PlacementStore(const QString& fileName)
    : settings_(
          std::make_unique<QSettings>(QDir(folder()).filePath(fileName), QSettings::IniFormat)) {}

PlacementStore::~PlacementStore() = default;

QString PlacementStore::folder() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (path.isEmpty()) path = QDir::homePath() + QStringLiteral("/.config/Kalvo");
    QDir().mkpath(path);
    return path;
}

QString PlacementStore::filePath() const {
    return settings_->fileName();
}

void PlacementStore::restore(QWidget* window, int properties) {
    settings_->beginGroup(QStringLiteral("Placement"));
    QRect rect = window->geometry();
    if (properties & Left)
        rect.moveLeft(settings_->value(QStringLiteral("Left"), rect.left()).toInt());
    if (properties & Top) rect.moveTop(settings_->value(QStringLiteral("Top"), rect.top()).toInt());
    if (properties & Width)
        rect.setWidth(settings_->value(QStringLiteral("Width"), rect.width()).toInt());
    if (properties & Height)
        rect.setHeight(settings_->value(QStringLiteral("Height"), rect.height()).toInt());
    const int state = settings_->value(QStringLiteral("WindowState"), 0).toInt();
    settings_->endGroup();

    // Screens change between runs: keep the window on the screen it was on
    // (or the primary one) and no larger than that screen.
    const QScreen* target = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect)) target = screen;
    if (target) {
        const QRect area = target->availableGeometry();
        rect.setWidth(qMin(rect.width(), area.width()));
        rect.setHeight(qMin(rect.height(), area.height()));
        if (!area.contains(rect)) {
            rect.moveLeft(qBound(area.left(), rect.left(), area.right() - rect.width() + 1));
            rect.moveTop(qBound(area.top(), rect.top(), area.bottom() - rect.height() + 1));
        }
    }
    if (rect.width() > 0 && rect.height() > 0) window->setGeometry(rect);
    if ((properties & WindowState) && state == 1)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void PlacementStore::save(const QWidget* window, int properties) {
    settings_->beginGroup(QStringLiteral("Placement"));
    const bool maximised = window->isMaximized();
    // A maximised window keeps the placement it returns to.
    const QRect rect = maximised ? window->normalGeometry() : window->geometry();
    if (properties & Left) settings_->setValue(QStringLiteral("Left"), rect.left());
    if (properties & Top) settings_->setValue(QStringLiteral("Top"), rect.top());
    if (properties & Width) settings_->setValue(QStringLiteral("Width"), rect.width());
    if (properties & Height) settings_->setValue(QStringLiteral("Height"), rect.height());
    if (properties & WindowState)
        settings_->setValue(QStringLiteral("WindowState"), maximised ? 1 : 0);
    settings_->endGroup();
    settings_->sync();
}

QVariant PlacementStore::value(const QString& key, const QVariant& fallback) const {
    return settings_->value(key, fallback);
}

void PlacementStore::setValue(const QString& key, const QVariant& value) {
    settings_->setValue(key, value);
}

void PlacementStore::sync() {
    settings_->sync();
}
