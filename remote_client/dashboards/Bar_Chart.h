#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QChart;
class QWidget;

// One bar chart of the graph dashboard. Qt Charts draws it, in the module
// kalvo_charts, which the dashboard loads when it first builds a chart page,
// so a start without the graph dashboard never maps Qt Charts and the OpenGL
// libraries beneath it. The module knows nothing of the program: it gets
// the chart's look once and its values at each read.
struct Bar_Chart_Look {
    QString objectName;
    bool stacked = true;
    QStringList legends;  // one per series of bars
    bool valueLabels = true;
    bool totalLabel = true;  // the stacked total above each bar
    QString xCaption;
    QString yCaption;
    bool hoverReadouts = false;  // call `hovered` as the pointer moves over groups
};

struct Bar_Chart_Values {
    QStringList labels;           // one per group, at least one
    QList<QList<double>> values;  // per series, one value per group
    QList<double> totals;         // per group, where the look has totals
    bool verticalLabels = false;
    double axisMax = 1;
    int tickCount = 2;
    int decimals = 0;
    bool legendAtLeft = false;  // wider than the page: the legend where the page starts

    bool operator==(const Bar_Chart_Values&) const = default;
};

class Bar_Chart {
public:
    virtual ~Bar_Chart() = default;
    // The chart's widget, to place in a layout; the widget owns the chart.
    virtual QWidget* widget() = 0;
    // What tests look at.
    virtual QChart* chart() = 0;
    // Changes only the bars, labels and axes that differ from the last values.
    virtual void show(const Bar_Chart_Values& values) = 0;
};

// The group under the pointer, -1 when it leaves the bars.
using Bar_Chart_Hovered = std::function<void(int group)>;

#define KALVO_CHARTS_MODULE "kalvo_charts"
#define KALVO_CHARTS_NEW "kalvo_charts_new_bar_chart"
// A new chart of `look`, its widget a child of `parent`.
using Kalvo_New_Bar_Chart = Bar_Chart*(const Bar_Chart_Look& look, Bar_Chart_Hovered hovered,
                                       QWidget* parent);
