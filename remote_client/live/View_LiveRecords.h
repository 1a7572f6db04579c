#pragma once

#include <QDialog>

#include "remote_client/live/LiveCallsModel.h"

class AppContext;
class QLineEdit;
class QPushButton;
class QTableView;

// The last N calls in a larger window (1000 when it opens); N is typed by the
// user. Column switches and code masking are the live display panel's; no
// highlighting and no stored widths.
class TfrmView_LiveRecords : public QDialog {
    Q_OBJECT
public:
    explicit TfrmView_LiveRecords(AppContext& context, QWidget* parent = nullptr);
    ~TfrmView_LiveRecords() override;

    // Reads the `count` newest calls, oldest first, the newest current.
    void Populate_Live_Data_SQL(int count);

    QTableView* grid() const { return cxGrid_LiveRecords; }
    const Live_Calls_Model& model() const { return model_; }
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Every way of closing ends here.
    void done(int result) override;

private:
    void Apply_Column_Switches();

    AppContext& context_;
    Live_Calls_Model model_;
    QLineEdit* ovcLastX = nullptr;
    QPushButton* btnOK = nullptr;
    QTableView* cxGrid_LiveRecords = nullptr;
    QPushButton* cmdClose = nullptr;
};
