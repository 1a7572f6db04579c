#pragma once

#include <QList>
#include <QPointer>
#include <array>

#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/dashboards/Dashboard_Reader.h"
#include "remote_client/main/DashboardPanels.h"

class AppContext;
class Bar_Chart;
class QChart;
class QComboBox;
class QFrame;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolButton;
class TfrmCallCentre;
class TfrmMyCallsBlocks;

// The graph dashboard embedded in the main window: the live-stats page
// (totals and MyCalls blocks), five chart pages and the call-centre page.
// Every read runs without waiting, one statement at a time through the
// session; a page's newer read replaces its older one.
class TfrmLiveGraphs : public Graph_Dashboard_Panel {
    Q_OBJECT
public:
    enum Page { LiveStats = 0, ExtUsage, ExtCosts, LineInUse, LineByType, LineByRoute, CallCentre };

    TfrmLiveGraphs(AppContext& context, QWidget* parent = nullptr);
    ~TfrmLiveGraphs() override;

    // The page captions, by index.
    static const QStringList& Page_Captions();

    // The range condition of a selector's index, for today by the program's clock.
    Range_Where Build_Range_Where(int index) const;

    void Graph_ExtUsage(int index) { Run_Chart(Chart_Kind::ExtUsage, index); }
    void Graph_ExtCosts(int index) { Run_Chart(Chart_Kind::ExtCosts, index); }
    void Graph_LineInUse(int index) { Run_Chart(Chart_Kind::LineInUse, index); }
    void Graph_LineByType(int index) { Run_Chart(Chart_Kind::LineByType, index); }
    void Graph_LineByRoute(int index) { Run_Chart(Chart_Kind::LineByRoute, index); }
    void Populate_MyCalls_Totals(int index);
    void Show_Call_Details(int kind);

    void Update_Graph_Counters() override;

    // What tests and the blocks look at.
    const Graph_Counters& counters() const { return counters_; }
    const Chart_Data& chartData(Chart_Kind kind) const;
    // Null when the chart module could not be loaded.
    QChart* chart(Chart_Kind kind) const;
    QComboBox* selector(int page) const;
    QStringList readoutTexts(Chart_Kind kind) const;
    // Shows the read-outs of a group as the pointer over it does (-1: none).
    void Hover_Group(Chart_Kind kind, int group);
    bool chartBusy(Chart_Kind kind) const;
    bool totalsBusy() const { return totalsReader_.busy(); }
    QTabWidget* pages() const { return _cxPageControl_Graphs; }
    TfrmMyCallsBlocks* blocks() const { return blocks_; }
    TfrmCallCentre* callCentre() const { return centre_; }
    QLabel* totalLabel(int kind) const;  // 0 outgoing, 1 unanswered, 2 incoming

signals:
    // A chart's or the totals' read has ended (rows shown or failure logged).
    void chartRead(Chart_Kind kind);
    void totalsRead();
    // The call-centre page was entered; its pages start their work here.
    void callCentreEntered();

public slots:
    void FormShow();
    void FormResize();
    void _cxPageControl_GraphsChange(int page);
    void Image_refresh0Click() { Refresh_Chart(Chart_Kind::ExtUsage); }
    void Image_refresh1Click() { Refresh_Chart(Chart_Kind::ExtCosts); }
    void Image_refresh2Click() { Refresh_Chart(Chart_Kind::LineInUse); }
    void Image_refresh3Click() { Refresh_Chart(Chart_Kind::LineByType); }
    void Image_refresh6Click() { Refresh_Chart(Chart_Kind::LineByRoute); }
    void Image_RefreshMyCallsClick();
    void cdGraph0_SelectionChange();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chart_Page {
        QComboBox* selector = nullptr;
        QToolButton* refresh = nullptr;
        QScrollArea* scroll = nullptr;
        // Made once with the page, owned by its widget; a new read only
        // changes its values. Null when the chart module is missing.
        Bar_Chart* bars = nullptr;
        QList<QLabel*> readouts;
        QStringList offBars;  // the read-outs with the pointer on no bar
        Dashboard_Reader* reader = nullptr;
        Chart_Data data;
    };

    QWidget* Build_Live_Stats_Page();
    QWidget* Build_Chart_Page(Chart_Kind kind, const char* selectorName, const char* refreshName);
    void Run_Chart(Chart_Kind kind, int index);
    void Refresh_Chart(Chart_Kind kind);
    void Close_Chart(Chart_Kind kind);
    void Build_Chart(Chart_Kind kind);
    void Show_Chart(Chart_Kind kind);
    void Layout_Totals();
    // A read the user asked for (a refresh, a range, a page) that cannot
    // reach the server says so in one box; the timers' reads stay quiet.
    void Read_Ended(const db::Error* failure);
    Chart_Page& page(Chart_Kind kind) { return charts_[static_cast<int>(kind)]; }
    const Chart_Page& page(Chart_Kind kind) const { return charts_[static_cast<int>(kind)]; }

    AppContext& context_;
    QTabWidget* _cxPageControl_Graphs = nullptr;
    std::array<Chart_Page, 5> charts_;

    // Page 0.
    QComboBox* cdGraph0_Selection = nullptr;
    QToolButton* Image_RefreshMyCalls = nullptr;
    QWidget* totalsArea_ = nullptr;
    std::array<QFrame*, 3> shaders_{};        // incoming, unanswered, outgoing
    std::array<QLabel*, 3> totalCaptions_{};  //   in that order, left to right
    std::array<QLabel*, 3> totalNumbers_{};
    Dashboard_Reader totalsReader_;
    Graph_Counters counters_;
    TfrmMyCallsBlocks* blocks_ = nullptr;
    TfrmCallCentre* centre_ = nullptr;
    bool shown_ = false;
    bool userAsked_ = false;
};
