/*
 * Runs the opener registered under a class name; the answer is also false when that opener made no
 * window.
 */
#include "remote_client/startup/Window_Registry.h"

bool Window_Registry::Open_Modal(AppContext& context, const QString& windowClass,
                                 QWidget* parent) const {
    const auto it = openers_.constFind(windowClass);
    if (it == openers_.constEnd()) return false;
    return (*it)(context, parent);
}
