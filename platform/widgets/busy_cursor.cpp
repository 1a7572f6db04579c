/*
 * Keeps one wait-cursor entry on Qt's override stack and pops it once, tracked by active_.
 */
#include "platform/widgets/busy_cursor.h"

#include <QApplication>

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

BusyCursor::~BusyCursor() { release(); }

void BusyCursor::release() {
    if (!active_) return;
    active_ = false;
    QApplication::restoreOverrideCursor();
}
