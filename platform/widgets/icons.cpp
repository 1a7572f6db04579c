#include "platform/widgets/icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>
#include <algorithm>
#include <memory>

// Resources of a static library must be registered by hand: nothing else
// refers to their initialiser, so the linker would drop it.
static void initIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace {

// Draws one SVG document at any size, keeping its aspect ratio, and lets the
// style grey it out for the disabled mode. Written here rather than relying
// on the SVG icon-engine plugin, so the pictures do not depend on a plugin
// being deployed beside the program.
class SvgIconEngine : public QIconEngine {
public:
    // The document is read once, when the icon is made; every size and
    // mode is drawn from that one parsed copy (icons are drawn on the
    // window thread only).
    SvgIconEngine(QString key, std::shared_ptr<QSvgRenderer> renderer)
        : key_(std::move(key)), renderer_(std::move(renderer)), natural_(renderer_->defaultSize()) {
        renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
    }

    QIconEngine* clone() const override { return new SvgIconEngine(key_, renderer_); }
    QString key() const override { return QStringLiteral("KalvoSvgIconEngine"); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (natural_.isEmpty()) return size;
        return natural_.scaled(size, Qt::KeepAspectRatio);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QSize logical = actualSize(rect.size(), mode, state);
        QPixmap pm = render((QSizeF(logical) * dpr).toSize(), mode);
        if (pm.isNull()) return;
        pm.setDevicePixelRatio(dpr);
        const QPointF at(rect.x() + (rect.width() - logical.width()) / 2.0,
                         rect.y() + (rect.height() - logical.height()) / 2.0);
        painter->drawPixmap(at, pm);
    }

    // The size asked for here is in device pixels when the caller wants a
    // high-density picture (QIcon passes it so through the default
    // scaledPixmap), so it is drawn at exactly that size.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return render(actualSize(size, mode, state), mode);
    }

private:
    QPixmap render(const QSize& device, QIcon::Mode mode) const {
        if (device.isEmpty()) return {};
        const QString cacheKey = QStringLiteral("kalvo-icon:%1:%2x%3:%4")
                                     .arg(key_)
                                     .arg(device.width())
                                     .arg(device.height())
                                     .arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(cacheKey, &pm)) return pm;

        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            renderer_->render(&p, QRectF(QPointF(0, 0), QSizeF(device)));
        }
        pm = QPixmap::fromImage(image);
        if (mode == QIcon::Disabled || mode == QIcon::Selected) {
            QStyleOption opt;
            opt.palette = QApplication::palette();
            const QPixmap styled = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            if (!styled.isNull()) pm = styled;
        }
        QPixmapCache::insert(cacheKey, pm);
        return pm;
    }

    QString key_;
    std::shared_ptr<QSvgRenderer> renderer_;
    QSize natural_;
};

}  // namespace

QStringList kalvoIconNames() {
    return {
        QStringLiteral("report_most"),
        QStringLiteral("report_top"),
        QStringLiteral("report_call_directory"),
        QStringLiteral("report_dep_summary"),
        QStringLiteral("report_dep_detail"),
        QStringLiteral("report_dep_overview"),
        QStringLiteral("report_ext_overview"),
        QStringLiteral("report_ext_detail"),
        QStringLiteral("report_ext_top"),
        QStringLiteral("report_pin_overview"),
        QStringLiteral("report_pin_detail"),
        QStringLiteral("report_pin_top"),
        QStringLiteral("report_trunk_usage"),
        QStringLiteral("report_trunk_detail"),
        QStringLiteral("report_busy_hour"),
        QStringLiteral("report_acc_overview"),
        QStringLiteral("report_acc_detail"),
        QStringLiteral("edit_company"),
        QStringLiteral("edit_extension"),
        QStringLiteral("edit_department"),
        QStringLiteral("edit_division"),
        QStringLiteral("edit_trunk_groups"),
        QStringLiteral("edit_trunk_lines"),
        QStringLiteral("edit_account_code"),
        QStringLiteral("edit_pin_number"),
        QStringLiteral("edit_call_directory"),
        QStringLiteral("budget_extension"),
        QStringLiteral("budget_pin"),
        QStringLiteral("view_live_records"),
        QStringLiteral("help_about"),
        QStringLiteral("help_support"),
        QStringLiteral("quick_show"),
        QStringLiteral("quick_hide"),
        QStringLiteral("quick_graph"),
        QStringLiteral("lock_closed"),
        QStringLiteral("lock_open"),
        QStringLiteral("menu_password"),
        QStringLiteral("menu_audit_trail"),
        QStringLiteral("menu_exception_trail"),
        QStringLiteral("menu_exit"),
        QStringLiteral("call_out"),
        QStringLiteral("call_in"),
        QStringLiteral("call_unanswered"),
        QStringLiteral("logo"),
    };
}

QIcon kalvoIcon(const QString& name) {
    static const bool registered = (initIconResources(), true);
    Q_UNUSED(registered);
    // Grids ask for their call pictures once per painted cell, so each
    // document is read and checked once. Unknown names are remembered too.
    static QHash<QString, QIcon> known;
    if (const auto it = known.constFind(name); it != known.constEnd()) return *it;

    QIcon icon;
    // Names are plain words; anything else cannot be one of ours and must
    // not reach into other resource folders.
    const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || c.isDigit() || c == u'_';
    });
    QFile file(QStringLiteral(":/kalvo/icons/%1.svg").arg(name));
    if (plain && file.open(QIODevice::ReadOnly)) {
        auto renderer = std::make_shared<QSvgRenderer>(file.readAll());
        if (renderer->isValid()) icon = QIcon(new SvgIconEngine(name, std::move(renderer)));
    }
    if (known.size() < 256) known.insert(name, icon);
    return icon;
}

QPixmap kalvoLogoPixmap(int width, qreal devicePixelRatio) {
    const QIcon logo = kalvoIcon(QStringLiteral("logo"));
    if (logo.isNull() || width <= 0) return {};
    return logo.pixmap(QSize(width, width), devicePixelRatio);
}
