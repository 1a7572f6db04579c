#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

class AppContext;
class QWidget;

// The windows the ribbon and the other windows open, by class name
// ("TfrmExtensions", "TfrmView_LiveRecords", ...). Each feature folder
// registers its own windows at program start, so the main window opens them
// without knowing their classes. A name nobody registered opens nothing.
//
// The registry itself knows no widget: what makes, shows and frees a window is
// compiled where the window is registered (add's body is instantiated in the
// registering folder, which has the window's class), so this layer links no
// widget library.
class Window_Registry {
public:
    // Opens the window modally and frees it when it closes; false when no
    // window was made.
    using Opener = std::function<bool(AppContext&, QWidget* parent)>;

    // `make(context, parent)` returns a new dialog (a pointer to a QDialog or
    // a class of its own), which the registry shows through
    // AppContext::Show_Modal and deletes when it closes; a null pointer opens
    // nothing.
    template <class Make>
    void add(const QString& windowClass, Make make) {
        openers_.insert(windowClass, [make](auto& context, QWidget* parent) {
            using Made = std::remove_pointer_t<decltype(make(context, parent))>;
            std::unique_ptr<Made> window(make(context, parent));
            if (!window) return false;
            context.Show_Modal(*window);
            return true;
        });
    }
    bool has(const QString& windowClass) const { return openers_.contains(windowClass); }

    // Creates the window, shows it modally through AppContext::Show_Modal
    // and frees it when it closes. False when the class is not registered.
    bool Open_Modal(AppContext& context, const QString& windowClass, QWidget* parent) const;

private:
    QHash<QString, Opener> openers_;
};
