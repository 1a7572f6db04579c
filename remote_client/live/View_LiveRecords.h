#pragma once

#include <QDialog>

#include "remote_client/live/Live_Records_Model.h"

class AppContext;
class QLineEdit;
class QPushButton;
class QTableView;

// The last N calls in a larger window (1000 when it opens); N is typed by the
// user, up to ten digits. Column switches and code masking are the live
// display panel's; no highlighting and no stored widths. The rows are read
// a page at a time as the grid shows them (Live_Records_Model), so any N
// opens at once and holds only a few pages. Columns are as wide as their
// contents, the grid scrolls sideways.
class TfrmView_LiveRecords : public QDialog {
    Q_OBJECT
public:
    explicit TfrmView_LiveRecords(AppContext& context, QWidget* parent = nullptr,
                                  Live_Records_Paging paging = {});
    ~TfrmView_LiveRecords() override;

    // Starts reading the `count` newest calls, oldest first; the newest
    // becomes current when it is in.
    void Populate_Live_Data_SQL(int count);

    QTableView* grid() const { return cxGrid_LiveRecords; }
    const Live_Records_Model& model() const { return model_; }
    // Column position by control name ("cxGrid_LiveRecords_PinCode"); -1 if none.
    int column(const QString& objectName) const;
    bool columnVisible(const QString& objectName) const;

public slots:
    void FormShow();
    void btnOKClick();
    void cmdCloseClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    // Every way of closing ends here.
    void done(int result) override;

private:
    void Apply_Column_Switches();
    void Fit_Columns_To_Contents();

    AppContext& context_;
    Live_Records_Model model_;
    QLineEdit* ovcLastX = nullptr;
    QPushButton* btnOK = nullptr;
    QTableView* cxGrid_LiveRecords = nullptr;
    QPushButton* cmdClose = nullptr;
    bool fitted_ = false;
    int scrollBefore_ = 0;
};
