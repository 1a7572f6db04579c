// The module kalvo_charts: the graph dashboard's bar charts, drawn by Qt Charts.

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLegendMarker>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <optional>

#include "remote_client/dashboards/Bar_Chart.h"

#ifdef _WIN32
#define KALVO_MODULE_EXPORT __declspec(dllexport)
#else
#define KALVO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The view owns its chart, and the widget tree owns the view: the chart
// goes with the page it is on.
class Bar_Chart_View final : public QChartView, public Bar_Chart {
public:
    Bar_Chart_View(const Bar_Chart_Look& look, Bar_Chart_Hovered hovered, QWidget* parent)
        : QChartView(new QChart, parent) {
        QChart* c = QChartView::chart();
        c->setObjectName(look.objectName);
        c->legend()->setAlignment(Qt::AlignTop);
        c->setAnimationOptions(QChart::NoAnimation);
        setObjectName(look.objectName);
        setRenderHint(QPainter::Antialiasing);
        setMouseTracking(true);

        bars_ = look.stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                             : static_cast<QAbstractBarSeries*>(new QBarSeries);
        for (const QString& legend : look.legends) {
            auto* set = new QBarSet(legend);
            bars_->append(set);
            sets_ << set;
        }
        if (look.valueLabels) {
            bars_->setLabelsVisible(true);
            if (look.legends.size() == 1) {
                // One value per bar, as long as "1234.56": written upwards
                // above the bar, where a thin bar cannot cut it short.
                bars_->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
                bars_->setLabelsAngle(-90);
                // On the chart's light background, not on the bar.
                for (QBarSet* set : sets_) set->setLabelColor(QColor(0x30, 0x30, 0x30));
            } else {
                bars_->setLabelsPosition(look.stacked ? QAbstractBarSeries::LabelsCenter
                                                      : QAbstractBarSeries::LabelsInsideEnd);
            }
            bars_->setLabelsFormat(QStringLiteral("@value"));
        }
        c->addSeries(bars_);
        xAxis_ = new QBarCategoryAxis;
        xAxis_->setTitleText(look.xCaption);
        yAxis_ = new QValueAxis;
        yAxis_->setTitleText(look.yCaption);
        c->addAxis(xAxis_, Qt::AlignBottom);
        c->addAxis(yAxis_, Qt::AlignLeft);
        bars_->attachAxis(xAxis_);
        bars_->attachAxis(yAxis_);
        if (look.totalLabel && look.valueLabels) {
            // The stacked total above each bar: an invisible point carrying a label.
            totals_ = new QScatterSeries;
            totals_->setMarkerSize(1);
            totals_->setColor(Qt::transparent);
            totals_->setBorderColor(Qt::transparent);
            totals_->setPointLabelsFormat(QStringLiteral("@yPoint"));
            totals_->setPointLabelsVisible(true);
            totals_->setPointLabelsClipping(false);
            c->addSeries(totals_);
            totals_->attachAxis(xAxis_);
            totals_->attachAxis(yAxis_);
            for (QLegendMarker* m : c->legend()->markers(totals_)) m->setVisible(false);
        }
        if (look.hoverReadouts && hovered)
            connect(bars_, &QAbstractBarSeries::hovered, this,
                    [hovered](bool status, int index, QBarSet*) { hovered(status ? index : -1); });
    }

    QWidget* widget() override { return this; }
    QChart* chart() override { return QChartView::chart(); }

    void show(const Bar_Chart_Values& v) override {
        // A read that found what the chart shows (the timers' reads, most
        // of the time) leaves it as it is.
        if (shown_ && *shown_ == v) return;
        shown_ = v;
        if (xAxis_->categories() != v.labels) {
            xAxis_->clear();
            xAxis_->append(v.labels);
        }
        xAxis_->setLabelsAngle(v.verticalLabels ? -90 : 0);
        // Every changed bar makes the series lay itself out again, so a read
        // that moves a few bars touches only those.
        for (qsizetype s = 0; s < sets_.size(); ++s) {
            QBarSet* set = sets_[s];
            const QList<double> values = v.values.value(s);
            if (set->count() == values.size()) {
                for (qsizetype g = 0; g < values.size(); ++g)
                    if (set->at(g) != values[g]) set->replace(g, values[g]);
            } else {
                if (set->count() > 0) set->remove(0, set->count());
                set->append(values);
            }
        }
        if (totals_) {
            QList<QPointF> points;
            points.reserve(v.totals.size());
            for (qsizetype g = 0; g < v.totals.size(); ++g) points << QPointF(g, v.totals[g]);
            if (totals_->points() != points) totals_->replace(points);
        }
        yAxis_->setRange(0, v.axisMax);
        yAxis_->setTickCount(v.tickCount);
        // Qt Charts lays every label out again at each new format, even the
        // same one: a read that keeps the scale keeps the labels.
        const QString format =
            QStringLiteral("%.") + QString::number(v.decimals) + QLatin1Char('f');
        if (yAxis_->labelFormat() != format) yAxis_->setLabelFormat(format);
        chart()->legend()->setAlignment(v.legendAtLeft ? Qt::AlignLeft : Qt::AlignTop);
    }

private:
    QAbstractBarSeries* bars_ = nullptr;
    QList<QBarSet*> sets_;
    QScatterSeries* totals_ = nullptr;
    QBarCategoryAxis* xAxis_ = nullptr;
    QValueAxis* yAxis_ = nullptr;
    std::optional<Bar_Chart_Values> shown_;
};

}  // namespace

extern "C" KALVO_MODULE_EXPORT Bar_Chart* kalvo_charts_new_bar_chart(const Bar_Chart_Look& look,
                                                                     Bar_Chart_Hovered hovered,
                                                                     QWidget* parent) {
    return new Bar_Chart_View(look, std::move(hovered), parent);
}
