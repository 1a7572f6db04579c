#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QVariant>
#include <optional>

class QWidget;
class DialogService;

// One INI file per window ("Screen_Main.ini", "Report_ExtDetail.ini", ...)
// keeping its placement and a few choices between runs. The files live in the
// user's configuration folder for the program.
//
// The file is read once, when the store is made, and only if it is a regular
// file of at most ini::MaxFileSize bytes; otherwise the window keeps its
// design placement. Writing replaces the file whole or not at all (through
// ini::writeValues): a failed save leaves the old file and says why.
class PlacementStore {
public:
    // Position is the window's placement rule, kept as text: "Designed" (at
    // the stored Left and Top) or "ScreenCenter" (centred on the screen at
    // the stored size). A save writes back the rule the file holds, and
    // "Designed" when it holds none (or one it does not know).
    enum Property { Height = 1, Left = 2, Top = 4, Width = 8, WindowState = 16, Position = 32 };
    static constexpr int AllGeometry = Height | Left | Top | Width | WindowState;
    static constexpr const char* Designed = "Designed";
    static constexpr const char* ScreenCenter = "ScreenCenter";

    // Stored coordinates and sizes are cut to this range before any use:
    // far beyond any desktop, far below where arithmetic on them overflows.
    static constexpr int MaxCoordinate = 1 << 20;

    explicit PlacementStore(const QString& fileName);
    ~PlacementStore();

    // The folder every placement file is kept in.
    static QString folder();
    QString filePath() const;

    // Restores the stored properties onto the window; missing values keep the
    // window's design size, and without a stored position the window manager
    // places the window. A stored position is kept only where the window's
    // title bar stays on a screen; otherwise the window is moved onto it.
    void restore(QWidget* window, int properties = AllGeometry);
    // Stores the properties and writes the file; false with errorString().
    bool save(const QWidget* window, int properties = AllGeometry);
    // save(), and on failure an error box naming the file and the reason
    // (none when `dialogs` is null). Windows call it as they close, so the
    // box has no parent.
    bool save(const QWidget* window, DialogService* dialogs, int properties = AllGeometry);

    // Kept choices, by "Section/Key" (a key without a section is in
    // "General"). Values come back as text; QVariant converts them.
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);
    // Writes the values set since the last write; false with errorString().
    bool sync();
    // sync(), and on failure the error box as save() shows it.
    bool sync(DialogService* dialogs);
    // Why the last read or write failed; empty when it did not.
    QString errorString() const { return error_; }

    // Where a window frame asked for at `frame` goes, given the available
    // areas of the screens (the first one the primary) and the height of
    // the frame's title bar: unchanged while its title bar shows on a screen
    // at least MinTitleShown pixels wide (or the frame's width, if smaller),
    // though no larger than that screen; else shrunk to the screen it
    // overlaps most (the primary when none) and moved wholly onto it.
    static constexpr int MinTitleShown = 100;
    static QRect placeFrame(QRect frame, const QList<QRect>& screens, int titleHeight);

    // A stored number cut to [low, high]; none when the text is not a number.
    static std::optional<int> storedNumber(const QString& text, int low, int high);

private:
    std::optional<int> number(const QString& key, int low, int high) const;
    // The stored placement rule, "Designed" unless the file names a known one.
    QString positionRule() const;

    QString path_;
    QMap<QString, QString> values_;   // by lower-case "section/key"
    QMap<QString, QString> pending_;  // "Section/Key" as given -> value
    QString error_;
};
