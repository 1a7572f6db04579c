#pragma once

#include <QHash>
#include <QString>
#include <functional>

class AppContext;
class QDialog;
class QWidget;

// The windows the ribbon and the other windows open, by class name
// ("TfrmExtensions", "TfrmView_LiveRecords", ...). Each feature folder
// registers its own windows at program start, so the main window opens them
// without knowing their classes. A name nobody registered opens nothing.
class Window_Registry {
public:
    using Factory = std::function<QDialog*(AppContext&, QWidget* parent)>;

    void add(const QString& windowClass, Factory factory) {
        factories_.insert(windowClass, std::move(factory));
    }
    bool has(const QString& windowClass) const { return factories_.contains(windowClass); }

    // Creates the window, shows it modally through AppContext::Show_Modal
    // and frees it when it closes. False when the class is not registered.
    bool Open_Modal(AppContext& context, const QString& windowClass, QWidget* parent) const;

private:
    QHash<QString, Factory> factories_;
};
