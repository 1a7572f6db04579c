/*
 * Keeps a window's placement and choices as text in an INI file and fits a stored frame to the
 * screens present. The constructor loads the file into values_, which restore() and value() read.
 * setValue() changes values_ at once and notes the change in pending_, which sync() writes out in
 * one go. save() turns the window's geometry into such values and ends in sync(), so choices set
 * earlier are written with it.
 */
#include "platform/widgets/placement_store.h"

#include "platform/widgets/dialog_service.h"
#include "platform/widgets/screen_fit.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>
#include <QtDebug>
#include <algorithm>

#include "platform/settings/ini_file.h"

namespace {

const QString Placement = QStringLiteral("Placement/");

// Until a window is first shown its frame is unknown; this is what window
// managers commonly draw above the client area.
constexpr int UsualTitleHeight = 30;

// "Section/Key" -> its section and key; keys without a section are "General".
std::pair<QString, QString> split(const QString& key) {
    // The last slash divides, so "A/B/C" is key "C" in section "A/B".
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {QStringLiteral("General"), key};
    return {key.left(slash), key.mid(slash + 1)};
}

// The INI functions ignore case in names, so the map key is lowered to find "placement/LEFT" as
// "Placement/Left".
QString lookupKey(const QString& section, const QString& key) {
    return (section + QLatin1Char('/') + key).toLower();
}

}  // namespace

PlacementStore::PlacementStore(const QString& fileName) : path_(QDir(folder()).filePath(fileName)) {
    QString reason;
    // exists() follows links and is false for a dangling one, so links are asked about separately.
    // A file that is simply absent, as on a first run, is no error.
    bool present = QFileInfo::exists(path_) || QFileInfo(path_).isSymLink();
    const auto entries = ini::readAll(path_, &reason);
    if (!entries) {
        if (present) {
            error_ = QStringLiteral("Unable to read %1: %2")
                         .arg(QDir::toNativeSeparators(path_), reason);
            qWarning().noquote() << error_;
        }
        return;
    }
    for (const ini::Entry& e : *entries) {
        const QString k = lookupKey(e.section, e.key);
        // The first of several equal keys wins; later ones are ignored.
        if (!values_.contains(k)) values_.insert(k, e.value);
    }
}

// Nothing is written here: values set since the last successful sync() are lost with the store.
PlacementStore::~PlacementStore() = default;

QString PlacementStore::folder() {
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (path.isEmpty()) path = QDir::homePath() + QStringLiteral("/.config/Kalvo");
    QDir().mkpath(path);
    return path;
}

QString PlacementStore::filePath() const {
    return path_;
}

std::optional<int> PlacementStore::storedNumber(const QString& text, int low, int high) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || value != value) return std::nullopt;  // not a number, or NaN
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // With a high of 1048576, "1e12" gives 1048576; "12.7" is cut to 12.
    return int(std::clamp(value, double(low), double(high)));
}

std::optional<int> PlacementStore::number(const QString& key, int low, int high) const {
    const auto [section, name] = split(key);
    const auto found = values_.constFind(lookupKey(section, name));
    if (found == values_.constEnd()) return std::nullopt;
    return storedNumber(*found, low, high);
}

QRect PlacementStore::placeFrame(QRect frame, const QList<QRect>& screens, int titleHeight) {
    if (screens.isEmpty() || frame.isEmpty()) return frame;
    // At least one pixel and at most the frame, so the title strip tested below is never empty.
    titleHeight = std::clamp(titleHeight, 1, frame.height());
    const QRect title(frame.left(), frame.top(), frame.width(), titleHeight);
    const int needed = std::min(MinTitleShown, frame.width());
    for (const QRect& area : screens) {
        const QRect shown = area.intersected(title);
        // The strip must show in its full height on one screen. A frame 800 wide at x = 1900 shows
        // only 20 pixels on a screen 1920 wide, short of the 100 needed, so that screen does not
        // accept it.
        if (shown.height() >= titleHeight && shown.width() >= needed) {
            // Where it was, but no larger than the screen its title is on; a
            // window as large as that screen (one kept from a larger screen)
            // is moved onto it whole.
            if (frame.width() >= area.width()) {
                frame.setWidth(area.width());
                frame.moveLeft(area.left());
            }
            if (frame.height() >= area.height()) {
                frame.setHeight(area.height());
                frame.moveTop(area.top());
            }
            return frame;
        }
    }

    QRect target = screens.first();
    qint64 best = 0;
    for (const QRect& area : screens) {
        const QRect common = area.intersected(frame);
        // Screens that don't overlap count 0 and never beat the starting value, which leaves the
        // primary as target; on a tie the earlier screen stays.
        const qint64 size = qint64(common.width()) * common.height();
        if (size > best) {
            best = size;
            target = area;
        }
    }
    // Shrinking comes before moving: a frame larger than the target would give std::clamp an upper
    // bound below its lower one, which is undefined.
    frame.setWidth(std::min(frame.width(), target.width()));
    frame.setHeight(std::min(frame.height(), target.height()));
    // right() is the last column inside, hence the + 1: on a screen from 0 to 1919, a frame 800
    // wide goes no further right than 1919 - 800 + 1 = 1120.
    frame.moveLeft(std::clamp(frame.left(), target.left(), target.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), target.top(), target.bottom() - frame.height() + 1));
    return frame;
}

void PlacementStore::restore(QWidget* window, int properties) {
    constexpr int Max = MaxCoordinate;
    // A property not asked for looks the same as one missing from the file, so the code below
    // handles both alike.
    const auto stored = [&](Property property, const char* key, int low, int high) {
        return (properties & property) ? number(Placement + QLatin1String(key), low, high)
                                       : std::nullopt;
    };
    const std::optional<int> left = stored(Left, "Left", -Max, Max);
    const std::optional<int> top = stored(Top, "Top", -Max, Max);
    const std::optional<int> width = stored(Width, "Width", 1, Max);
    const std::optional<int> height = stored(Height, "Height", 1, Max);
    const std::optional<int> state = stored(WindowState, "WindowState", 0, 1);

    QList<QRect> screens;
    // The primary goes first because placeFrame() falls back to the first entry.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) screens.append(screen->availableGeometry());

    // What the frame adds around the client area, once it is known.
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    const int titleHeight =
        outer.top() < client.top() ? client.top() - outer.top() : UsualTitleHeight;
    // With no frame known yet, outer equals client and extra becomes 0 x 30, so room for a title
    // bar is still reserved.
    const QSize extra(outer.width() - client.width(),
                      std::max(outer.height() - client.height(), titleHeight));

    QSize size = window->size();
    if (width) size.setWidth(*width);
    if (height) size.setHeight(*height);

    if (left && top) {
        const QRect frame =
            placeFrame(QRect(QPoint(*left, *top), size + extra), screens, titleHeight);
        // placeFrame() works on the whole frame while resize() takes the client area, so extra is
        // taken off again.
        window->resize(frame.size() - extra);
        window->move(frame.topLeft());  // the frame's corner, title bar included
    } else {
        // No position: the window manager places the window; it only has to
        // fit on the screen, frame included.
        if (!screens.isEmpty()) size = size.boundedTo(screens.first().size() - extra);
        if (size != window->size()) window->resize(size);
    }
    // Comes after the resizing, since it centres the size just restored, and overrides a stored
    // corner. AllGeometry leaves Position out, so callers must ask for it.
    if ((properties & Position) && positionRule() == QLatin1String(ScreenCenter))
        window->setGeometry(centredOnScreen(window, window->size()));
    // Last, so that the geometry set above is what the window returns to. A stored 0 or a missing
    // value leaves the state alone.
    if (state == 1) window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

QString PlacementStore::positionRule() const {
    const QString rule = value(Placement + QStringLiteral("Position")).toString().trimmed();
    // Any spelling in the file is accepted, but the constant's own spelling is returned, so
    // callers can compare exactly.
    if (rule.compare(QLatin1String(ScreenCenter), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(ScreenCenter);
    return QString::fromLatin1(Designed);
}

bool PlacementStore::save(const QWidget* window, int properties) {
    const bool maximised = window->isMaximized();
    // A maximised window keeps the placement it returns to. The position is
    // the frame's, as move() takes it; the size the client area's.
    const QPoint frameOffset = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QRect client = maximised ? window->normalGeometry() : window->geometry();
    // normalGeometry() is the client area, so the frame's offset is taken off: a corner at (200,
    // 180) with an offset of (0, 30) is stored as (200, 150).
    const QPoint position = maximised ? client.topLeft() - frameOffset : window->pos();
    if (properties & Left) setValue(Placement + QStringLiteral("Left"), position.x());
    if (properties & Top) setValue(Placement + QStringLiteral("Top"), position.y());
    if (properties & Width) setValue(Placement + QStringLiteral("Width"), client.width());
    if (properties & Height) setValue(Placement + QStringLiteral("Height"), client.height());
    if (properties & WindowState)
        setValue(Placement + QStringLiteral("WindowState"), maximised ? 1 : 0);
    if (properties & Position) setValue(Placement + QStringLiteral("Position"), positionRule());
    return sync();
}

QVariant PlacementStore::value(const QString& key, const QVariant& fallback) const {
    const auto [section, name] = split(key);
    const auto found = values_.constFind(lookupKey(section, name));
    // A key present with an empty value counts as found, so the fallback is not used.
    return found == values_.constEnd() ? fallback : QVariant(*found);
}

void PlacementStore::setValue(const QString& key, const QVariant& value) {
    const QString text = value.typeId() == QMetaType::Bool
                             ? QString::fromLatin1(value.toBool() ? "true" : "false")
                             : value.toString();
    const auto [section, name] = split(key);
    // Both maps are updated: value() sees the new text before it is written, and pending_ keeps
    // the caller's spelling for the file.
    values_.insert(lookupKey(section, name), text);
    pending_.insert(key, text);
}

bool PlacementStore::sync() {
    // With nothing pending the file is not touched, and an earlier error text stays.
    if (pending_.isEmpty()) return true;
    QList<ini::Entry> entries;
    for (auto it = pending_.cbegin(); it != pending_.cend(); ++it) {
        const auto [section, name] = split(it.key());
        entries.append({section, name, it.value()});
    }
    try {
        ini::writeValues(path_, entries);
    } catch (const ini::IniFileError& e) {
        error_ = e.message();
        // The message holds paragraph breaks meant for a dialog; only the logged copy is put on
        // one line.
        qWarning().noquote() << QString(error_).replace(QStringLiteral("\r\r"),
                                                        QStringLiteral(": "));
        return false;
    }
    // Reached only after a successful write; after a failure the values stay pending and the next
    // sync() tries them again.
    pending_.clear();
    error_.clear();
    return true;
}

bool PlacementStore::save(const QWidget* window, DialogService* dialogs, int properties) {
    if (save(window, properties)) return true;
    if (dialogs) dialogs->error(errorString());
    return false;
}

bool PlacementStore::sync(DialogService* dialogs) {
    if (sync()) return true;
    if (dialogs) dialogs->error(errorString());
    return false;
}
