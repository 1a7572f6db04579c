#pragma once

#include <QDialog>
#include <QTimer>

#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/dashboards/Dashboard_Reader.h"
#include "remote_client/live_grid/Live_Calls_Model.h"
#include "remote_client/live_grid/Live_Highlight.h"
#include "remote_client/live_grid/Setup_Live_Grid.h"

class AppContext;
class QLabel;
class QPushButton;
class QTableView;

// The calls behind one live-stats total: the opener hands over the
// statement (whole call records of one class in a range, oldest first) and
// the title word ("Outbound", "Unanswered", "Inbound"). The statement runs
// once, a quarter of a second after the window is shown, without blocking
// the window; it is not run again while the window is open.
//
// The columns are the live grids' (their switches, code masking and stored
// widths), with the "Name" column following its switch and no VAT column.
class TfrmLiveDashView : public QDialog {
    Q_OBJECT
public:
    TfrmLiveDashView(AppContext& context, Dashboard_Statement statement, QString titleWord,
                     QWidget* parent = nullptr);
    ~TfrmLiveDashView() override;

    // The window's columns, in order.
    static const QList<Live_Column>& Columns();

    void Populate_LiveCalls(const Dashboard_Statement& statement);

    const Live_Calls_Model& model() const { return model_; }
    QTableView* grid() const { return cxGrid_LiveRecords; }
    int column(const QString& objectName) const;
    bool columnVisible(const QString& objectName) const;
    QString heading() const;
    // The read has ended (rows or failure).
    bool loaded() const { return loaded_; }

signals:
    void populated();

public slots:
    void FormShow();
    void Timer_UpdateTimer();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Cost_Highlighted(const QString& text) const;

    AppContext& context_;
    const Dashboard_Statement statement_;
    const QString titleWord_;
    Live_Calls_Model model_;
    Dashboard_Reader reader_;
    QLabel* AdvReflectionLabel_AddExt = nullptr;
    QTableView* cxGrid_LiveRecords = nullptr;
    QPushButton* cmdClose = nullptr;
    QTimer Timer_Update;
    bool loaded_ = false;
};
