#pragma once

#include <QDialog>
#include <QList>

#include "remote_client/startup/Alert_Desk.h"

class AppContext;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// The alerts the server raised, newest first, filtered by rule and by the
// days they were raised on; the selected alert's call in full below the
// list, and Acknowledge at password level 5 and 9. At levels 0 and 1 the
// call's PIN and account code show masked, as in the live grid. `desk`, when
// given, reads its count again after an acknowledgement.
class TfrmAlerts : public QDialog {
    Q_OBJECT
public:
    TfrmAlerts(AppContext& context, Alert_Desk* desk, QWidget* parent = nullptr);

    // Reads the list for the chosen rule and days.
    void Populate_Alerts();
    void cmdAcknowledgeClick();

    const QList<Alert_Row>& alerts() const { return alerts_; }
    QTableWidget* grid() const { return grid_; }
    QComboBox* rules() const { return cmbRule_; }
    QDateEdit* from() const { return dtpFrom_; }
    QDateEdit* to() const { return dtpTo_; }
    QPushButton* acknowledgeButton() const { return cmdAcknowledge_; }
    QLabel* details() const { return lblDetails_; }

private:
    void Load_Rules();
    void showSelected();
    const Alert_Row* selected() const;

    AppContext& context_;
    Alert_Desk* desk_;
    QList<Alert_Row> alerts_;
    QComboBox* cmbRule_;
    QDateEdit* dtpFrom_;
    QDateEdit* dtpTo_;
    QTableWidget* grid_;
    QLabel* lblDetails_;
    QPushButton* cmdAcknowledge_;
};
