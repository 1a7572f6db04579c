#include "remote_client/live/LiveDisplay.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

#include "platform/db/async_query.h"
#include "platform/widgets/busy_cursor.h"
#include "remote_client/live_grid/Live_Highlight.h"
#include "remote_client/live_grid/Setup_Live_Grid.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/startup/AppContext.h"

namespace {

const QString Source = QStringLiteral("frmLiveDisplay");
const QString Query_Failed =
    QStringLiteral("Populate_Live_Data_SQL() Failed to generate sql query");
const QString Width_Failed = QStringLiteral("Save_Column_Width() Failed to save column width");
constexpr int Last_Width_Slot = 20;  // slots 21 and 22 are loaded, never used
// How soon a refresh that found the session taken by another window's
// statement tries again.
constexpr int Session_Retry_Ms = 40;

}  // namespace

TfrmLiveDisplay::TfrmLiveDisplay(AppContext& context, QWidget* parent)
    : Live_Display_Panel(parent), context_(context), model_(Live_Display_Columns()) {
    setObjectName(QStringLiteral("frmLiveDisplay"));
    cxGrid_LiveDisplay = new QTableView(this);
    cxGrid_LiveDisplay->setObjectName(QStringLiteral("cxGrid_LiveDisplay"));
    cxGrid_LiveDisplay->setFrameShape(QFrame::NoFrame);
    Setup_Live_Grid(cxGrid_LiveDisplay, &model_, model_.columns());

    // Until the switches are applied, codes show masked only.
    cxGrid_LiveDisplay->setColumnHidden(column(QStringLiteral("cxGrid_LiveDisplay_AccountCode")),
                                        true);
    cxGrid_LiveDisplay->setColumnHidden(column(QStringLiteral("cxGrid_LiveDisplay_PinCode")), true);
    model_.setTestedColumns(Live_Grid_Visibility(cxGrid_LiveDisplay));

    sessionRetry_.setSingleShot(true);
    sessionRetry_.setInterval(Session_Retry_Ms);
    connect(&sessionRetry_, &QTimer::timeout, this, [this] {
        if (pendingCount_ && !busy()) startRead(*pendingCount_);
    });

    const LiveDisplay_Record& s = context_.LiveDisplay_Settings;
    model_.setHighlighting(
        [this](Live_Highlight kind, const QString& text) { return highlight(kind, text); },
        s.Highlight_CostColor, s.Highlight_DurationColor, s.Highlight_RingColor);

    connect(cxGrid_LiveDisplay, &QAbstractItemView::doubleClicked, this,
            &TfrmLiveDisplay::cxGridDBTableView1CellDblClick);
    QHeaderView* header = cxGrid_LiveDisplay->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int width) {
        if (!applying_ && headerPressed_ && width > 0) resized_ = std::make_pair(logical, width);
    });
    header->viewport()->installEventFilter(this);
}

TfrmLiveDisplay::~TfrmLiveDisplay() {
    // The refresh timer is the main window's: freeing the panel leaves it to
    // the main window, which may itself be going away.
    closeQuery();
}

int TfrmLiveDisplay::column(const QString& objectName) const {
    return Live_Column_Index(model_.columns(), objectName);
}

bool TfrmLiveDisplay::columnVisible(const QString& objectName) const {
    const int c = column(objectName);
    return c >= 0 && !cxGrid_LiveDisplay->isColumnHidden(c);
}

bool TfrmLiveDisplay::busy() const {
    return (nxQuery_LiveDisplay && !nxQuery_LiveDisplay->isDone()) || sessionRetry_.isActive();
}

void TfrmLiveDisplay::showEvent(QShowEvent* event) {
    Live_Display_Panel::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmLiveDisplay::resizeEvent(QResizeEvent* event) {
    Live_Display_Panel::resizeEvent(event);
    cxGrid_LiveDisplay->setGeometry(rect());
    FormResize();
}

void TfrmLiveDisplay::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TfrmLiveDisplay::FormShow() {
    closed_ = false;
    Apply_Column_Widths();
    if (context_.services) context_.services->Set_Refresh_Timer(true);
}

void TfrmLiveDisplay::FormResize() {
    BusyCursor wait;
    Calc_Display_Rows();
    Populate_Live_Data_SQL(context_.values.LiveDisplay_Rows);
}

void TfrmLiveDisplay::refitRows() {
    // Shown columns or their widths decide whether a horizontal scroll bar
    // takes a row's room.
    const int before = context_.values.LiveDisplay_Rows;
    Calc_Display_Rows();
    if (context_.values.LiveDisplay_Rows != before && isVisible())
        Populate_Live_Data_SQL(context_.values.LiveDisplay_Rows);
}

void TfrmLiveDisplay::FormClose() {
    closeQuery();
    model_.clear();
    if (!closed_ && context_.services) context_.services->Set_Refresh_Timer(false);
    closed_ = true;
}

void TfrmLiveDisplay::Calc_Display_Rows() {
    // Truncated toward zero, as the grid has always counted: 22 pixels of
    // header, 18 per row. The grid's frame and a horizontal scroll bar take
    // their height from the rows, so no row is ever cut in half by them.
    int height = cxGrid_LiveDisplay->height() - live_grid::Header_Height -
                 2 * cxGrid_LiveDisplay->frameWidth();
    if (Live_Grid_Scrolls_Sideways(cxGrid_LiveDisplay))
        height -= cxGrid_LiveDisplay->horizontalScrollBar()->sizeHint().height();
    context_.values.LiveDisplay_Rows = height / live_grid::Row_Height;
}

void TfrmLiveDisplay::Populate_Live_Data_SQL(int count) {
    const int n = qMax(count, 0);
    if (sessionRetry_.isActive()) {
        pendingCount_ = n;
        return;
    }
    if (busy()) {
        if (n != runningCount_)
            pendingCount_ = n;
        else
            pendingCount_.reset();
        return;
    }
    startRead(n);
}

void TfrmLiveDisplay::New_Calls(int count) {
    const int n = qMax(count, 0);
    if (busy()) {
        // The running read may have begun before the notified commit.
        pendingCount_ = n;
        return;
    }
    startRead(n);
}

void TfrmLiveDisplay::startRead(int count) {
    if (context_.session().busy()) {
        // Another window's statement (a page of the live records window) is
        // running; waiting for it here would freeze the main window.
        pendingCount_ = count;
        sessionRetry_.start();
        return;
    }
    runningCount_ = count;
    pendingCount_.reset();
    // A grid holding its `count` calls reads from its oldest one on; a grid
    // with fewer, or after a short read, reads all calls.
    const QString since = !readWholeNext_ && count > 0 && model_.rowCount() >= count
                              ? model_.oldestCallTime()
                              : QString();
    readWholeNext_ = false;
    readingSince_ = !since.isEmpty();
    const QString alias = QStringLiteral("Livedata");
    db::AsyncQuery* query = nullptr;
    try {
        query = readingSince_
                    ? context_.session().execAsync(Live_Data_Since_Statement(alias), {count, since})
                    : context_.session().execAsync(Live_Data_Statement(alias), {count});
    } catch (const db::Error& e) {
        readFailed(e.message());
        emit Live_Data_Refreshed();
        return;
    }
    nxQuery_LiveDisplay = query;
    connect(query, &db::AsyncQuery::succeeded, this, &TfrmLiveDisplay::readSucceeded);
    connect(query, &db::AsyncQuery::failed, this,
            [this](const db::Error& e) { readFailed(e.message()); });
    connect(query, &db::AsyncQuery::done, this, &TfrmLiveDisplay::readDone);
}

void TfrmLiveDisplay::readSucceeded(const db::Result& result) {
    if (readingSince_ && result.rows() < runningCount_) {
        // Calls the grid shows were deleted or moved back: the rows stay
        // until the read of all calls replaces them.
        readWholeNext_ = true;
        return;
    }
    // Every refresh ends on the newest call, the one staff watch; the
    // sideways position the user scrolled to stays.
    model_.Replace_Rows(result);
    Select_Newest_Row(cxGrid_LiveDisplay);
}

void TfrmLiveDisplay::readFailed(const QString& message) {
    model_.clear();
    context_.logbook().Log_Exception(Source, message, Query_Failed);
}

void TfrmLiveDisplay::readDone() {
    if (nxQuery_LiveDisplay) nxQuery_LiveDisplay->deleteLater();
    nxQuery_LiveDisplay = nullptr;
    if (readWholeNext_) {
        // The refresh ends with the read of all calls.
        if (!pendingCount_) pendingCount_ = runningCount_;
    } else {
        emit Live_Data_Refreshed();
    }
    if (pendingCount_) {
        // Started from the event loop, not from inside the ending query's
        // signal, which another statement may be waiting on.
        QTimer::singleShot(0, this, [this] {
            if (pendingCount_ && !busy()) startRead(*pendingCount_);
        });
    }
}

void TfrmLiveDisplay::closeQuery() {
    pendingCount_.reset();
    sessionRetry_.stop();
    if (!nxQuery_LiveDisplay) return;
    disconnect(nxQuery_LiveDisplay, nullptr, this, nullptr);
    delete nxQuery_LiveDisplay.data();  // an unfinished read is cancelled
    nxQuery_LiveDisplay = nullptr;
}

void TfrmLiveDisplay::Apply_LiveDisplay_Columns() {
    QList<bool> visible = Live_Grid_Visibility(cxGrid_LiveDisplay);
    Apply_Live_Column_Switches(model_.columns(), context_.LiveDisplay_Settings,
                               context_.values.Password_Level, visible);
    showColumns(visible);
}

void TfrmLiveDisplay::Apply_Code_Masking() {
    QList<bool> visible = Live_Grid_Visibility(cxGrid_LiveDisplay);
    Apply_Live_Code_Masking(model_.columns(), context_.LiveDisplay_Settings,
                            context_.values.Password_Level, visible);
    showColumns(visible);
}

void TfrmLiveDisplay::showColumns(const QList<bool>& visible) {
    applying_ = true;
    Set_Live_Grid_Visibility(cxGrid_LiveDisplay, visible);
    applying_ = false;
    // Cells of a column just shown go through their highlight test now;
    // hidden columns are never tested, so they log nothing.
    model_.setTestedColumns(visible);
    refitRows();
}

void TfrmLiveDisplay::Apply_Column_Widths() {
    const LiveDisplay_Widths& w = context_.LiveDisplay_ColumnWidths;
    if (!w.Widths_Present) return;
    applying_ = true;
    const QList<Live_Column>& columns = model_.columns();
    for (int c = 0; c < columns.size(); ++c) {
        const int slot = columns[c].slot;
        if (slot >= 0 && slot <= Last_Width_Slot && w.Column_Width[slot] > 0)
            cxGrid_LiveDisplay->setColumnWidth(c, w.Column_Width[slot]);
    }
    applying_ = false;
    refitRows();
}

void TfrmLiveDisplay::Save_Column_Width(const QString& caption, int width) {
    const int slot = Live_Width_Slot(caption);
    LiveDisplay_Widths& w = context_.LiveDisplay_ColumnWidths;
    w.Column_Width[slot] = width;
    try {
        // One statement creates this workstation's row or updates it; the
        // slot number, not user text, names the column.
        context_.session().exec(
            QStringLiteral("INSERT INTO LiveDisplayWidths (UserBcc, Column%1_Width) "
                           "VALUES ($1, $2::integer) ON CONFLICT (UserBcc) "
                           "DO UPDATE SET Column%1_Width = EXCLUDED.Column%1_Width")
                .arg(slot),
            {context_.values.User_Bcc, width});
        w.Widths_Present = true;
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(Source, e.message(), Width_Failed);
    }
}

void TfrmLiveDisplay::cxGridDBTableView1ColumnSizeChanged(int column, int width) {
    if (column < 0 || column >= model_.columns().size()) return;
    Save_Column_Width(model_.columns()[column].caption.trimmed(), width);
    refitRows();
}

bool TfrmLiveDisplay::eventFilter(QObject* watched, QEvent* event) {
    // A drag on a column edge resizes in many small steps; the width is
    // saved once, when the button comes up.
    if (watched == cxGrid_LiveDisplay->horizontalHeader()->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    headerPressed_ = true;
                    resized_.reset();
                }
                break;
            case QEvent::MouseButtonRelease:
                if (headerPressed_ &&
                    static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    headerPressed_ = false;
                    // The header finishes its own handling of the release first.
                    QTimer::singleShot(0, this, [this] {
                        if (!resized_) return;
                        const auto [c, width] = *resized_;
                        resized_.reset();
                        cxGridDBTableView1ColumnSizeChanged(c, width);
                    });
                }
                break;
            default:
                break;
        }
    }
    return Live_Display_Panel::eventFilter(watched, event);
}

void TfrmLiveDisplay::cxGridDBTableView1CellDblClick(const QModelIndex& index) {
    if (!index.isValid()) return;
    context_.Windows.Open_Modal(context_, QStringLiteral("TfrmView_LiveRecords"), this);
}

bool TfrmLiveDisplay::highlight(Live_Highlight kind, const QString& text) {
    switch (kind) {
        case Live_Highlight::Cost:
            return Cost_Over_Limit(text);
        case Live_Highlight::Duration:
            return Duration_Over_Limit(text);
        case Live_Highlight::Ring:
            return Ring_Over_Limit(text);
        case Live_Highlight::None:
            break;
    }
    return false;
}

bool TfrmLiveDisplay::Cost_Over_Limit(const QString& text) {
    const Cost_Reading r = Read_Cost_Text(text, context_.values.Currency_Symbol);
    if (r.candidate && !r.amount) {
        context_.logbook().Log_Exception(Source, r.error,
                                         QStringLiteral("StrToCurr: ") + r.converted);
        return false;
    }
    return Cost_Above(r, context_.LiveDisplay_Settings.Highlight_Cost);
}

bool TfrmLiveDisplay::Duration_Over_Limit(const QString& text) const {
    return Duration_Seconds(text) > context_.LiveDisplay_Settings.Highlight_Duration;
}

bool TfrmLiveDisplay::Ring_Over_Limit(const QString& text) const {
    return Ring_Seconds(text) > context_.LiveDisplay_Settings.Highlight_Ring;
}
