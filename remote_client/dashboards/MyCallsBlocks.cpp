/*
 * Runs the area of MyCalls blocks: four pickers to add a division, department, extension or PIN,
 * and a three by three grid of panels showing incoming, outgoing and unanswered call counts. The
 * blocks themselves live in the records of AppContext, and the panels here only mirror them. A
 * choice goes from a picker through a yes/no question into a free record, is written to the server
 * without waiting, and is then counted. Counting is a small state machine in cycle_, moved one
 * step per timer tick, with one block read at a time. A second timer starts a new round once the
 * machine rests. Start_Live_Stats must run before anything is counted, because it starts both
 * timers.
 */
#include "remote_client/dashboards/MyCallsBlocks.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/dashboards/Dashboard_Ranges.h"
#include "remote_client/dashboards/MyCalls_Queries.h"
#include "remote_client/dashboards/Progress_Ring.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

// Passed as the source of the log entries written here, so they appear under this name and not
// under the class name.
const char* const Source = "frmLiveGraphs";
// The text of row 0 in each picker. Code that reads a choice treats index 0, like the -1 of an
// empty box, as nothing chosen.
const QString None = QStringLiteral("None...");

// Item roles of a picker row: what the block takes from it.
constexpr int Identifier_Role = Qt::UserRole + 1;
// Holds the Number column even where the picker's text shows something else, as with a PIN at the
// levels that get the dummy number.
constexpr int Number_Role = Qt::UserRole + 2;
constexpr int Name_Role = Qt::UserRole + 3;

// Exactly these two levels qualify. It is not a threshold: level 6 gets the masked form although
// it is above 5.
bool Sees_Real_Pins(int level) {
    return level == 5 || level == 9;
}

// The number a PIN block's title shows at the levels that see PIN numbers.
// A block added below level 5 where the server masks the codes keeps the
// number as the server showed it there, its mask; the title then reads the
// number from the block's PIN row.
QString Block_Pin_Number(AppContext& context, const MyCalls_Record& r) {
    // A stored number that does not begin with five asterisks is used as it is, which saves a
    // query. The query below waits for its answer, so each title of a masked block costs one round
    // trip. No row or a database error falls back to the stored mask.
    if (!r.MyCallsNumber.startsWith(QStringLiteral("*****"))) return r.MyCallsNumber;
    try {
        const db::Result q = context.session().exec(
            QStringLiteral("SELECT Number FROM PinNumbers WHERE PinNumberID = $1"), {r.MyCallsID});
        if (q.rows() > 0) return q.text(0, 0);
    } catch (const db::Error&) {
        // The stored number, as before the row was asked for.
    }
    return r.MyCallsNumber;
}

}  // namespace

// Builds the pickers, the two tab pages and all nine panels once. Adding or removing a block later
// only shows or hides its panel. The timers get their interval here but stay stopped until
// Start_Live_Stats.
TfrmMyCallsBlocks::TfrmMyCallsBlocks(AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("Panel_MyCalls"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    Build_Pickers(bar);
    layout->addWidget(bar);

    cxPageControl_Sheets = new QTabWidget(this);
    cxPageControl_Sheets->setObjectName(QStringLiteral("cxPageControl_Sheets"));
    cxTabSheet_Page1 = new QWidget;
    cxTabSheet_Page1->setObjectName(QStringLiteral("cxTabSheet_Page1"));
    cxTabSheet_Page2 = new QWidget;
    cxTabSheet_Page2->setObjectName(QStringLiteral("cxTabSheet_Page2"));
    cxPageControl_Sheets->addTab(cxTabSheet_Page1, QStringLiteral("  Page 1  "));
    cxPageControl_Sheets->addTab(cxTabSheet_Page2, QStringLiteral("  Page 2  "));
    // The page can change size without this widget doing so, for example when the hidden tab
    // widget is shown again. The filter catches those resizes and places the panels anew.
    cxTabSheet_Page1->installEventFilter(this);
    // The block area keeps its place while hidden, so the pickers stay on top.
    auto* area = new QWidget(this);
    auto* areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(cxPageControl_Sheets);
    layout->addWidget(area, 1);

    // The order fixes the meaning of counts[0], [1] and [2]. Show_Block_Counts writes by the same
    // indexes, so both must change together.
    const char* const tiles[] = {"Incoming", "Outgoing", "Unanswered"};
    // Panels are numbered from 1 like the records, so panel b always belongs to record b and entry
    // 0 of panels_ stays unused.
    for (int b = 1; b <= Page_Blocks; ++b) {
        Block_Panel& p = panels_[b];
        // The panel is a child of the page but in no layout. Arrange_Blocks sets its geometry by
        // hand, and a layout on the page would override that.
        p.panel = new QFrame(cxTabSheet_Page1);
        p.panel->setObjectName(QStringLiteral("Page1Panel%1").arg(b));
        p.panel->setFrameShape(QFrame::StyledPanel);
        // The selector names this one frame. Without it the background and border would also reach
        // the child labels and tiles, since QLabel is itself a QFrame.
        p.panel->setStyleSheet(QStringLiteral("QFrame#Page1Panel%1 { background: #f4f6fa; "
                                              "border: 1px solid #9aa7bd; border-radius: 4px; }")
                                   .arg(b));
        auto* v = new QVBoxLayout(p.panel);
        v->setContentsMargins(4, 2, 4, 4);
        v->setSpacing(2);
        auto* titleBar = new QHBoxLayout;
        p.title = new QLabel(p.panel);
        p.title->setObjectName(QStringLiteral("lblPage1Panel%1Title").arg(b));
        p.title->setStyleSheet(QStringLiteral("font-weight: bold; color: #1a3d7c;"));
        titleBar->addWidget(p.title, 1);
        p.close = new QToolButton(p.panel);
        p.close->setObjectName(QStringLiteral("spdPage1Panel%1Close").arg(b));
        p.close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
        p.close->setAutoRaise(true);
        p.close->setFixedSize(18, 18);
        titleBar->addWidget(p.close);
        v->addLayout(titleBar);
        auto* row = new QHBoxLayout;
        for (int t = 0; t < 3; ++t) {
            auto* tile = new QFrame(p.panel);
            tile->setStyleSheet(QStringLiteral("background: white; border: 1px solid #ccd;"));
            auto* tv = new QVBoxLayout(tile);
            tv->setContentsMargins(2, 2, 2, 2);
            auto* caption = new QLabel(QString::fromLatin1(tiles[t]), tile);
            caption->setAlignment(Qt::AlignCenter);
            caption->setStyleSheet(QStringLiteral("border: none; color: #555;"));
            p.counts[t] = new QLabel(QStringLiteral("0"), tile);
            p.counts[t]->setObjectName(
                QStringLiteral("lblPage1Panel%1_%2").arg(b).arg(QLatin1String(tiles[t])));
            p.counts[t]->setAlignment(Qt::AlignCenter);
            p.counts[t]->setStyleSheet(
                QStringLiteral("border: none; font-size: 16pt; font-weight: bold;"));
            tv->addWidget(caption);
            tv->addWidget(p.counts[t], 1);
            row->addWidget(tile);
        }
        v->addLayout(row, 1);
        // The range text is kept up to date by Set_Block_Title, but the label is hidden and in no
        // layout.
        p.range = new QLabel(p.panel);
        p.range->setObjectName(QStringLiteral("lblPage1Panel%1Range").arg(b));
        p.range->setVisible(false);
        p.panel->setVisible(false);
        // b is captured by value. A reference to the loop variable would be dangling by the time
        // the button is clicked.
        connect(p.close, &QToolButton::clicked, this, [this, b] { Remove_MyCalls_Block(1, b); });
    }
    AdvCircularProgress1 = new Progress_Ring(cxTabSheet_Page1);
    AdvCircularProgress1->setVisible(false);

    Timer_MyCallsSQL.setObjectName(QStringLiteral("Timer_MyCallsSQL"));
    Timer_MyCallsSQL.setInterval(500);
    connect(&Timer_MyCallsSQL, &QTimer::timeout, this, &TfrmMyCallsBlocks::Timer_MyCallsSQLTimer);
    Timer_MyCallBlock_Updates.setObjectName(QStringLiteral("Timer_MyCallBlock_Updates"));
    Timer_MyCallBlock_Updates.setInterval(500);
    connect(&Timer_MyCallBlock_Updates, &QTimer::timeout, this,
            &TfrmMyCallsBlocks::Timer_MyCallBlock_UpdatesTimer);
}

TfrmMyCallsBlocks::~TfrmMyCallsBlocks() = default;

// Makes the four pickers in the order of the type numbers used throughout: 1 division, 2
// department, 3 extension, 4 PIN. The same number is stored as MyCallsType, and the null first
// entries of the arrays let the type serve directly as index.
void TfrmMyCallsBlocks::Build_Pickers(QWidget* bar) {
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    const char* const names[] = {nullptr, "RxDBLookup_Division", "RxDBLookup_Department",
                                 "RxDBLookup_Extension", "RxDBLookup_PinNumbers"};
    const char* const buttons[] = {nullptr, "AdvTool_MycallsDiv", "AdvTool_MycallsDep",
                                   "AdvTool_MycallsExt", "AdvTool_MycallsPin"};
    const char* const labels[] = {nullptr, "Division:", "Department:", "Extension:", "Pin:"};
    for (int t = 1; t <= 4; ++t) {
        h->addWidget(new QLabel(QString::fromLatin1(labels[t]), bar));
        auto* box = new QComboBox(bar);
        box->setObjectName(QString::fromLatin1(names[t]));
        box->setMinimumWidth(150);
        // Fill_Picker casts the box's model back to QStandardItemModel without a check, so the
        // pickers must keep this kind of model.
        auto* model = new QStandardItemModel(0, 2, box);
        box->setModel(model);
        if (t >= 3) {
            // Number and name side by side; the picker's text is the number.
            auto* view = new QTableView(box);
            view->horizontalHeader()->setVisible(t == 4);
            view->verticalHeader()->setVisible(false);
            view->setSelectionBehavior(QAbstractItemView::SelectRows);
            view->setShowGrid(false);
            view->horizontalHeader()->setStretchLastSection(true);
            view->setMinimumWidth(260);
            box->setView(view);
        }
        pickers_[t] = box;
        h->addWidget(box);
        auto* add = new QToolButton(bar);
        add->setObjectName(QString::fromLatin1(buttons[t]));
        add->setText(QStringLiteral("+"));
        add->setToolTip(QStringLiteral("Add to MyCalls"));
        addButtons_[t] = add;
        h->addWidget(add);
        h->addSpacing(8);
    }
    h->addStretch(1);
    connect(addButtons_[1], &QToolButton::clicked, this,
            &TfrmMyCallsBlocks::AdvTool_MycallsDivClick);
    connect(addButtons_[2], &QToolButton::clicked, this,
            &TfrmMyCallsBlocks::AdvTool_MycallsDepClick);
    connect(addButtons_[3], &QToolButton::clicked, this,
            &TfrmMyCallsBlocks::AdvTool_MycallsExtClick);
    connect(addButtons_[4], &QToolButton::clicked, this,
            &TfrmMyCallsBlocks::AdvTool_MycallsPinClick);
    // The dependent lists follow their parent.
    connect(pickers_[1], &QComboBox::activated, this, [this] { Read_Picker_Lists(2); });
    // The activated signal comes from a user's choice and not from setCurrentIndex. Fill_Picker
    // can therefore restore a selection without starting another read.
    connect(pickers_[2], &QComboBox::activated, this, [this] { Read_Picker_Lists(3); });
    // An empty result leaves just the "None..." row, so the pickers are usable before the first
    // read ends.
    for (int t = 1; t <= 4; ++t) Fill_Picker(t, db::Result());
}

QComboBox* TfrmMyCallsBlocks::picker(int type) const {
    return type >= 1 && type <= 4 ? pickers_[type] : nullptr;
}

// Reads the lists one after another: each answer, good or failed, starts the next, and the step
// past 4 sets pickersLoaded_ and emits pickersRead. A start at 2 thus reads 2, 3 and 4. A failed
// list is emptied and logged and does not hold up the rest.
void TfrmMyCallsBlocks::Read_Picker_Lists(int from) {
    if (from < 1 || from > 4) {
        pickersLoaded_ = true;
        emit pickersRead();
        return;
    }
    // The parent's key is looked up when a list's turn comes, not at the start of the chain. If a
    // new division drops the chosen department, the extension read already sees the refilled
    // department picker and gets an empty key.
    auto parentKey = [this](int type) {
        QComboBox* box = pickers_[type];
        return box->currentIndex() > 0 ? box->currentData(Identifier_Role).toString() : QString();
    };
    const Dashboard_Statement s = Picker_List_Statement(from, parentKey(from <= 2 ? 1 : 2));
    const QString failure = Picker_List_Failure(from);
    pickerReader_.start(
        context_.session(), s,
        [this, from](const db::Result& rows) {
            Fill_Picker(from, rows);
            Read_Picker_Lists(from + 1);
        },
        [this, from, failure](const db::Error& e) {
            Fill_Picker(from, db::Result());
            context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(), failure);
            Read_Picker_Lists(from + 1);
        });
}

// Replaces a picker's rows and keeps the user's choice if its identifier is still among them;
// otherwise the selection falls back to "None...".
void TfrmMyCallsBlocks::Fill_Picker(int type, const db::Result& rows) {
    QComboBox* box = pickers_[type];
    auto* model = static_cast<QStandardItemModel*>(box->model());
    // Must be taken before the model is cleared, because clearing also loses the current index and
    // its data.
    const QString keep =
        box->currentIndex() > 0 ? box->currentData(Identifier_Role).toString() : QString();
    const bool real = Sees_Real_Pins(context_.values.Password_Level);
    model->clear();
    // clear() drops the columns and header labels together with the rows, so both are set again on
    // each fill.
    model->setColumnCount(2);
    if (type == 4)
        model->setHorizontalHeaderLabels({QStringLiteral("Number"), QStringLiteral("Pin Name")});
    model->appendRow({new QStandardItem(None), new QStandardItem});
    int pick = 0;
    for (int r = 0; r < rows.rows(); ++r) {
        QString text, second, identifier, number, name;
        switch (type) {
            case 1:
                identifier = rows.text(r, "DivisionsID");
                number = rows.text(r, "DivisionNumber");
                text = name = rows.text(r, "DivisionName");
                break;
            case 2:
                identifier = rows.text(r, "DepartmentID");
                number = rows.text(r, "Department_Number");
                text = name = rows.text(r, "Department_Name");
                break;
            case 3:
                identifier = rows.text(r, "ExtensionID");
                text = number = rows.text(r, "Number");
                second = name = rows.text(r, "ExtName");
                break;
            case 4:
                identifier = rows.text(r, "PinNumberID");
                number = rows.text(r, "Number");
                text = real ? number : rows.text(r, "DummyNumber");
                second = name = rows.text(r, "PinName");
                break;
        }
        auto* item = new QStandardItem(text);
        item->setData(identifier, Identifier_Role);
        item->setData(number, Number_Role);
        item->setData(name, Name_Role);
        model->appendRow({item, new QStandardItem(second)});
        // Row 0 is "None...", so result row r sits at index r + 1: a match in result row 2 selects
        // index 3.
        if (!keep.isEmpty() && identifier == keep) pick = r + 1;
    }
    box->setCurrentIndex(pick);
    // Only the extension and PIN pickers were given a table view. For the other two the cast
    // yields null and the column sizing is skipped.
    if (auto* view = qobject_cast<QTableView*>(box->view())) {
        view->resizeColumnToContents(0);
        view->setColumnWidth(0, qMax(70, view->columnWidth(0)));
    }
}

// Asks before adding, and adds nothing when no dialog service is set or the answer is no. The
// values are copied before the question, so what gets added is what the question named, even if
// the lists are refilled meanwhile.
void TfrmMyCallsBlocks::Add_From_Picker(int type) {
    QComboBox* box = pickers_[type];
    if (box->currentIndex() <= 0) return;
    const QString text = box->currentText();
    const QString identifier = box->currentData(Identifier_Role).toString();
    const QString number = box->currentData(Number_Role).toString();
    const QString name = box->currentData(Name_Role).toString();
    QString question;
    switch (type) {
        case 1:
            question = QStringLiteral("Add Division: ") + text;
            break;
        case 2:
            question = QStringLiteral("Add Department: ") + text;
            break;
        case 3:
            question = QStringLiteral("Add Extension: ") + text;
            break;
        case 4:
            // Levels that do not see PIN numbers are asked by the PIN's name, so the number does
            // not appear in the question.
            question = Sees_Real_Pins(context_.values.Password_Level)
                           ? QStringLiteral("Add Pin Number: ") + number
                           : QStringLiteral("Add Pin Number for: ") + name;
            break;
    }
    question += QStringLiteral(" to Mycalls display area ?\r\rContinue ?");
    if (!context_.dialogs || !context_.dialogs->askYesNo(question, this)) return;
    const int range = range_;
    switch (type) {
        case 1:
        case 2:
            Add_MyCalls_Block(identifier, number, range, type, text);
            break;
        case 3:
            Add_MyCalls_Block(identifier, text, range, type, name);
            break;
        case 4:
            Add_MyCalls_Block(identifier, number, range, type, name);
            break;
    }
}

// Takes the lowest free record, so with 1, 2 and 4 in use the new block becomes 3. It returns
// false, with nothing changed, when no slot is left or the first free record has no panel. True
// means the block is on screen; the writes may still be running or fail later, which their
// handlers report.
bool TfrmMyCallsBlocks::Add_MyCalls_Block(const QString& identifier, const QString& number,
                                          int range, int type, const QString& name) {
    if (context_.Free_Slots.Page1 <= 0) return false;
    int block = 0;
    for (int b = 1; b <= AppContext::MyCallsBlocks && !block; ++b)
        if (context_.MyCalls_Records[b].PageID == 0) block = b;
    // Only numbers 1 to 9 have a place on page 1.
    if (block == 0 || block > Page_Blocks) return false;

    MyCalls_Record& r = context_.MyCalls_Records[block];
    r.PageID = 1;
    r.BlockID = block;
    r.MyCallsType = type;
    r.MyCallsID = identifier;
    r.MyCallsNumber = number;
    r.MyCallsName = name;
    r.UserBcc = context_.values.User_Bcc;
    r.RangeID = range;
    --context_.Free_Slots.Page1;
    Save_MyCalls_Block_Entry(1, block, r.UserBcc, name, number, identifier, range, type);
    Zero_Block_Counts(block);

    // The stored condition is keyed by identifier for divisions and departments, and by number for
    // extensions and PINs.
    const QString key = type <= 2 ? identifier : number;
    MyCalls_SQLCMD_Record& s = context_.MyCalls_SQLCMD_Records[block];
    s.BlockID = block;
    s.SQLCommand = Block_SQLCommand();
    s.SQLWhere = Block_SQLWhere(type, key);
    s.Loaded = true;
    Write(
        Save_Block_SQL_Statement(context_.values.User_Bcc, block, s.SQLCommand, range, s.SQLWhere),
        [this](const db::Error& e) {
            context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                             QStringLiteral("Save_MyCalls_Block_Entry..."));
        });

    // The cycle counts the new block next, then goes on from there.
    blockReader_.close();
    AdvCircularProgress1->setVisible(false);
    cycle_.busy = false;
    // State 2 costs one tick and leads to 5, which looks the block up. After adding block 4 the
    // cycle counts 4 and goes on to 9; blocks 1 to 3 wait for the next round.
    cycle_.position = block;
    cycle_.state = 2;
    Show_MyCalls_Blocks();
    Arrange_Blocks();
    return true;
}

// Each failure is logged, but the user gets a box only when the connection is lost.
void TfrmMyCallsBlocks::Save_MyCalls_Block_Entry(int page, int block, const QString& workstation,
                                                 const QString& name, const QString& number,
                                                 const QString& identifier, int range, int type) {
    Write(Save_Block_Display_Statement(page, block, workstation, name, number, identifier, range,
                                       type),
          [this](const db::Error& e) {
              context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                               QStringLiteral("Save_MyCalls_Block_Entry..."));
              // The user's new block, shown but kept nowhere.
              if (e.connectionLost() && context_.dialogs)
                  context_.dialogs->error(
                      Server_Gone_Text(QStringLiteral("The block could not be saved"), e.message()),
                      this);
          });
}

// Frees the record and hides the panel at once, without waiting for the server. A failed delete of
// the display row is warned about and logged, but the panel is not brought back.
void TfrmMyCallsBlocks::Remove_MyCalls_Block(int page, int block) {
    if (block < 1 || block > AppContext::MyCallsBlocks) return;
    MyCalls_Record& r = context_.MyCalls_Records[block];
    // PageID 0 is what marks a record as free. Add_MyCalls_Block searches for it, and the cycle
    // and Show_MyCalls_Blocks skip such records.
    r.PageID = 0;
    r.BlockID = 0;
    r.MyCallsType = 0;
    r.MyCallsID.clear();
    r.MyCallsName.clear();
    r.UserBcc.clear();
    ++context_.Free_Slots.Page1;
    const QString workstation = context_.values.User_Bcc;
    Write(Delete_Block_Display_Statement(workstation, page, block), [this,
                                                                     block](const db::Error& e) {
        if (context_.dialogs)
            context_.dialogs->warning(
                QStringLiteral("Failed to delete BlockID: %1\rIf this problem continues, "
                               "please contact your software support adminstrator.")
                    .arg(block),
                this);
        context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                         QStringLiteral("Cant Delete BlockID MyCalls Display."));
    });
    if (block <= Page_Blocks) panels_[block].panel->setVisible(false);
    if (blockCounting_ == block) AdvCircularProgress1->setVisible(false);
    Write(Delete_Block_SQL_Statement(workstation, block));
    MyCalls_SQLCMD_Record& s = context_.MyCalls_SQLCMD_Records[block];
    s = MyCalls_SQLCMD_Record{};
}

// Starts a statement without waiting and calls failed, if given, on an error. When the statement
// cannot even be started, failed runs before Write returns, the write is not counted and
// writesFinished is not emitted for it.
void TfrmMyCallsBlocks::Write(const Dashboard_Statement& statement,
                              std::function<void(const db::Error&)> failed) {
    db::AsyncQuery* q = nullptr;
    try {
        q = context_.session().execAsync(statement.sql, statement.params);
    } catch (const db::Error& e) {
        if (failed) failed(e);
        return;
    }
    ++pendingWrites_;
    // With this widget as parent, a query still running when the widget is destroyed goes with it.
    q->setParent(this);
    connect(q, &db::AsyncQuery::done, this, [this, q, failed] {
        if (q->error() && failed) failed(*q->error());
        q->deleteLater();
        // Counted down after the failure handler, so writesFinished comes when the last write has
        // ended and its error has been reported.
        if (--pendingWrites_ == 0) emit writesFinished();
    });
}

// Builds a title such as "Ext: [204]- Reception" and returns it, setting the labels only for
// blocks that have a panel. The record is read before that test, so block must be a valid record
// index.
QString TfrmMyCallsBlocks::Set_Block_Title(int block) {
    const MyCalls_Record& r = context_.MyCalls_Records[block];
    QString prefix;
    switch (r.MyCallsType) {
        case 1:
            prefix = QStringLiteral("Div: ");
            break;
        case 2:
            prefix = QStringLiteral("Dep: ");
            break;
        case 3:
            prefix = QStringLiteral("Ext: ");
            break;
        case 4:
            prefix = QStringLiteral("Pin: ");
            break;
    }
    const bool pin = r.MyCallsType == 4;
    const QString number = !pin ? r.MyCallsNumber
                           : !Sees_Real_Pins(context_.values.Password_Level)
                               ? QStringLiteral("*****")
                               : Block_Pin_Number(context_, r);
    const QString title =
        prefix + QLatin1Char('[') + number + QStringLiteral("]- ") + r.MyCallsName;
    if (block >= 1 && block <= Page_Blocks) {
        panels_[block].title->setText(title);
        panels_[block].range->setText(Dashboard_Range_Name(r.RangeID));
    }
    return title;
}

// Shows the panels of used records but hides none. Start_Live_Stats hides them all first, so that
// panels of freed records do not linger.
void TfrmMyCallsBlocks::Show_MyCalls_Blocks() {
    for (int b = 1; b <= AppContext::MyCallsBlocks; ++b) {
        const MyCalls_Record& r = context_.MyCalls_Records[b];
        if (r.PageID != 1 || b > Page_Blocks) continue;
        cxPageControl_Sheets->setVisible(true);
        cxPageControl_Sheets->setTabVisible(0, true);
        panels_[b].panel->setVisible(true);
        Set_Block_Title(b);
    }
}

// Places the panels column by column: blocks 1 to 3 fill the left column and block 4 starts the
// middle one. With a page of 900 by 600 each panel is 292 by 195, the lefts are 4, 304 and 604 and
// the tops 5, 203 and 400. It also brings page 1 to the front each time.
void TfrmMyCallsBlocks::Arrange_Blocks() {
    const int W = cxTabSheet_Page1->width();
    const int H = cxTabSheet_Page1->height();
    const int h = H / 3 - 5;
    const int w = W / 3 - 8;
    const int lefts[] = {4, (W - w) / 2, W - 4 - w};
    const int tops[] = {5, H / 2 - h / 2, H - H / 3};
    for (int b = 1; b <= Page_Blocks; ++b)
        panels_[b].panel->setGeometry(lefts[(b - 1) / 3], tops[(b - 1) % 3], w, h);
    cxPageControl_Sheets->setCurrentIndex(0);
    // The ring goes to the right of the block being counted, centred on its height, and is held
    // inside the page's right edge for the last column. It is placed only while visible, so it
    // must be shown before this runs.
    if (blockCounting_ >= 1 && blockCounting_ <= Page_Blocks && AdvCircularProgress1->isVisible()) {
        const QRect g = panels_[blockCounting_].panel->geometry();
        AdvCircularProgress1->move(qMin(g.right() + 5, W - AdvCircularProgress1->width()),
                                   g.top() + g.height() / 2 - AdvCircularProgress1->height() / 2);
        AdvCircularProgress1->raise();
    }
}

void TfrmMyCallsBlocks::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange_Blocks();
}

bool TfrmMyCallsBlocks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cxTabSheet_Page1 && event->type() == QEvent::Resize) Arrange_Blocks();
    return QWidget::eventFilter(watched, event);
}

// Resets the labels alone; the counts in context_.Block_Counts stay as they are.
void TfrmMyCallsBlocks::Zero_Block_Counts(int block) {
    if (block < 1 || block > Page_Blocks) return;
    for (QLabel* l : panels_[block].counts) {
        l->setText(QStringLiteral("0"));
        l->setAlignment(Qt::AlignCenter);
    }
}

void TfrmMyCallsBlocks::Show_Block_Counts(int block) {
    if (block < 1 || block > Page_Blocks) return;
    const Block_Count& c = context_.Block_Counts[block];
    panels_[block].counts[0]->setText(QString::number(c.InBound));
    panels_[block].counts[1]->setText(QString::number(c.OutBound));
    panels_[block].counts[2]->setText(QString::number(c.Unanswered));
    for (QLabel* l : panels_[block].counts) l->setAlignment(Qt::AlignCenter);
}

// Enters the page afresh: it rereads the pickers, asks for the totals, rebuilds the panels from
// the records and starts counting at block 1.
void TfrmMyCallsBlocks::Start_Live_Stats() {
    Read_Picker_Lists(1);
    emit totalsWanted(range_);
    cxPageControl_Sheets->setVisible(false);
    for (int b = 1; b <= Page_Blocks; ++b) panels_[b].panel->setVisible(false);
    Show_MyCalls_Blocks();
    Arrange_Blocks();
    for (int b = 1; b <= Page_Blocks; ++b) {
        Zero_Block_Counts(b);
        // Overwrites the zeros with the last stored counts, so the blocks show those until the new
        // round reaches them.
        Show_Block_Counts(b);
    }
    // The old read is closed before the cycle is reset. Its answer would set state 7 and clear
    // busy, and so disturb the step of the new round.
    blockReader_.close();
    AdvCircularProgress1->setVisible(false);
    cycle_ = Block_Cycle{1, 5, false, cycle_.idle};
    Timer_MyCallsSQL.start();
    Timer_MyCallBlock_Updates.start();
}

// Starts a new round at block 1 without touching pickers or panels, so the old counts stay visible
// until each block is replaced.
void TfrmMyCallsBlocks::Refresh_Live_Stats() {
    BusyCursor busy;
    emit totalsWanted(range_);
    blockReader_.close();
    AdvCircularProgress1->setVisible(false);
    cycle_.busy = false;
    cycle_.position = 1;
    cycle_.state = 5;
    Timer_MyCallsSQL.start();
    Timer_MyCallBlock_Updates.start();
}

// Moves to the next block, or to rest after the ninth: position 9 becomes 10, which gives state 1.
void TfrmMyCallsBlocks::Advance() {
    ++cycle_.position;
    cycle_.state = cycle_.position < 10 ? 5 : 1;
}

// One step per tick. A used block passes states 5, 6, 8, 7 and 9, so five ticks or 2.5 seconds
// plus any longer wait for its read; an unused one passes 5 and 10. Nine unused blocks therefore
// take 18 ticks, about 9 seconds.
void TfrmMyCallsBlocks::Timer_MyCallsSQLTimer() {
    if (cycle_.busy) return;
    cycle_.busy = true;
    const int block = cycle_.position;
    switch (cycle_.state) {
        case 2:
            cycle_.state = 5;
            break;
        case 5: {
            // The reference is bound before the position is tested, so the index is clamped first.
            const MyCalls_Record& r = context_.MyCalls_Records[qBound(1, block, 20)];
            if (block >= 1 && block <= AppContext::MyCallsBlocks && r.PageID == 1 &&
                r.UserBcc == context_.values.User_Bcc) {
                // Extensions are counted by number, the other types by identifier. The range is
                // the panel's current range_, not the RangeID stored with the block.
                const QString key = r.MyCallsType == 3 ? r.MyCallsNumber : r.MyCallsID;
                blockStatement_ = Block_Statement(r.MyCallsType, key,
                                                  Build_Range_Where(range_, context_.now().date()));
                blockCounting_ = block;
                // An empty statement means there is nothing to run, and state 10 passes over the
                // block with its shown counts unchanged.
                cycle_.state = blockStatement_.sql.isEmpty() ? 10 : 6;
            } else {
                cycle_.state = 10;
            }
            break;
        }
        case 6:
            AdvCircularProgress1->setVisible(block <= Page_Blocks);
            // Arrange_Blocks places the ring only once it is visible, hence this call right after
            // showing it.
            Arrange_Blocks();
            cycle_.state = 8;
            break;
        case 8:
            // The flag stays set until the count is in; ticks meanwhile do nothing.
            blockReader_.start(
                context_.reportSession(), blockStatement_,
                [this, block](const db::Result& rows) {
                    const Graph_Counters c = Read_Counters(rows);
                    // The counts are stored under the block number captured at the start. The
                    // labels follow two ticks later, in state 9.
                    context_.Block_Counts[block] = {1, block, int(c.InBound), int(c.OutBound),
                                                    int(c.Unanswered)};
                    cycle_.state = 7;
                    cycle_.busy = false;
                },
                [this](const db::Error&) {
                    // Tried again at the next tick; the other blocks keep their counts.
                    cycle_.busy = false;
                });
            // Returns past the reset at the end, which would let the next tick start the same read
            // again.
            return;
        case 7:
            cycle_.state = 9;
            break;
        case 9:
            Show_Block_Counts(block);
            AdvCircularProgress1->setVisible(false);
            Advance();
            break;
        case 10:
            Advance();
            break;
        default:
            break;  // 1: idle
    }
    cycle_.busy = false;
}

// Waits out the rest between rounds. Ticks count only in state 1: ten raise idle from 0 to 10 and
// the eleventh refreshes, about 5.5 seconds after a round ends.
void TfrmMyCallsBlocks::Timer_MyCallBlock_UpdatesTimer() {
    if (cycle_.state != 1) return;
    if (cycle_.idle < 10) {
        ++cycle_.idle;
    } else {
        Refresh_Live_Stats();
        cycle_.idle = 0;
    }
}

// isVisibleTo asks whether the panel would show if this widget were shown, so the answer does not
// depend on the window being open.
bool TfrmMyCallsBlocks::blockVisible(int block) const {
    return block >= 1 && block <= Page_Blocks && panels_[block].panel->isVisibleTo(this);
}
QString TfrmMyCallsBlocks::blockTitle(int block) const {
    return block >= 1 && block <= Page_Blocks ? panels_[block].title->text() : QString();
}
QStringList TfrmMyCallsBlocks::blockCounts(int block) const {
    if (block < 1 || block > Page_Blocks) return {};
    QStringList out;
    for (const QLabel* l : panels_[block].counts) out << l->text();
    return out;
}
QRect TfrmMyCallsBlocks::blockGeometry(int block) const {
    return block >= 1 && block <= Page_Blocks ? panels_[block].panel->geometry() : QRect();
}
bool TfrmMyCallsBlocks::ringVisible() const {
    return AdvCircularProgress1->isVisibleTo(this);
}
