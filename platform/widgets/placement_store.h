#pragma once

#include <QSettings>
#include <QString>
#include <memory>

class QWidget;

// One INI file per window ("Screen_Main.ini", "Report_ExtDetail.ini", ...)
// keeping its placement and a few choices between runs. The files live in the
// user's configuration folder for the program.
class PlacementStore {
public:
    enum Property { Height = 1, Left = 2, Top = 4, Width = 8, WindowState = 16 };
    static constexpr int AllGeometry = Height | Left | Top | Width | WindowState;

    explicit PlacementStore(const QString& fileName);
    ~PlacementStore();

    // The folder every placement file is kept in.
    static QString folder();
    QString filePath() const;

    // Restores the stored properties onto the window; missing values keep the
    // window's design placement. A position that would put the window wholly
    // off every screen is ignored.
    void restore(QWidget* window, int properties = AllGeometry);
    void save(const QWidget* window, int properties = AllGeometry);

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);
    void sync();

private:
    std::unique_ptr<QSettings> settings_;
};
