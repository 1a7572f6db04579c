/*
 * Shows the calls behind one dashboard total in a grid. The constructor builds the widgets and
 * restores the window's placement, showing the window applies column switches and stored widths,
 * and a short single-shot timer then starts the read. The reader's handlers fill or clear the
 * model, set loaded_ and emit populated(), so a caller learns of the end in the same way for rows
 * and for failure.
 */
#include "remote_client/dashboards/LiveDashView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

const char* const Placement_File = "ScreenView.ini";
constexpr int Placement =
    PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
const char* const Source = "frmLiveDashView";

}  // namespace

const QList<Live_Column>& TfrmLiveDashView::Columns() {
    // The panel's columns under this grid's names: "Name" by its switch, the
    // cost column plain "Cost", and no VAT column.
    static const QList<Live_Column> columns = [] {
        QList<Live_Column> c;
        const QString panel = QStringLiteral("cxGrid_LiveDisplay");
        // Each column is taken by value, so the changes below leave the shared list of the live
        // grids as it is.
        for (Live_Column x : Live_Display_Columns()) {
            if (x.field == QLatin1String("Show_CallCostVAT")) continue;
            if (x.field == QLatin1String("DestinationName")) {
                x.rule = Live_Column_Rule::Switch;
                x.setting = &LiveDisplay_Record::Display_Name;
            }
            if (x.field == QLatin1String("Show_CallCost")) x.caption = QStringLiteral("Cost");
            // Only the leading grid name is exchanged and the rest of the object name is kept, so
            // column() finds these columns under this grid's own prefix.
            if (x.objectName.startsWith(panel))
                x.objectName =
                    QStringLiteral("cxGrid_LiveRecords") + x.objectName.mid(panel.size());
            c << x;
        }
        return c;
    }();
    return columns;
}

TfrmLiveDashView::TfrmLiveDashView(AppContext& context, Dashboard_Statement statement,
                                   QString titleWord, QWidget* parent)
    : QDialog(parent),
      context_(context),
      statement_(std::move(statement)),
      titleWord_(std::move(titleWord)),
      model_(Columns()) {
    // The model is already filled with its columns by the initialiser list, which is why the grid
    // can be set up from model_.columns() below.
    setObjectName(QStringLiteral("frmLiveDashView"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    AdvReflectionLabel_AddExt = Window_Heading(QStringLiteral("View Live Calls - "), this);
    AdvReflectionLabel_AddExt->setObjectName(QStringLiteral("AdvReflectionLabel_AddExt"));
    layout->addWidget(AdvReflectionLabel_AddExt);

    cxGrid_LiveRecords = new QTableView(this);
    cxGrid_LiveRecords->setObjectName(QStringLiteral("cxGrid_LiveRecords"));
    Setup_Live_Grid(cxGrid_LiveRecords, &model_, model_.columns());
    layout->addWidget(cxGrid_LiveRecords, 1);

    const LiveDisplay_Record& s = context_.LiveDisplay_Settings;
    model_.setHighlighting(
        [this](Live_Highlight kind, const QString& text) {
            // Answers yes for costs only; a duration or ring text gets no highlight from this
            // test, although their colours are passed along.
            return kind == Live_Highlight::Cost && Cost_Highlighted(text);
        },
        s.Highlight_CostColor, s.Highlight_DurationColor, s.Highlight_RingColor);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setMinimumWidth(90);
    footer->addWidget(cmdClose);
    layout->addLayout(footer);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmLiveDashView::cmdCloseClick);

    Timer_Update.setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update.setInterval(250);
    // Fires once for each start, so the statement is not repeated while the window stays open.
    Timer_Update.setSingleShot(true);
    connect(&Timer_Update, &QTimer::timeout, this, &TfrmLiveDashView::Timer_UpdateTimer);

    resize(1200, 640);
    PlacementStore(QString::fromLatin1(Placement_File)).restore(this, Placement);
}

// The placement is saved while the widget is still whole. After this body the members go in
// reverse order of declaration, so reader_ stops a running read before model_, which its handlers
// use, is destroyed.
TfrmLiveDashView::~TfrmLiveDashView() {
    PlacementStore(QString::fromLatin1(Placement_File)).save(this, Placement);
}

int TfrmLiveDashView::column(const QString& objectName) const {
    return Live_Column_Index(model_.columns(), objectName);
}

// An unknown object name gives a negative index and counts as not visible.
bool TfrmLiveDashView::columnVisible(const QString& objectName) const {
    const int c = column(objectName);
    return c >= 0 && !cxGrid_LiveRecords->isColumnHidden(c);
}

QString TfrmLiveDashView::heading() const {
    return AdvReflectionLabel_AddExt->text();
}

void TfrmLiveDashView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; acting on them would start the timer and the read again.
    if (!event->spontaneous()) FormShow();
}

void TfrmLiveDashView::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  View Live Calls"));
    AdvReflectionLabel_AddExt->setText(QStringLiteral("View Live Calls - ") + titleWord_);

    // The present visibility is the starting point: the switches alter this list according to the
    // settings and password level, and the result is written back in one go.
    QList<bool> visible = Live_Grid_Visibility(cxGrid_LiveRecords);
    Apply_Live_Column_Switches(model_.columns(), context_.LiveDisplay_Settings,
                               context_.values.Password_Level, visible);
    Set_Live_Grid_Visibility(cxGrid_LiveRecords, visible);

    // Stored widths only where this workstation has a row, and only above 0.
    const LiveDisplay_Widths& w = context_.LiveDisplay_ColumnWidths;
    if (w.Widths_Present) {
        for (int c = 0; c < model_.columns().size(); ++c) {
            // Widths are looked up by the column's slot and not by its position c, so leaving out
            // the VAT column does not shift the widths of the columns after it. A slot outside 0
            // to 19 is passed over.
            const int slot = model_.columns()[c].slot;
            if (slot >= 0 && slot <= 19 && w.Column_Width[slot] > 0)
                cxGrid_LiveRecords->setColumnWidth(c, w.Column_Width[slot]);
        }
    }
    Timer_Update.start();
}

void TfrmLiveDashView::Timer_UpdateTimer() {
    // The slot is public and may be called directly; stopping the timer then cancels a pending
    // tick that would run the statement a second time.
    Timer_Update.stop();
    Populate_LiveCalls(statement_);
}

void TfrmLiveDashView::cmdCloseClick() {
    close();
}

// Returns as soon as the read is started; the outcome arrives through one of the two handlers. A
// second call replaces a read still running, whose handlers are then not called.
void TfrmLiveDashView::Populate_LiveCalls(const Dashboard_Statement& statement) {
    // Shared because both handlers hold the same cursor object and std::function needs callables
    // that can be copied.
    auto busy = std::make_shared<BusyCursor>();
    reader_.start(
        context_.reportSession(), statement,
        [this, busy](const db::Result& rows) {
            busy->release();
            model_.Replace_Rows(rows);
            Select_Newest_Row(cxGrid_LiveRecords);
            loaded_ = true;
            emit populated();
        },
        [this, busy](const db::Error& e) {
            busy->release();
            // Rows of an earlier read must not stay on view as if they belonged to the one that
            // failed.
            model_.clear();
            context_.logbook().Log_Exception(
                QString::fromLatin1(Source), e.message(),
                QStringLiteral("Populate_LiveCalls() Failed to generate sql query"));
            // The window was opened for these calls: an empty grid from a
            // server that cannot be reached is said so.
            if (e.connectionLost() && context_.dialogs)
                context_.dialogs->error(
                    Server_Gone_Text(QStringLiteral("The calls could not be read"), e.message()),
                    this);
            // Set after the error dialog call, so populated() reaches its listeners only when that
            // call has returned.
            loaded_ = true;
            emit populated();
        });
}

bool TfrmLiveDashView::Cost_Highlighted(const QString& text) const {
    const Cost_Reading r = Read_Cost_Text(text, context_.values.Currency_Symbol);
    // A text that is no cost candidate, or holds no amount, is never compared with the limit.
    return r.candidate && r.amount && Cost_Above(r, context_.LiveDisplay_Settings.Highlight_Cost);
}
