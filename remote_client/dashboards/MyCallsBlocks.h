#pragma once

#include <QTimer>
#include <QWidget>
#include <array>

#include "remote_client/dashboards/Dashboard_Reader.h"

class AppContext;
class QComboBox;
class QFrame;
class QLabel;
class QTabWidget;
class QToolButton;

class Progress_Ring;

// The MyCalls blocks of the live-stats page: the four pickers with their add
// buttons, up to nine blocks of this workstation on page 1, and the cycle
// that counts them one per tick. The blocks live in the program's memory
// (AppContext) and on the server (MyCallsDisplay, MyCalls_SQL, both keyed by
// the workstation), so the window only shows and counts them.
//
// Every statement runs without waiting, in the order the steps give; a tick
// that finds one still running does nothing (the busy flag).
class TfrmMyCallsBlocks : public QWidget {
    Q_OBJECT
public:
    static constexpr int Page_Blocks = 9;

    // The cycle's position (block number 1 to 10), state, busy flag and
    // idle counter.
    struct Block_Cycle {
        int position = 1;
        int state = 1;
        bool busy = false;
        int idle = 0;
    };

    TfrmMyCallsBlocks(AppContext& context, QWidget* parent = nullptr);
    ~TfrmMyCallsBlocks() override;

    void Start_Live_Stats();
    void Refresh_Live_Stats();
    // Types: 1 division, 2 department, 3 extension, 4 PIN number. False when
    // nothing was added (page full, no free number, no item).
    bool Add_MyCalls_Block(const QString& identifier, const QString& number, int range, int type,
                           const QString& name);
    void Remove_MyCalls_Block(int page, int block);
    void Save_MyCalls_Block_Entry(int page, int block, const QString& workstation,
                                  const QString& name, const QString& number,
                                  const QString& identifier, int range, int type);
    void Show_MyCalls_Blocks();
    void Arrange_Blocks();
    QString Set_Block_Title(int block);

    const Block_Cycle& cycle() const { return cycle_; }
    QComboBox* picker(int type) const;  // 1..4
    QTimer& cycleTimer() { return Timer_MyCallsSQL; }
    QTimer& restartTimer() { return Timer_MyCallBlock_Updates; }
    bool pickersLoaded() const { return pickersLoaded_; }
    // What a block panel shows: title, and incoming, outgoing, unanswered.
    bool blockVisible(int block) const;
    QString blockTitle(int block) const;
    QStringList blockCounts(int block) const;
    QRect blockGeometry(int block) const;
    bool ringVisible() const;
    // The server writes started by add and remove have ended.
    bool writesDone() const { return pendingWrites_ == 0; }

    // The live-stats range choice the blocks count over and new blocks keep.
    int liveStatsRange() const { return range_; }

signals:
    void pickersRead();
    // The page's totals are to be read again over the range choice `range`.
    void totalsWanted(int range);
    void writesFinished();

public slots:
    void setLiveStatsRange(int range) { range_ = range; }
    void Timer_MyCallsSQLTimer();
    void Timer_MyCallBlock_UpdatesTimer();
    void AdvTool_MycallsDivClick() { Add_From_Picker(1); }
    void AdvTool_MycallsDepClick() { Add_From_Picker(2); }
    void AdvTool_MycallsExtClick() { Add_From_Picker(3); }
    void AdvTool_MycallsPinClick() { Add_From_Picker(4); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Block_Panel {
        QFrame* panel = nullptr;
        QLabel* title = nullptr;
        QToolButton* close = nullptr;
        std::array<QLabel*, 3> counts{};  // incoming, outgoing, unanswered
        QLabel* range = nullptr;
    };

    void Build_Pickers(QWidget* bar);
    void Read_Picker_Lists(int from);
    void Fill_Picker(int type, const db::Result& rows);
    void Add_From_Picker(int type);
    void Show_Block_Counts(int block);
    void Zero_Block_Counts(int block);
    void Write(const Dashboard_Statement& statement,
               std::function<void(const db::Error&)> failed = {});
    void Advance();

    AppContext& context_;
    int range_ = 0;
    std::array<QComboBox*, 5> pickers_{};  // [1..4]
    std::array<QToolButton*, 5> addButtons_{};
    QTabWidget* cxPageControl_Sheets = nullptr;
    QWidget* cxTabSheet_Page1 = nullptr;
    QWidget* cxTabSheet_Page2 = nullptr;
    std::array<Block_Panel, Page_Blocks + 1> panels_{};  // [1..9]
    Progress_Ring* AdvCircularProgress1 = nullptr;
    QTimer Timer_MyCallsSQL;
    QTimer Timer_MyCallBlock_Updates;
    Block_Cycle cycle_;
    Dashboard_Statement blockStatement_;
    int blockCounting_ = 0;
    Dashboard_Reader blockReader_;
    Dashboard_Reader pickerReader_;
    bool pickersLoaded_ = false;
    int pendingWrites_ = 0;
};
