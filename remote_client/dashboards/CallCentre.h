#pragma once

#include <QTimer>
#include <QWidget>
#include <array>

#include "remote_client/dashboards/CallCentre_Queries.h"
#include "remote_client/dashboards/Dashboard_Reader.h"

class AppContext;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableWidget;
class QTabWidget;

// The levels that add and remove call-centre members (5 and 9).
bool Call_Centre_Can_Edit(int level);

// The call-centre page of the graph dashboard: four tabs of member
// extensions with their counts over the chosen range. The members live in
// the program's memory (AppContext) and on the server (MyCalls_CallCenter,
// keyed by the workstation); a cycle loads them once per run and recounts
// the visible tab every minute, each tab in one statement.
class TfrmCallCentre : public QWidget {
    Q_OBJECT
public:
    static constexpr int Tabs = 4;
    static constexpr int Columns = 9;

    // The cycle's state, busy flag, start-delay counter and countdown.
    struct Centre_Cycle {
        int state = 0;
        bool busy = false;
        int delay = 0;
        int countdown = 0;
    };

    explicit TfrmCallCentre(AppContext& context, QWidget* parent = nullptr);
    ~TfrmCallCentre() override;

    void Start_Call_Centre();
    // The range of the selector (and pickers) for today by the program's clock.
    Range_Where Centre_Range() const;

    static const QStringList& Column_Captions();

    const Centre_Cycle& cycle() const { return cycle_; }
    QTimer& cycleTimer() { return Timer_CallCenter; }
    QTimer& countdownTimer() { return Timer_MyCallCenter; }
    QTabWidget* tabs() const { return cxPageControl_Display; }
    int visibleTab() const;  // 1..4
    QTableWidget* grid(int tab) const { return grids_[tab]; }
    QLabel* totalLabel(int tab) const { return totals_[tab]; }
    QLabel* missedLabel(int tab) const { return missed_[tab]; }
    QComboBox* rangeSelector() const { return cmbDateRange; }
    QDateTimeEdit* fromPicker() const { return dtpCustom_From; }
    QDateTimeEdit* toPicker() const { return dtpCustom_To; }
    QLabel* rangeRefusal() const { return lblLabel_Custom_Refused; }
    QLabel* nextRefresh() const { return lblLabel_NextRefresh; }
    QPushButton* addButton() const { return btnAddMember; }
    QPushButton* removeButton() const { return cmdRemove; }
    QString selectedNumber() const;
    // Count statements started so far (each recount of a tab is one).
    int countReads() const { return countReads_; }
    // A row's cells as shown (row 0 the header row).
    QStringList rowTexts(int tab, int row) const;

signals:
    // A recount of the tab has ended (figures shown, or the failure shown and logged).
    void recounted(int tab);

public slots:
    void Timer_CallCenterTimer();
    void Timer_MyCallCenterTimer();
    void btnAddMemberClick();
    void cmdRemoveClick();
    void AdvStringGrid_ClickCell(int tab, int row);
    void cxPageControl_DisplayChange(int index);
    void cmbDateRangeChange(int index);

private:
    QWidget* Build_Tab(int tab);
    void Load_Tab(int tab);
    void Lay_Out_Tab(int tab);
    void Recount_Tab(int tab);
    void Show_Member_Row(int tab, int row);
    void Show_Totals(int tab);
    void Range_Changed();
    // A user's change of tab or range: counted again now when idle; a
    // recount still running is replaced.
    void Refresh_Now();
    void Finish(int next);

    AppContext& context_;
    QTabWidget* cxPageControl_Display = nullptr;
    std::array<QTableWidget*, Tabs + 1> grids_{};  // [1..4]
    std::array<QLabel*, Tabs + 1> totals_{};
    std::array<QLabel*, Tabs + 1> missed_{};
    QComboBox* cmbDateRange = nullptr;
    QDateTimeEdit* dtpCustom_From = nullptr;
    QDateTimeEdit* dtpCustom_To = nullptr;
    QLabel* lblLabel_Custom_Refused = nullptr;
    QLabel* lblLabel_NextRefresh = nullptr;
    QLabel* lblLabel_Select_ExtNum = nullptr;
    QPushButton* btnAddMember = nullptr;
    QPushButton* cmdRemove = nullptr;
    QTimer Timer_CallCenter;
    QTimer Timer_MyCallCenter;
    Centre_Cycle cycle_;
    Dashboard_Reader nxQuery_CallCenter;
    int countReads_ = 0;
};
