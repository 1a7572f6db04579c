#pragma once

#include <QPointer>
#include <QTimer>
#include <optional>

#include "remote_client/live_grid/Live_Calls_Model.h"
#include "remote_client/main/DashboardPanels.h"

class AppContext;
class QTableView;

namespace db {
class AsyncQuery;
}

// The live display panel: the newest calls, as many as fit, embedded in the
// main window's dashboard area and refreshed by its timer: every 5 seconds,
// or, where the server tells of new calls, on each notice (New_Calls) with
// a slow timer as a safety net.
//
// Each refresh reads in the background and replaces the rows in place; a
// refresh asked for while one is still running is not started (a different
// count is remembered and read as soon as the running one ends), nor while
// the shared session runs another window's statement (it is read as soon as
// the session is free). After each refresh the newest call is the current
// row; the horizontal scroll position stays. A failed read logs one
// exception row and leaves the grid empty until the next refresh succeeds.
class TfrmLiveDisplay : public Live_Display_Panel {
    Q_OBJECT
public:
    explicit TfrmLiveDisplay(AppContext& context, QWidget* parent = nullptr);
    ~TfrmLiveDisplay() override;

    // Reads the `count` newest calls (a count below 0 reads none).
    void Populate_Live_Data_SQL(int count) override;
    void New_Calls(int count) override;
    void Apply_LiveDisplay_Columns() override;
    void Apply_Code_Masking() override;

    // LiveDisplay_Rows := (grid height - 22) div 18, less the height of the
    // horizontal scroll bar when the shown columns need one.
    void Calc_Display_Rows();
    // The stored widths, when this workstation has a width row.
    void Apply_Column_Widths();
    // Stores a resized column's width in this workstation's width row
    // (created on the first resize) and in the in-memory slot.
    void Save_Column_Width(const QString& caption, int width);

    // The highlight tests on a cell's display text. An unreadable cost is
    // logged ("StrToCurr: " + the text) and not highlighted. The grid tests
    // only the cells of shown columns.
    bool Cost_Over_Limit(const QString& text);
    bool Duration_Over_Limit(const QString& text) const;
    bool Ring_Over_Limit(const QString& text) const;

    QTableView* grid() const { return cxGrid_LiveDisplay; }
    const Live_Calls_Model& model() const { return model_; }
    // Column position by control name ("cxGrid_LiveDisplay_Department"); -1 if none.
    int column(const QString& objectName) const;
    bool columnVisible(const QString& objectName) const;
    // True while a read is running or waits for the session.
    bool busy() const;

signals:
    // A read ended: rows replaced, or the grid emptied after a failure.
    void Live_Data_Refreshed();

public slots:
    void FormShow();
    void FormResize();
    void FormClose();
    void cxGridDBTableView1CellDblClick(const QModelIndex& index);
    // A column the user resized: `column` is its position.
    void cxGridDBTableView1ColumnSizeChanged(int column, int width);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRead(int count);
    void readSucceeded(const db::Result& result);
    void readFailed(const QString& message);
    void readDone();
    void closeQuery();
    void showColumns(const QList<bool>& visible);
    // Reads again when the rows that fit changed (a scroll bar came or went).
    void refitRows();
    // The content style of the highlighted columns, decided once per call.
    bool highlight(Live_Highlight kind, const QString& text);

    AppContext& context_;
    Live_Calls_Model model_;
    QTableView* cxGrid_LiveDisplay = nullptr;
    QPointer<db::AsyncQuery> nxQuery_LiveDisplay;
    int runningCount_ = 0;
    bool readingSince_ = false;   // the running read starts at the grid's oldest call
    bool readWholeNext_ = false;  // that read came back short: the next one reads all calls
    std::optional<int> pendingCount_;
    QTimer sessionRetry_;
    bool applying_ = false;                       // widths and visibility set by the program
    bool headerPressed_ = false;                  // the user is dragging a column edge
    std::optional<std::pair<int, int>> resized_;  // column, width of that drag
    bool closed_ = false;
};
