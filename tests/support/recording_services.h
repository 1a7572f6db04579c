/*
 * Stands in for the main window by storing what a window under test asks of it, mostly in plain
 * fields the test can read afterwards.
 */
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "remote_client/main/MainServices.h"

namespace testing_support {

// Main-window services for a window tested on its own: records what the
// window asked for.
struct RecordingServices : MainServices {
    QMap<int, QString> panels{{1, QStringLiteral(" - ")}};
    // Stays -1 until a state of 0 or 1 arrives; other states leave the last value alone.
    int lock = -1;
    bool refreshTimer = false;
    QStringList progress;    // "1:<text>" / "0:" per call
    QStringList dashboards;  // "live,graph" per call
    int cleanups = 0;

    void Set_StatusBar_Panel(int panel, const QString& text) override { panels[panel] = text; }
    void Show_Progress_Delay(int mode, int, const QString& text) override {
        // The text is kept for mode 1 and dropped otherwise, so mode 0 with "done" is recorded as
        // "0:".
        progress << QString::number(mode) + QLatin1Char(':') + (mode == 1 ? text : QString());
    }
    // A test sets this to make the window see a cancelled progress.
    bool cancelProgress = false;
    bool Progress_Cancelled() const override { return cancelProgress; }
    void Set_Lock_Indicator(int state) override {
        if (state == 0 || state == 1) lock = state;
    }
    void Show_Dashboard_Panel(int live, int graph) override {
        dashboards << QStringLiteral("%1,%2").arg(live).arg(graph);
    }
    void Set_Refresh_Timer(bool enabled) override { refreshTimer = enabled; }
    void Report_CleanUp() override { ++cleanups; }
};

}  // namespace testing_support
