/*
 * Shows four pages of extensions with their call figures and keeps them current through a small
 * state machine. A 200 ms timer moves the cycle from a start delay through loading the pages,
 * laying out the visible one and counting its calls, after which it rests; a one-second timer
 * sends it back to the layout step once a minute. Members and figures live in AppContext, and the
 * tables are redrawn from there. A tick that starts a read leaves the cycle busy until a callback
 * reaches Finish. The constructor starts no timer, so nothing is loaded before Start_Call_Centre.
 */
#include "remote_client/dashboards/CallCentre.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/db/result.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/dashboards/AddEdit_CCMember.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

const char* const Source = "frmLiveGraphs";

// The box of a user's action whose statement could not reach the server.
QString Server_Gone(const db::Error& e) {
    return Server_Gone_Text(QStringLiteral("The call centre could not be changed"), e.message());
}
// No case of the tick's switch matches this state, so ticks pass without work until the minute
// refresh, a change of tab or range, or an add or remove puts the cycle back to 9.
constexpr int Idle = 11;

QLabel* valueLabel(const QString& name, QWidget* parent) {
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    l->setFont(f);
    return l;
}

}  // namespace

bool Call_Centre_Can_Edit(int level) {
    return level == 5 || level == 9;
}

// Captions in column order, which Show_Member_Row must follow. Show_Totals works on a copy and
// replaces entries 3 to 5 there with captions that carry the page's sums.
const QStringList& TfrmCallCentre::Column_Captions() {
    static const QStringList captions = {
        QStringLiteral("Extension"),    QStringLiteral("First Name"),
        QStringLiteral("Last Name"),    QStringLiteral("Incoming"),
        QStringLiteral("Unanswered"),   QStringLiteral("Outgoing"),
        QStringLiteral("Talk Time"),    QStringLiteral("Ave Talk Time"),
        QStringLiteral("Service Level")};
    return captions;
}

TfrmCallCentre::TfrmCallCentre(AppContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Range:"), this));
    cmbDateRange = new QComboBox(this);
    cmbDateRange->setObjectName(QStringLiteral("cmbDateRange"));
    cmbDateRange->addItems(Centre_Range_Names());
    cmbDateRange->setCurrentIndex(0);
    cmbDateRange->setMinimumWidth(150);
    bar->addWidget(cmbDateRange);

    const QDate today = context_.now().date();
    // The value goes in through the constructor, before dateTimeChanged is connected, so building
    // a picker does not run Range_Changed, which needs both pickers and the refusal label.
    auto picker = [this, bar](const char* name, const char* caption, const QDateTime& value) {
        auto* e = new QDateTimeEdit(value, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
        e->setVisible(false);
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(e);
        l->setVisible(false);
        connect(e, &QDateTimeEdit::dateTimeChanged, this, [this] { Range_Changed(); });
        // The caption label is not kept in a member, so it follows the selector through a
        // connection of its own; cmbDateRangeChange handles the pickers themselves.
        connect(cmbDateRange, &QComboBox::currentIndexChanged, l,
                [l](int i) { l->setVisible(i == Centre_Custom_Range); });
        bar->addWidget(l);
        bar->addWidget(e);
        return e;
    };
    dtpCustom_From = picker("dtpCustom_From", "From:", Custom_Range_Default_From(today));
    dtpCustom_To = picker("dtpCustom_To", "To:", Custom_Range_Default_To(today));
    lblLabel_Custom_Refused = new QLabel(this);
    lblLabel_Custom_Refused->setObjectName(QStringLiteral("lblLabel_Custom_Refused"));
    lblLabel_Custom_Refused->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblLabel_Custom_Refused->setWordWrap(true);
    lblLabel_Custom_Refused->setVisible(false);
    bar->addStretch(1);

    bar->addWidget(new QLabel(QStringLiteral("Next Refresh:"), this));
    lblLabel_NextRefresh = new QLabel(QStringLiteral("- - - - "), this);
    lblLabel_NextRefresh->setObjectName(QStringLiteral("lblLabel_NextRefresh"));
    lblLabel_NextRefresh->setMinimumWidth(40);
    bar->addWidget(lblLabel_NextRefresh);
    btnAddMember = new QPushButton(QStringLiteral("Add"), this);
    btnAddMember->setObjectName(QStringLiteral("btnAddMember"));
    btnAddMember->setEnabled(false);
    bar->addWidget(btnAddMember);
    cmdRemove = new QPushButton(QStringLiteral("Remove"), this);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdRemove->setVisible(false);
    bar->addWidget(cmdRemove);
    lblLabel_Select_ExtNum = new QLabel(this);
    lblLabel_Select_ExtNum->setObjectName(QStringLiteral("lblLabel_Select_ExtNum"));
    lblLabel_Select_ExtNum->setVisible(false);
    layout->addLayout(bar);
    // On a line of its own, so a long message never widens the dashboard.
    layout->addWidget(lblLabel_Custom_Refused);

    cxPageControl_Display = new QTabWidget(this);
    cxPageControl_Display->setObjectName(QStringLiteral("cxPageControl_Display"));
    // Tabs count from 1, like PageNumber in the database, so entry 0 of grids_, totals_ and
    // missed_ stays null and must not be used.
    for (int tab = 1; tab <= Tabs; ++tab)
        cxPageControl_Display->addTab(Build_Tab(tab), QStringLiteral("  Page %1     ").arg(tab));
    layout->addWidget(cxPageControl_Display, 1);

    Timer_CallCenter.setInterval(200);
    Timer_MyCallCenter.setInterval(1000);
    // Connected after the range names and tabs are in place: adding the first of them changes the
    // current index, which would run these handlers while the page is still being built.
    connect(&Timer_CallCenter, &QTimer::timeout, this, &TfrmCallCentre::Timer_CallCenterTimer);
    connect(&Timer_MyCallCenter, &QTimer::timeout, this, &TfrmCallCentre::Timer_MyCallCenterTimer);
    connect(btnAddMember, &QPushButton::clicked, this, &TfrmCallCentre::btnAddMemberClick);
    connect(cmdRemove, &QPushButton::clicked, this, &TfrmCallCentre::cmdRemoveClick);
    connect(cxPageControl_Display, &QTabWidget::currentChanged, this,
            &TfrmCallCentre::cxPageControl_DisplayChange);
    connect(cmbDateRange, &QComboBox::currentIndexChanged, this,
            &TfrmCallCentre::cmbDateRangeChange);
}

TfrmCallCentre::~TfrmCallCentre() = default;

// Sets totals_, missed_ and grids_ for the tab before calling Lay_Out_Tab, which writes through
// all three. The table's own headers are hidden and its row 0 serves as the caption row, so
// members start at row 1.
QWidget* TfrmCallCentre::Build_Tab(int tab) {
    auto* sheet = new QWidget(this);
    sheet->setObjectName(QStringLiteral("cxTabSheet_P%1").arg(tab));
    auto* layout = new QVBoxLayout(sheet);
    auto* strip = new QFrame(sheet);
    strip->setObjectName(QStringLiteral("Panel%1").arg(65 + tab));
    strip->setFrameShape(QFrame::StyledPanel);
    auto* s = new QHBoxLayout(strip);
    s->addWidget(new QLabel(QStringLiteral("Total Calls"), strip));
    totals_[tab] = valueLabel(QStringLiteral("lblLabel_pg%1_total").arg(tab), strip);
    s->addWidget(totals_[tab]);
    s->addStretch(1);
    s->addWidget(new QLabel(QStringLiteral("Missed Calls"), strip));
    missed_[tab] = valueLabel(QStringLiteral("lblLabel_pg%1_missed").arg(tab), strip);
    s->addWidget(missed_[tab]);
    s->addStretch(1);
    s->addWidget(new QLabel(QStringLiteral("Ave Call Duration"), strip));
    layout->addWidget(strip);

    auto* grid = new QTableWidget(1, Columns, sheet);
    grid->setObjectName(QStringLiteral("AdvStringGrid_Pg%1").arg(tab));
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(grid, &QTableWidget::cellClicked, this,
            [this, tab](int row, int) { AdvStringGrid_ClickCell(tab, row); });
    grids_[tab] = grid;
    layout->addWidget(grid, 1);
    Lay_Out_Tab(tab);
    return sheet;
}

int TfrmCallCentre::visibleTab() const {
    return cxPageControl_Display->currentIndex() + 1;
}

QString TfrmCallCentre::selectedNumber() const {
    return lblLabel_Select_ExtNum->text();
}

// A row outside the table gives an empty list, while a cell that has no item gives an empty
// string, so an existing row has Columns entries whatever its cells hold.
QStringList TfrmCallCentre::rowTexts(int tab, int row) const {
    QStringList texts;
    QTableWidget* g = grids_[tab];
    if (row < 0 || row >= g->rowCount()) return texts;
    for (int c = 0; c < Columns; ++c)
        texts << (g->item(row, c) ? g->item(row, c)->text() : QString());
    return texts;
}

Range_Where TfrmCallCentre::Centre_Range() const {
    return Centre_Range_Where(cmbDateRange->currentIndex(), context_.now().date(),
                              dtpCustom_From->dateTime(), dtpCustom_To->dateTime());
}

// Levels other than 1, 5 and 9 leave the Add button as it is, which is disabled after
// construction. The countdown starts afresh here but the cycle's state does not, so a second call
// does not load the members again.
void TfrmCallCentre::Start_Call_Centre() {
    const int level = context_.values.Password_Level;
    if (Call_Centre_Can_Edit(level))
        btnAddMember->setEnabled(true);
    else if (level == 1)
        btnAddMember->setEnabled(false);
    Timer_CallCenter.start();
    cycle_.countdown = 0;
    lblLabel_NextRefresh->setText(QString::number(60));
    Timer_MyCallCenter.start();
}

// Does at most one step of the cycle. The busy flag is cleared at the end for steps that finish at
// once; the load and count steps return early instead and leave that to Finish, so no tick starts
// a second read over a running one.
void TfrmCallCentre::Timer_CallCenterTimer() {
    if (cycle_.busy) return;
    cycle_.busy = true;
    switch (cycle_.state) {
        case 0:
            // Ten ticks of 200 ms put the first read about two seconds after the start.
            if (++cycle_.delay >= 10) {
                cycle_.delay = 0;
                // Members read earlier in the run are kept, not read again.
                cycle_.state = context_.CallCentre_Members.Loaded ? 9 : 5;
            }
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            // States 5 to 8 stand for tabs 1 to 4; state 7, for example, loads tab 3.
            Load_Tab(cycle_.state - 4);
            return;  // the read ends the tick's work
        case 9:
            // Members that could not be read are tried again first.
            if (!context_.CallCentre_Members.Loaded) {
                cycle_.state = 5;
                break;
            }
            // Draws the members with the figures memory already holds, so a changed tab or list
            // shows before the count, which begins on a later tick.
            Lay_Out_Tab(visibleTab());
            cycle_.state = 10;
            break;
        case 10:
            Recount_Tab(visibleTab());
            return;
        default:
            break;
    }
    cycle_.busy = false;
}

// The one way out of a read: sets the next state and lets ticks work again. A path that ends a
// read without coming here would leave the cycle stopped, as the tick returns while busy is set.
void TfrmCallCentre::Finish(int next) {
    cycle_.state = next;
    cycle_.busy = false;
}

// Reads one tab's members and moves on to the next tab's state; the last tab goes to layout
// instead. Loaded is set after the fourth tab alone, so a failure part of the way makes the next
// refresh start again from tab 1.
void TfrmCallCentre::Load_Tab(int tab) {
    // A repeated load appends to the lists, so rows left by an earlier, incomplete one are dropped
    // for every page first; otherwise those members would appear twice.
    if (tab == 1)
        for (auto& members : context_.CallCentre_Members.Pages) members.clear();
    const Dashboard_Statement s = Centre_Members_Statement(tab, context_.values.User_Bcc);
    nxQuery_CallCenter.start(
        context_.session(), s,
        [this, tab](const db::Result& r) {
            auto& members = context_.CallCentre_Members.Pages[tab];
            for (int row = 0; row < r.rows(); ++row) {
                MyCallCenterMember_Record m;
                m.ExtensionID = r.text(row, 0);
                m.FirstName = r.text(row, 1);
                m.LastName = r.text(row, 2);
                m.Number = r.text(row, 3);
                members.append(m);
            }
            if (tab == Tabs) context_.CallCentre_Members.Loaded = true;
            Finish(tab == Tabs ? 9 : cycle_.state + 1);
        },
        [this](const db::Error& e) {
            context_.logbook().Log_Exception(
                QString::fromLatin1(Source), e.message(),
                QStringLiteral("SQL Query Failed: Load_Centre_Members"));
            // Read again with the next refresh, not at every tick.
            Finish(Idle);
        });
}

// The table row is one ahead of the list index because of the caption row: row 1 shows member 0.
// Three name cells and six figure cells must together make up Columns, or the loop would read past
// the list.
void TfrmCallCentre::Show_Member_Row(int tab, int row) {
    QTableWidget* g = grids_[tab];
    const MyCallCenterMember_Record& m = context_.CallCentre_Members.Pages[tab][row - 1];
    const QStringList counts =
        m.Counted ? Member_Figure_Texts({m.Inbound, m.Outbound, m.UnAnswered, m.TalkSeconds})
                  : Failed_Figure_Texts();
    const QStringList texts = QStringList{m.Number, m.FirstName, m.LastName} + counts;
    for (int c = 0; c < Columns; ++c) {
        auto* item = new QTableWidgetItem(texts[c]);
        item->setTextAlignment(Qt::AlignCenter);
        // The table takes ownership of the item and deletes the one that was in the cell, so
        // redrawing does not pile up items.
        g->setItem(row, c, item);
    }
}

// Sums the page's members afresh for the two labels and the caption row. With 12 incoming calls,
// for example, column 3 reads "Incoming - 12".
void TfrmCallCentre::Show_Totals(int tab) {
    const Centre_Totals t = Sum_Centre_Page(context_.CallCentre_Members.Pages[tab]);
    totals_[tab]->setText(QString::number(t.total));
    missed_[tab]->setText(QString::number(t.missed));
    QTableWidget* g = grids_[tab];
    QStringList header = Column_Captions();
    header[3] = QStringLiteral("Incoming - %1").arg(t.incoming);
    header[4] = QStringLiteral("Unanswered - %1").arg(t.missed);
    header[5] = QStringLiteral("Outgoing - %1").arg(t.outgoing);
    for (int c = 0; c < Columns; ++c) {
        auto* item = new QTableWidgetItem(header[c]);
        item->setTextAlignment(Qt::AlignCenter);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
        item->setBackground(palette().button());
        g->setItem(0, c, item);
    }
}

// Resizing to the members plus the caption row also drops rows left over from a longer list, such
// as after a removal.
void TfrmCallCentre::Lay_Out_Tab(int tab) {
    QTableWidget* g = grids_[tab];
    const auto& members = context_.CallCentre_Members.Pages[tab];
    g->setRowCount(members.size() + 1);
    for (int row = 1; row <= members.size(); ++row) Show_Member_Row(tab, row);
    Show_Totals(tab);
}

// Counts the calls of all the tab's members in one statement and writes the result into memory
// before redrawing. On each path Finish runs before recounted is emitted, so a receiver finds the
// cycle already at rest.
void TfrmCallCentre::Recount_Tab(int tab) {
    auto& members = context_.CallCentre_Members.Pages[tab];
    const Range_Where range = Centre_Range();
    if (members.isEmpty() || range.empty()) {
        // Nothing to count, or a custom range that cannot be counted.
        Finish(Idle);
        emit recounted(tab);
        return;
    }
    QStringList numbers;
    for (const auto& m : members) numbers << m.Number;
    ++countReads_;
    nxQuery_CallCenter.start(
        context_.reportSession(), Centre_Count_Statement(numbers, range),
        [this, tab](const db::Result& r) {
            const QHash<QString, Member_Figures> figures = Read_Centre_Figures(r);
            for (auto& m : context_.CallCentre_Members.Pages[tab]) {
                // Matched by number and not by position, since the list can change while the
                // statement runs. A number without calls in the range has no row in the result and
                // takes the default figures.
                const Member_Figures f = figures.value(m.Number);
                m.Inbound = f.Inbound;
                m.Outbound = f.Outbound;
                m.UnAnswered = f.UnAnswered;
                m.TalkSeconds = f.TalkSeconds;
                m.Counted = true;
            }
            Lay_Out_Tab(tab);
            Finish(Idle);
            emit recounted(tab);
        },
        [this, tab](const db::Error& e) {
            // Marks the members as not counted, so the redraw shows dashes and old figures are not
            // mistaken for those of the chosen range.
            for (auto& m : context_.CallCentre_Members.Pages[tab]) m.Counted = false;
            Lay_Out_Tab(tab);
            context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                             QStringLiteral("SQL Query Failed: Count_Member"));
            Finish(Idle);
            emit recounted(tab);
        });
}

// The countdown runs from 0 to 59 and the label shows what is left: 1 reads as 59, 59 reads as 1,
// and the next tick wraps to 0, shows 60 and asks for a refresh.
void TfrmCallCentre::Timer_MyCallCenterTimer() {
    if (++cycle_.countdown > 59) {
        cycle_.countdown = 0;
        cycle_.state = 9;
    }
    lblLabel_NextRefresh->setText(QString::number(60 - cycle_.countdown));
}

// The start delay, the loads and the layout step need nothing here: they lead to a recount that
// reads the tab and range when it begins.
void TfrmCallCentre::Refresh_Now() {
    if (cycle_.state == Idle) {
        cycle_.state = 9;
    } else if (cycle_.state == 10 && nxQuery_CallCenter.busy()) {
        nxQuery_CallCenter.close();
        // The tick that began the closed recount left busy set; without Finish the timer would
        // keep returning at its first line.
        Finish(9);
    }
}

void TfrmCallCentre::cxPageControl_DisplayChange(int) {
    // The selected number belongs to the tab just left, while a removal acts on the visible tab,
    // so a row must be clicked again before Remove is offered.
    cmdRemove->setVisible(false);
    Refresh_Now();
}

// Serves both the selector and the pickers. Leaving the custom range empties the refusal text and
// so hides an old message; a refused range starts no recount, and the figures on show stay until
// the next one.
void TfrmCallCentre::Range_Changed() {
    const bool custom = cmbDateRange->currentIndex() == Centre_Custom_Range;
    const QString refusal =
        custom ? Custom_Range_Refusal(dtpCustom_From->dateTime(), dtpCustom_To->dateTime())
               : QString();
    lblLabel_Custom_Refused->setText(refusal);
    lblLabel_Custom_Refused->setVisible(!refusal.isEmpty());
    if (refusal.isEmpty()) Refresh_Now();
}

void TfrmCallCentre::cmbDateRangeChange(int index) {
    dtpCustom_From->setVisible(index == Centre_Custom_Range);
    dtpCustom_To->setVisible(index == Centre_Custom_Range);
    Range_Changed();
}

// Column 0 holds the member's number, which the hidden label keeps for cmdRemoveClick. A missing
// cell leaves it empty.
void TfrmCallCentre::AdvStringGrid_ClickCell(int tab, int row) {
    QTableWidgetItem* item = grids_[tab]->item(row, 0);
    lblLabel_Select_ExtNum->setText(item ? item->text() : QString());
    cmdRemove->setVisible(Call_Centre_Can_Edit(context_.values.Password_Level));
}

void TfrmCallCentre::btnAddMemberClick() {
    TfrmAddEdit_CCMember window(context_, this);
    window.pageSelector()->setCurrentIndex(0);
    context_.Show_Modal(window);
    // Set however the window was closed, so a member added there shows at the next free tick.
    cycle_.state = 9;
}

// Removes one member after the user's consent; without a dialog service there is nobody to ask and
// nothing is removed. The statement runs directly on the session, apart from the cycle's reader.
void TfrmCallCentre::cmdRemoveClick() {
    const QString number = lblLabel_Select_ExtNum->text();
    if (!context_.dialogs ||
        !context_.dialogs->askYesNo(QStringLiteral("Do you want to Remove Extension: ") + number +
                                        QStringLiteral("\r\rContinue ?"),
                                    this))
        return;
    const int tab = visibleTab();
    try {
        // The first of this workstation's rows of the tab with that number.
        const Dashboard_Statement remove =
            Remove_Centre_Member_Statement(tab, context_.values.User_Bcc, number);
        const db::Result r = context_.session().exec(remove.sql, remove.params);
        // The statement returns the deleted row, so the list in memory changes after the server
        // has confirmed a deletion; with no row returned it stays as it was.
        if (r.rows() > 0) Remove_Centre_Member(context_.CallCentre_Members.Pages[tab], number);
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(QString::fromLatin1(Source), e.message(),
                                         QStringLiteral("SQL Query Failed: Remove_Centre_Member"));
        // Other database errors are logged without a box.
        if (e.connectionLost() && context_.dialogs) context_.dialogs->error(Server_Gone(e), this);
    }
    cycle_.state = 9;
}
