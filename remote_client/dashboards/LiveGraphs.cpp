/*
 * Runs the graph dashboard, a tab control with live stats, five charts and the call centre.
 * Entering a chart page, picking a range or refreshing turns the selector's index into a date
 * condition, starts that page's reader and returns; the handlers later store the result, redraw
 * and emit a signal. A Chart_Page holds one chart's widgets, reader and last data, while the
 * totals have their own reader and counters. userAsked_ is shared by the reads started here and
 * decides whether a lost connection opens a dialog or is only logged.
 */
#include "remote_client/dashboards/LiveGraphs.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/os/module_loader.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/dashboards/Bar_Chart.h"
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
// Added once to the width of all groups: 10 groups need 10 * 26 + 140 = 400 pixels.
constexpr int Chart_Margin = 140;
// At most this many steps up the value axis.
constexpr int Value_Axis_Intervals = 8;

// The items are the range names in their own order, so the box's current index can be handed to
// Build_Range_Where unchanged. Index 0 is chosen before any signal is connected and therefore
// starts no read.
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

// Indexed by tab position; the order must match the order of the addPage calls in the constructor.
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
    // The index picks only the caption, while addTab appends. The calls must therefore run in page
    // order, whatever the sheet names suggest: "Sheet4" is page 3 and "Sheet3" is page 4.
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

    // The buttons can be connected only now, because Build_Chart_Page creates them and stores them
    // in the page records.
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
    // Connected last on purpose: adding the first tab makes it current and emits currentChanged,
    // which would otherwise start reads on a half-built panel.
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
    // These four lists run in parallel, incoming first, then unanswered, then outgoing.
    // totalLabel(), eventFilter() and Update_Graph_Counters() rely on that order.
    const char* const shaders[] = {"Shader0", "Shader1", "Shader3"};
    const char* const numbers[] = {"lblLabel_In_Stat", "lblLabel_Un_Stat", "lblLabel_Out_Stat"};
    const char* const captions[] = {"Incoming Calls", "Unanswered", "Outgoing Calls"};
    const char* const colours[] = {"#2f7d32", "#c62828", "#1565c0"};
    for (int i = 0; i < 3; ++i) {
        auto* shader = new QFrame(totalsArea_);
        shader->setObjectName(QString::fromLatin1(shaders[i]));
        // The selector names the frame's own object, so the gradient does not spread to the labels
        // inside it, which are QFrames too.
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
        // A double-click is delivered to the widget under the pointer, so the frame and both its
        // labels need the filter for the whole panel to react.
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
    // The read only starts here; the call after it shows the counters already held, which stay on
    // view until the new ones arrive.
    connect(blocks_, &TfrmMyCallsBlocks::totalsWanted, this, [this](int range) {
        Populate_MyCalls_Totals(range);
        Update_Graph_Counters();
    });

    connect(Image_RefreshMyCalls, &QToolButton::clicked, this,
            &TfrmLiveGraphs::Image_RefreshMyCallsClick);
    // Qt calls slots in the order they were connected, so blocks_ has the new range before this
    // slot refreshes it. currentIndexChanged stays silent when the same item is picked again; the
    // button serves that case.
    connect(cdGraph0_Selection, &QComboBox::currentIndexChanged, this,
            &TfrmLiveGraphs::cdGraph0_SelectionChange);
    return sheet;
}

// Builds one chart page and fills its Chart_Page record. The steps at the end depend on each
// other: Show_Chart needs the chart, the empty data and the resting readout texts to be in place.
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

    p.scroll = new QScrollArea(sheet);
    // Lets the chart grow to fill the page, while the minimum width set in Show_Chart makes the
    // area scroll once the groups need more room.
    p.scroll->setWidgetResizable(true);
    p.scroll->setFrameShape(QFrame::NoFrame);
    Build_Chart(kind);
    layout->addWidget(p.scroll, 1);

    // Each chart has its own reader, so starting one chart's read does not replace another's.
    p.reader = new Dashboard_Reader(this);
    p.data = Chart_Data(kind, db::Result());
    // Taken from the empty data, so the texts shown with no bar under the pointer stay the same
    // whatever is read later.
    p.offBars = p.data.Readout_Texts(-1);
    Show_Chart(kind);
    return sheet;
}

Range_Where TfrmLiveGraphs::Build_Range_Where(int index) const {
    // The leading :: reaches the free function, which this member of the same name hides. The
    // limits become $1 and $2, the default numbering.
    return ::Build_Range_Where(index, context_.now().date());
}

const Chart_Data& TfrmLiveGraphs::chartData(Chart_Kind kind) const {
    return page(kind).data;
}
QChart* TfrmLiveGraphs::chart(Chart_Kind kind) const {
    // Null when the chart module could not be loaded and the page shows the reason instead.
    return page(kind).bars ? page(kind).bars->chart() : nullptr;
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
    // Chart pages start at tab 1 and charts_ at 0, so page 3 uses charts_[2]. The call-centre page
    // and any other index give null.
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
    // Group -1, or a group the current data does not have, falls back to the resting texts, so a
    // late hover report after the data shrank cannot read past the end.
    const QStringList texts =
        group >= 0 && group < p.data.groups() ? p.data.Readout_Texts(group) : p.offBars;
    for (qsizetype i = 0; i < p.readouts.size() && i < texts.size(); ++i)
        p.readouts[i]->setText(texts[i]);
}

// Starts the read for one range and returns; a read still running for this chart is replaced. The
// handlers look the page up again by kind, store the data first and then draw, since Show_Chart
// draws whatever the page record holds.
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
            // The chart is emptied on failure, so figures of an earlier range do not stand under
            // the range now selected.
            page(kind).data = Chart_Data(kind, db::Result());
            Show_Chart(kind);
            context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                             d.queryFailure);
            // Called after the log entry is written, because it may open a dialog.
            Read_Ended(&e);
            emit chartRead(kind);
        });
}

// Ends the user's request, with a null failure meaning success. The first read to finish after a
// request uses up the flag; later failures are only logged until the user asks again.
void TfrmLiveGraphs::Read_Ended(const db::Error* failure) {
    const bool tell = userAsked_ && failure && failure->connectionLost();
    // Cleared before the dialog opens, so another read failing meanwhile does not bring up a
    // second one.
    userAsked_ = false;
    if (tell && context_.dialogs)
        context_.dialogs->error(
            Server_Gone_Text(QStringLiteral("The dashboard could not be read"), failure->message()),
            this);
}

// The cursor object lives only until the read has been started, not until the rows arrive. The
// catch covers exceptions thrown while starting; a failed read is reported through Run_Chart's own
// handler.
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
    // Stopped before the data is emptied, so no late rows can fill the chart again. A stopped read
    // calls no handler, and chartRead is not emitted for it.
    p.reader->close();
    p.data = Chart_Data(kind, db::Result());
    Show_Chart(kind);
}

void TfrmLiveGraphs::Build_Chart(Chart_Kind kind) {
    Chart_Page& p = page(kind);
    const Chart_Description& d = Chart(kind);
    Bar_Chart_Look look;
    look.objectName = d.objectName;
    look.stacked = d.stacked;
    for (const Chart_Series& s : d.series) look.legends << s.legend;
    look.valueLabels = d.valueLabels;
    look.totalLabel = d.totalLabel;
    look.xCaption = d.xCaption;
    look.yCaption = d.yCaption;
    look.hoverReadouts = !d.readouts.isEmpty();
    // Qt Charts is loaded with the first chart page.
    QString missing;
    // The drawing code is fetched from a separate module at run time. If that fails, the function
    // pointer is null and `missing` holds the text shown on the page and written to the log.
    if (auto* make = os::moduleFunction<Kalvo_New_Bar_Chart>(QStringLiteral(KALVO_CHARTS_MODULE),
                                                             KALVO_CHARTS_NEW, &missing)) {
        // The chart reports the group under the pointer through this callback, which keeps the
        // readout labels outside the chart module.
        p.bars = make(
            look, [this, kind](int group) { Hover_Group(kind, group); }, p.scroll);
        p.scroll->setWidget(p.bars->widget());
        return;
    }
    // Without the module the page says why instead of drawing.
    auto* reason = new QLabel(QStringLiteral("The chart cannot be drawn: ") + missing, p.scroll);
    // The label takes the chart's object name, so the page has a widget of that name in either
    // case.
    reason->setObjectName(d.objectName);
    reason->setWordWrap(true);
    reason->setAlignment(Qt::AlignCenter);
    p.scroll->setWidget(reason);
    context_.logbook().Log_Exception(QString::fromLatin1(Source), missing, d.refreshFailure);
}

void TfrmLiveGraphs::Show_Chart(Chart_Kind kind) {
    Chart_Page& p = page(kind);
    const Chart_Description& d = Chart(kind);
    const Chart_Data& data = p.data;
    // Done before the test for a chart, so the readouts are reset even on a page that cannot draw.
    Hover_Group(kind, -1);
    if (!p.bars) return;
    const int groups = data.groups();
    Bar_Chart_Values v;
    // With no labels the chart still gets one blank category instead of an empty axis.
    v.labels = data.labels().isEmpty() ? QStringList{QString()} : data.labels();
    v.verticalLabels = groups > 30;
    // value(s) gives an empty list where the data has no such series; the size test in the loop
    // below allows for that.
    for (qsizetype s = 0; s < d.series.size(); ++s) v.values << data.values().value(s);
    // Each group's stacked total, in one pass over each series.
    QList<double> totals(groups, 0.0);
    for (const QList<double>& series : std::as_const(v.values))
        for (qsizetype g = 0; g < groups && g < series.size(); ++g) totals[g] += series[g];
    double top = 0;
    // A stacked bar is as tall as its sum: parts of 3 and 4 need an axis that reaches 7, not 4.
    for (int g = 0; g < groups; ++g) top = qMax(top, d.stacked ? totals[g] : data.value(0, g));
    if (d.totalLabel && d.valueLabels) v.totals = totals;
    // Room above the tallest bar for its label or total, then round ticks.
    const double headroom = !d.valueLabels ? 1.0 : d.series.size() == 1 ? 1.25 : 1.12;
    const Value_Axis_Scale scale =
        Nice_Value_Axis(top * headroom, Value_Axis_Intervals, kind != Chart_Kind::ExtCosts);
    v.axisMax = scale.max;
    v.tickCount = scale.tickCount;
    v.decimals = scale.decimals;
    // A chart wider than the page keeps its legend at the left, where the
    // scrolled page starts, rather than centred out of sight.
    const int width = groups * Group_Width + Chart_Margin;
    // On a viewport 1000 pixels wide, 30 groups need 30 * 26 + 140 = 920 and fit; 40 groups need
    // 1180, so the page scrolls and the legend moves left.
    v.legendAtLeft = width > p.scroll->viewport()->width();
    p.bars->show(v);
    p.bars->widget()->setMinimumWidth(width);
}

void TfrmLiveGraphs::showEvent(QShowEvent* event) {
    Graph_Dashboard_Panel::showEvent(event);
    // FormShow runs for the first real show only, so hiding the panel and showing it again keeps
    // the page the user was on.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

bool TfrmLiveGraphs::eventFilter(QObject* watched, QEvent* event) {
    // Only watched here, not consumed: the resize still goes on to the base class below. A
    // double-click on a total is consumed.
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
    // setCurrentIndex emits currentChanged only when the index changes. If live stats is already
    // current, the handler has to be called directly, or nothing would be read.
    if (_cxPageControl_Graphs->currentIndex() == LiveStats)
        _cxPageControl_GraphsChange(LiveStats);
    else
        _cxPageControl_Graphs->setCurrentIndex(LiveStats);
}

void TfrmLiveGraphs::FormResize() {
    // Skipped on other pages; entering live stats lays the totals out again and so catches up with
    // a resize missed here.
    if (_cxPageControl_Graphs->currentIndex() == LiveStats) Layout_Totals();
}

void TfrmLiveGraphs::Layout_Totals() {
    // A width of 900 gives thirds of 300: frames 292 wide at 4, 304 and 604, with 8 pixels between
    // them.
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
        // Stops the totals read but leaves counters_ alone, so the last known figures remain until
        // the next read succeeds.
        totalsReader_.close();
        switch (pageIndex) {
            case LiveStats:
                Layout_Totals();
                // The totals are not read from here: blocks_ asks for them through totalsWanted,
                // which is connected to Populate_MyCalls_Totals.
                blocks_->Start_Live_Stats();
                break;
            case ExtUsage:
            case ExtCosts:
            case LineInUse:
            case LineByType:
            case LineByRoute:
                // Chart_Pages() and charts_ are both indexed by page less one, so their order has
                // to follow the tabs.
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

// Starts the read of the three totals for a range. On failure the previous counters stay on view,
// unlike the charts, which are emptied.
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
    // Off the live-stats page the labels are left alone, but counters_ already holds the new
    // values and the next call on that page shows them.
    if (_cxPageControl_Graphs->currentIndex() != LiveStats) return;
    totalNumbers_[0]->setText(QString::number(counters_.InBound));
    totalNumbers_[1]->setText(QString::number(counters_.Unanswered));
    totalNumbers_[2]->setText(QString::number(counters_.OutBound));
}

void TfrmLiveGraphs::Image_RefreshMyCallsClick() {
    // Set before the refresh, so that a connection lost during the reads it leads to is shown to
    // the user.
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
    // A new range is treated as a press of the refresh button, including the dialog for a lost
    // connection.
    Image_RefreshMyCallsClick();
}

void TfrmLiveGraphs::Show_Call_Details(int kind) {
    // The range is fixed before the question is put, so a day that ends while the question is open
    // does not move the dates.
    const Range_Where range = Build_Range_Where(cdGraph0_Selection->currentIndex());
    const Call_Class_Texts texts = Call_Details_Texts(kind);
    // An empty title word marks a kind without a detail list, and nothing is asked or opened for
    // it.
    if (texts.titleWord.isEmpty()) return;
    if (!context_.dialogs || !context_.dialogs->askYesNo(texts.question, this)) return;
    // The window is a local object: it has to live until Show_Modal returns, and its destructor
    // then stores the placement and stops a read still running.
    TfrmLiveDashView window(context_, Call_Details_Statement(kind, range), texts.titleWord, this);
    context_.Show_Modal(window);
}
