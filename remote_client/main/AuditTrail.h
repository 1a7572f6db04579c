#pragma once

#include <QDialog>
#include <utility>

#include "platform/db/result_model.h"

class AppContext;
class QComboBox;
class QTableView;
class QPushButton;

// The audit trail, newest first, for a chosen period.
class TfrmAuditTrail : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAuditTrail(AppContext& context, QWidget* parent = nullptr);
    ~TfrmAuditTrail() override;

    // The inclusive bounds of a date choice (1 today, 2 this month, 3 this
    // year) around `now`; choice 0 has none.
    static std::pair<QDateTime, QDateTime> Date_Bounds(int choice, const QDateTime& now);

    const db::ResultModel& model() const { return model_; }

public slots:
    void FormShow();
    void cmbLeadsByViewChange();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Populate_AuditTrail_List_SQL(int choice);

    AppContext& context_;
    db::ResultModel model_;
    QComboBox* cmbLeadsByView = nullptr;
    QTableView* cxGrid_AuditTrail = nullptr;
    QPushButton* cmdClose = nullptr;
};
