/*
 * Turns a registered class name into a dialog shown modally. The unique_ptr deletes the dialog
 * once Show_Modal returns, though it also has a parent.
 */
#include "remote_client/startup/WindowRegistry.h"

#include <QDialog>
#include <memory>

#include "remote_client/startup/AppContext.h"

bool Window_Registry::Open_Modal(AppContext& context, const QString& windowClass,
                                 QWidget* parent) const {
    const auto it = factories_.constFind(windowClass);
    if (it == factories_.constEnd()) return false;
    std::unique_ptr<QDialog> window((*it)(context, parent));
    // A factory that yields null counts as not opened.
    if (!window) return false;
    context.Show_Modal(*window);
    return true;
}
