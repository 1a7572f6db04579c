#include "remote_client/dashboards/LiveGraphs.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QScatterSeries>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedBarSeries>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/dashboards/CallCentre.h"
#include "remote_client/dashboards/Chart_Scale.h"
#include "remote_client/dashboards/LiveDashView.h"
#include "remote_client/dashboards/MyCallsBlocks.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

const char* const Source = "frmLiveGraphs";
// Each bar group keeps at least this width; more groups than the page holds
// scroll sideways, so 200 extensions keep readable labels.
constexpr int Group_Width = 26;
constexpr int Chart_Margin = 140;
// At most this many steps up the value axis.
constexpr int Value_Axis_Intervals = 8;

QComboBox* rangeSelector(const char* name, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(Dashboard_Range_Names());
    box->setCurrentIndex(0);
    box->setMinimumWidth(150);
    return box;
}

QToolButton* refreshButton(const char* name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_BrowserReload));
    b->setText(QStringLiteral("Refresh"));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

const QStringList& TfrmLiveGraphs::Page_Captions() {
    static const QStringList captions = {
        QStringLiteral(" Live Stats Display"),    QStringLiteral(" Extension Usage "),
        QStringLiteral(" Extension Costs (Bar)"), QStringLiteral("  Lines In Use "),
        QStringLiteral(" Line By Type"),          QStringLiteral("Line By Route"),
        QStringLiteral("  Call Centre View  ")};
    return captions;
}

TfrmLiveGraphs::TfrmLiveGraphs(AppContext& context, QWidget* parent)
    : Graph_Dashboard_Panel(parent), context_(context) {
    setObjectName(QStringLiteral("frmLiveGraphs"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _cxPageControl_Graphs = new QTabWidget(this);
    _cxPageControl_Graphs->setObjectName(QStringLiteral("_cxPageControl_Graphs"));
    layout->addWidget(_cxPageControl_Graphs);

    const QStringList& captions = Page_Captions();
    auto addPage = [&](QWidget* w, const char* name, int index) {
        w->setObjectName(QString::fromLatin1(name));
        _cxPageControl_Graphs->addTab(w, captions[index]);
    };
    addPage(Build_Live_Stats_Page(), "Sheet0", 0);
    addPage(Build_Chart_Page(Chart_Kind::ExtUsage, "cdGraph1_Selection", "Image_refresh0"),
            "Sheet1", 1);
    addPage(Build_Chart_Page(Chart_Kind::ExtCosts, "cdGraph2_Selection", "Image_refresh1"),
            "Sheet2", 2);
    addPage(Build_Chart_Page(Chart_Kind::LineInUse, "cdGraph3_Selection", "Image_refresh2"),
            "Sheet4", 3);
    addPage(Build_Chart_Page(Chart_Kind::LineByType, "cdGraph5_Selection", "Image_refresh3"),
            "Sheet3", 4);
    addPage(Build_Chart_Page(Chart_Kind::LineByRoute, "cdGraph6_Selection", "Image_refresh6"),
            "Sheet6", 5);
    centre_ = new TfrmCallCentre(context_, this);
    addPage(centre_, "cxTabSheet1", 6);
    connect(this, &TfrmLiveGraphs::callCentreEntered, centre_, &TfrmCallCentre::Start_Call_Centre);

    connect(page(Chart_Kind::ExtUsage).refresh, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_refresh0Click);
    connect(page(Chart_Kind::ExtCosts).refresh, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_refresh1Click);
    connect(page(Chart_Kind::LineInUse).refresh, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_refresh2Click);
    connect(page(Chart_Kind::LineByType).refresh, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_refresh3Click);
    connect(page(Chart_Kind::LineByRoute).refresh, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_refresh6Click);
    // Picking an item (its select event) reads the chart again.
    for (const Chart_Kind kind : Chart_Pages())
        connect(page(kind).selector, &QComboBox::activated, this,
                [this, kind] { Refresh_Chart(kind); });
    connect(_cxPageControl_Graphs, &QTabWidget::currentChanged, this,
            &TfrmLiveGraphs::_cxPageControl_GraphsChange);
}

TfrmLiveGraphs::~TfrmLiveGraphs() = default;

QWidget* TfrmLiveGraphs::Build_Live_Stats_Page() {
    auto* sheet = new QWidget(this);
    auto* layout = new QVBoxLayout(sheet);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Range:"), sheet));
    cdGraph0_Selection = rangeSelector("cdGraph0_Selection", sheet);
    bar->addWidget(cdGraph0_Selection);
    Image_RefreshMyCalls = refreshButton("Image_RefreshMyCalls", sheet);
    bar->addWidget(Image_RefreshMyCalls);
    bar->addStretch(1);
    layout->addLayout(bar);

    totalsArea_ = new QWidget(sheet);
    totalsArea_->setObjectName(QStringLiteral("Panel_Totals"));
    totalsArea_->setFixedHeight(130);
    totalsArea_->installEventFilter(this);
    const char* const shaders[] = {"Shader0", "Shader1", "Shader3"};
    const char* const numbers[] = {"lblLabel_In_Stat", "lblLabel_Un_Stat", "lblLabel_Out_Stat"};
    const char* const captions[] = {"Incoming Calls", "Unanswered", "Outgoing Calls"};
    const char* const colours[] = {"#2f7d32", "#c62828", "#1565c0"};
    for (int i = 0; i < 3; ++i) {
        auto* shader = new QFrame(totalsArea_);
        shader->setObjectName(QString::fromLatin1(shaders[i]));
        shader->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                           "stop:0 %2, stop:1 #202020); border-radius: 6px; }")
                .arg(QLatin1String(shaders[i]), QLatin1String(colours[i])));
        auto* caption = new QLabel(QString::fromLatin1(captions[i]), shader);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(QStringLiteral("color: white; font-size: 14pt;"));
        auto* number = new QLabel(QStringLiteral("0"), shader);
        number->setObjectName(QString::fromLatin1(numbers[i]));
        number->setAlignment(Qt::AlignCenter);
        number->setStyleSheet(QStringLiteral("color: white; font-size: 36pt; font-weight: bold;"));
        auto* v = new QVBoxLayout(shader);
        v->addWidget(caption);
        v->addWidget(number, 1);
        shader->installEventFilter(this);
        number->installEventFilter(this);
        caption->installEventFilter(this);
        shaders_[i] = shader;
        totalCaptions_[i] = caption;
        totalNumbers_[i] = number;
    }
    layout->addWidget(totalsArea_);

    blocks_ = new TfrmMyCallsBlocks(context_, sheet);
    layout->addWidget(blocks_, 1);
    // The blocks follow the page's range choice before the page reacts to it.
    blocks_->setLiveStatsRange(cdGraph0_Selection->currentIndex());
    connect(cdGraph0_Selection, &QComboBox::currentIndexChanged, blocks_,
            &TfrmMyCallsBlocks::setLiveStatsRange);
    connect(blocks_, &TfrmMyCallsBlocks::totalsWanted, this, [this](int range) {
        Populate_MyCalls_Totals(range);
        Update_Graph_Counters();
    });

    connect(Image_RefreshMyCalls, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_RefreshMyCallsClick);
    connect(cdGraph0_Selection, &QComboBox::currentIndexChanged, this,
            &TfrmLiveGraphs::cdGraph0_SelectionChange);
    return sheet;
}

QWidget* TfrmLiveGraphs::Build_Chart_Page(Chart_Kind kind, const char* selectorName,
                                          const char* refreshName) {
    const Chart_Description& d = Chart(kind);
    Chart_Page& p = page(kind);
    auto* sheet = new QWidget(this);
    auto* layout = new QVBoxLayout(sheet);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Range:"), sheet));
    p.selector = rangeSelector(selectorName, sheet);
    bar->addWidget(p.selector);
    p.refresh = refreshButton(refreshName, sheet);
    bar->addWidget(p.refresh);
    bar->addSpacing(24);
    for (qsizetype i = 0; i < d.readouts.size(); ++i) {
        auto* label = new QLabel(sheet);
        label->setObjectName(QStringLiteral("lblReadout_%1").arg(i));
        label->setMinimumWidth(70);
        label->setStyleSheet(QStringLiteral("font-weight: bold;"));
        bar->addWidget(label);
        p.readouts << label;
    }
    bar->addStretch(1);
    layout->addLayout(bar);

    p.chart = new QChart;
    p.chart->setObjectName(d.objectName);
    p.chart->legend()->setAlignment(Qt::AlignTop);
    p.chart->setAnimationOptions(QChart::NoAnimation);
    p.view = new QChartView(p.chart);
    p.view->setObjectName(d.objectName);
    p.view->setRenderHint(QPainter::Antialiasing);
    p.view->setMouseTracking(true);
    p.scroll = new QScrollArea(sheet);
    p.scroll->setWidgetResizable(true);
    p.scroll->setWidget(p.view);
    p.scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(p.scroll, 1);

    p.reader = new Dashboard_Reader(this);
    p.data = Chart_Data(kind, db::Result());
    Build_Chart(kind);
    Show_Chart(kind);
    return sheet;
}

Range_Where TfrmLiveGraphs::Build_Range_Where(int index) const {
    return ::Build_Range_Where(index, context_.now().date());
}

const Chart_Data& TfrmLiveGraphs::chartData(Chart_Kind kind) const {
    return page(kind).data;
}
QChart* TfrmLiveGraphs::chart(Chart_Kind kind) const {
    return page(kind).chart;
}
bool TfrmLiveGraphs::chartBusy(Chart_Kind kind) const {
    return page(kind).reader->busy();
}
QLabel* TfrmLiveGraphs::totalLabel(int kind) const {
    // kind 0 outgoing, 1 unanswered, 2 incoming; the panels run incoming first.
    return kind >= 0 && kind < 3 ? totalNumbers_[2 - kind] : nullptr;
}

QComboBox* TfrmLiveGraphs::selector(int pageIndex) const {
    if (pageIndex == LiveStats) return cdGraph0_Selection;
    if (pageIndex >= ExtUsage && pageIndex <= LineByRoute) return charts_[pageIndex - 1].selector;
    return nullptr;
}

QStringList TfrmLiveGraphs::readoutTexts(Chart_Kind kind) const {
    QStringList out;
    for (const QLabel* l : page(kind).readouts) out << l->text();
    return out;
}

void TfrmLiveGraphs::Hover_Group(Chart_Kind kind, int group) {
    Chart_Page& p = page(kind);
    const QStringList texts = p.data.Readout_Texts(group);
    for (qsizetype i = 0; i < p.readouts.size() && i < texts.size(); ++i)
        p.readouts[i]->setText(texts[i]);
}

void TfrmLiveGraphs::Run_Chart(Chart_Kind kind, int index) {
    Chart_Page& p = page(kind);
    const Chart_Description& d = Chart(kind);
    const Dashboard_Statement statement = Chart_Statement(kind, Build_Range_Where(index));
    p.reader->start(
        context_.reportSession(), statement,
        [this, kind](const db::Result& rows) {
            page(kind).data = Chart_Data(kind, rows);
            Show_Chart(kind);
            Read_Ended(nullptr);
            emit chartRead(kind);
        },
        [this, kind, d](const db::Error& e) {
            page(kind).data = Chart_Data(kind, db::Result());
            Show_Chart(kind);
            context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                             d.queryFailure);
            Read_Ended(&e);
            emit chartRead(kind);
        });
}

void TfrmLiveGraphs::Read_Ended(const db::Error* failure) {
    const bool tell = userAsked_ && failure && failure->connectionLost();
    userAsked_ = false;
    if (tell && context_.dialogs)
        context_.dialogs->error(
            Server_Gone_Text(QStringLiteral("The dashboard could not be read"), failure->message()),
            this);
}

void TfrmLiveGraphs::Refresh_Chart(Chart_Kind kind) {
    BusyCursor busy;
    userAsked_ = true;
    try {
        Run_Chart(kind, page(kind).selector->currentIndex());
    } catch (const std::exception& e) {
        context_.logbook().Log_Exception(QString::fromLatin1(Source),
                                         QString::fromLocal8Bit(e.what()),
                                         Chart(kind).refreshFailure);
    }
}

void TfrmLiveGraphs::Close_Chart(Chart_Kind kind) {
    Chart_Page& p = page(kind);
    p.reader->close();
    p.data = Chart_Data(kind, db::Result());
    Show_Chart(kind);
}

void TfrmLiveGraphs::Build_Chart(Chart_Kind kind) {
    Chart_Page& p = page(kind);
    const Chart_Description& d = Chart(kind);
    QChart* chart = p.chart;
    p.bars = d.stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                       : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (const Chart_Series& s : d.series) {
        auto* set = new QBarSet(s.legend);
        p.bars->append(set);
        p.sets << set;
    }
    if (d.valueLabels) {
        p.bars->setLabelsVisible(true);
        if (d.series.size() == 1) {
            // One value per bar, as long as "1234.56": written upwards above
            // the bar, where a thin bar cannot cut it short.
            p.bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
            p.bars->setLabelsAngle(-90);
            // On the chart's light background, not on the bar.
            for (QBarSet* set : p.sets) set->setLabelColor(QColor(0x30, 0x30, 0x30));
        } else {
            p.bars->setLabelsPosition(d.stacked ? QAbstractBarSeries::LabelsCenter
                                                : QAbstractBarSeries::LabelsInsideEnd);
        }
        p.bars->setLabelsFormat(QStringLiteral("@value"));
    }
    chart->addSeries(p.bars);
    p.xAxis = new QBarCategoryAxis;
    p.xAxis->setTitleText(d.xCaption);
    p.yAxis = new QValueAxis;
    p.yAxis->setTitleText(d.yCaption);
    chart->addAxis(p.xAxis, Qt::AlignBottom);
    chart->addAxis(p.yAxis, Qt::AlignLeft);
    p.bars->attachAxis(p.xAxis);
    p.bars->attachAxis(p.yAxis);
    if (d.totalLabel && d.valueLabels) {
        // The stacked total above each bar: an invisible point carrying a label.
        p.totals = new QScatterSeries;
        p.totals->setMarkerSize(1);
        p.totals->setColor(Qt::transparent);
        p.totals->setBorderColor(Qt::transparent);
        p.totals->setPointLabelsFormat(QStringLiteral("@yPoint"));
        p.totals->setPointLabelsVisible(true);
        p.totals->setPointLabelsClipping(false);
        chart->addSeries(p.totals);
        p.totals->attachAxis(p.xAxis);
        p.totals->attachAxis(p.yAxis);
        for (QLegendMarker* m : chart->legend()->markers(p.totals)) m->setVisible(false);
    }
    if (!d.readouts.isEmpty()) {
        connect(p.bars, &QAbstractBarSeries::hovered, this,
                [this, kind](bool status, int index, QBarSet*) {
                    Hover_Group(kind, status ? index : -1);
                });
    }
}

void TfrmLiveGraphs::Show_Chart(Chart_Kind kind) {
    Chart_Page& p = page(kind);
    const Chart_Description& d = Chart(kind);
    const Chart_Data& data = p.data;
    double top = 0;
    for (int g = 0; g < data.groups(); ++g)
        top = qMax(top, d.stacked ? data.total(g) : data.value(0, g));
    const QStringList labels = data.labels().isEmpty() ? QStringList{QString()} : data.labels();
    if (p.xAxis->categories() != labels) {
        p.xAxis->clear();
        p.xAxis->append(labels);
    }
    p.xAxis->setLabelsAngle(data.groups() > 30 ? -90 : 0);
    // Every changed bar makes the series lay itself out again, so a read
    // that moves a few bars touches only those.
    for (qsizetype s = 0; s < p.sets.size(); ++s) {
        QBarSet* set = p.sets[s];
        const QList<double> values = data.values().value(s);
        if (set->count() == values.size()) {
            for (qsizetype g = 0; g < values.size(); ++g)
                if (set->at(g) != values[g]) set->replace(g, values[g]);
        } else {
            if (set->count() > 0) set->remove(0, set->count());
            set->append(values);
        }
    }
    if (p.totals) {
        QList<QPointF> points;
        points.reserve(data.groups());
        for (int g = 0; g < data.groups(); ++g) points << QPointF(g, data.total(g));
        if (p.totals->points() != points) p.totals->replace(points);
    }
    // Room above the tallest bar for its label or total, then round ticks.
    const double headroom = !d.valueLabels ? 1.0 : d.series.size() == 1 ? 1.25 : 1.12;
    const Value_Axis_Scale scale =
        Nice_Value_Axis(top * headroom, Value_Axis_Intervals, kind != Chart_Kind::ExtCosts);
    p.yAxis->setRange(0, scale.max);
    p.yAxis->setTickCount(scale.tickCount);
    p.yAxis->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) +
                            QLatin1Char('f'));

    Hover_Group(kind, -1);
    // A chart wider than the page keeps its legend at the left, where the
    // scrolled page starts, rather than centred out of sight.
    const int width = data.groups() * Group_Width + Chart_Margin;
    p.chart->legend()->setAlignment(width > p.scroll->viewport()->width() ? Qt::AlignLeft
                                                                          : Qt::AlignTop);
    p.view->setMinimumWidth(width);
}

void TfrmLiveGraphs::showEvent(QShowEvent* event) {
    Graph_Dashboard_Panel::showEvent(event);
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TfrmLiveGraphs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == totalsArea_ && event->type() == QEvent::Resize) FormResize();
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 3; ++i) {
            if (watched == shaders_[i] || watched == totalNumbers_[i] ||
                watched == totalCaptions_[i]) {
                // Panels run incoming, unanswered, outgoing; kinds 2, 1, 0.
                Show_Call_Details(2 - i);
                return true;
            }
        }
    }
    return Graph_Dashboard_Panel::eventFilter(watched, event);
}

void TfrmLiveGraphs::FormShow() {
    Layout_Totals();
    if (_cxPageControl_Graphs->currentIndex() == LiveStats)
        _cxPageControl_GraphsChange(LiveStats);
    else
        _cxPageControl_Graphs->setCurrentIndex(LiveStats);
}

void TfrmLiveGraphs::FormResize() {
    if (_cxPageControl_Graphs->currentIndex() == LiveStats) Layout_Totals();
}

void TfrmLiveGraphs::Layout_Totals() {
    const int third = totalsArea_->width() / 3;
    const int height = totalsArea_->height();
    for (int i = 0; i < 3; ++i) shaders_[i]->setGeometry(third * i + 4, 0, third - 8, height);
}

void TfrmLiveGraphs::_cxPageControl_GraphsChange(int pageIndex) {
    BusyCursor busy;
    // The call-centre page counts on its timers only.
    userAsked_ = pageIndex != CallCentre;
    try {
        for (const Chart_Kind kind : {Chart_Kind::ExtUsage, Chart_Kind::ExtCosts,
                                      Chart_Kind::LineInUse, Chart_Kind::LineByType})
            Close_Chart(kind);
        totalsReader_.close();
        switch (pageIndex) {
            case LiveStats:
                Layout_Totals();
                blocks_->Start_Live_Stats();
                break;
            case ExtUsage:
            case ExtCosts:
            case LineInUse:
            case LineByType:
            case LineByRoute:
                Run_Chart(Chart_Pages()[pageIndex - 1],
                          charts_[pageIndex - 1].selector->currentIndex());
                break;
            case CallCentre:
                emit callCentreEntered();
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        context_.logbook().Log_Exception(QString::fromLatin1(Source),
                                         QString::fromLocal8Bit(e.what()),
                                         QStringLiteral("Builing Graph Exception Occured."));
    }
}

void TfrmLiveGraphs::Populate_MyCalls_Totals(int index) {
    totalsReader_.start(
        context_.reportSession(), Totals_Statement(Build_Range_Where(index)),
        [this](const db::Result& rows) {
            counters_ = Read_Counters(rows);
            Update_Graph_Counters();
            Read_Ended(nullptr);
            emit totalsRead();
        },
        [this](const db::Error& e) {
            context_.logbook().Log_Exception(
                QString::fromLatin1(Source), e.message(),
                QStringLiteral("Builing SQL Query Graph [0-MyCalls] Occured."));
            Read_Ended(&e);
            emit totalsRead();
        });
}

void TfrmLiveGraphs::Update_Graph_Counters() {
    if (_cxPageControl_Graphs->currentIndex() != LiveStats) return;
    totalNumbers_[0]->setText(QString::number(counters_.InBound));
    totalNumbers_[1]->setText(QString::number(counters_.Unanswered));
    totalNumbers_[2]->setText(QString::number(counters_.OutBound));
}

void TfrmLiveGraphs::Image_RefreshMyCallsClick() {
    userAsked_ = true;
    try {
        blocks_->Refresh_Live_Stats();
    } catch (const std::exception& e) {
        context_.logbook().Log_Exception(
            QString::fromLatin1(Source), QString::fromLocal8Bit(e.what()),
            QStringLiteral("Builing Graph[0-MyCalls] - Exception Occured"));
    }
}

void TfrmLiveGraphs::cdGraph0_SelectionChange() {
    Image_RefreshMyCallsClick();
}

void TfrmLiveGraphs::Show_Call_Details(int kind) {
    const Range_Where range = Build_Range_Where(cdGraph0_Selection->currentIndex());
    const Call_Class_Texts texts = Call_Details_Texts(kind);
    if (texts.titleWord.isEmpty()) return;
    if (!context_.dialogs || !context_.dialogs->askYesNo(texts.question, this)) return;
    TfrmLiveDashView window(context_, Call_Details_Statement(kind, range), texts.titleWord, this);
    context_.Show_Modal(window);
}
