/*
 * Builds the alerts window and keeps its grid, detail text and Acknowledge button in step with one
 * list read from the server. Populate_Alerts fills alerts_ and the grid together, so grid row r
 * stands for alerts_[r]; selected() relies on that to turn the current row into an alert, and
 * showSelected draws the details from it. A changed filter or an acknowledgement leads back to
 * Populate_Alerts. Database errors are caught where each query is made and go to the logbook, so
 * the window stays usable.
 */
#include "remote_client/main/Alerts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/widgets/window_heading.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Logbook.h"

namespace {

// Bound as the last parameter of the list query in Populate_Alerts.
constexpr int Most_Alerts = 5000;
const QString Acknowledge_Source =
    QStringLiteral("frmAlerts: cmdAcknowledgeClick(Sender: TObject)");

// Two exact levels, not a range: level 6 is refused. The same test governs real codes in
// showSelected and the right to acknowledge, so a change here moves both.
bool Sees_Codes(int level) {
    return level == 5 || level == 9;
}

// An invalid time becomes an empty string, which leaves the cell blank.
QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : QString();
}

}  // namespace

TfrmAlerts::TfrmAlerts(AppContext& context, Alert_Desk* desk, QWidget* parent)
    : QDialog(parent), context_(context), desk_(desk) {
    setObjectName(QStringLiteral("frmAlerts"));
    setWindowTitle(QStringLiteral("Kalvo Remote:  Alerts"));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Alerts"), this));

    auto* filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Rule:"), this));
    cmbRule_ = new QComboBox(this);
    cmbRule_->setObjectName(QStringLiteral("cmbRule"));
    cmbRule_->setMinimumWidth(200);
    filter->addWidget(cmbRule_);
    filter->addWidget(new QLabel(QStringLiteral("From:"), this));
    // The default span takes in both ends: with today the 15th it runs from the 8th to the 15th,
    // eight calendar days.
    const QDate today = context_.now().date();
    dtpFrom_ = new QDateEdit(today.addDays(-7), this);
    dtpFrom_->setObjectName(QStringLiteral("dtpFrom"));
    dtpFrom_->setCalendarPopup(true);
    dtpFrom_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    filter->addWidget(dtpFrom_);
    filter->addWidget(new QLabel(QStringLiteral("To:"), this));
    dtpTo_ = new QDateEdit(today, this);
    dtpTo_->setObjectName(QStringLiteral("dtpTo"));
    dtpTo_->setCalendarPopup(true);
    dtpTo_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    filter->addWidget(dtpTo_);
    filter->addStretch(1);
    layout->addLayout(filter);

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("cxGrid_Alerts"));
    grid_->setColumnCount(8);
    grid_->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Date Time"),
                                      QStringLiteral("Rule"), QStringLiteral("Kind"),
                                      QStringLiteral("Key"), QStringLiteral("Figure"),
                                      QStringLiteral("Limit"), QStringLiteral("Acknowledged")});
    // Whole-row, single selection matches selected(), which knows only one current row.
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_, 1);

    lblDetails_ = new QLabel(this);
    lblDetails_->setObjectName(QStringLiteral("lblDetails"));
    lblDetails_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDetails_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblDetails_->setMinimumHeight(90);
    lblDetails_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lblDetails_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdAcknowledge_ = new QPushButton(QStringLiteral("Acknowledge"), this);
    cmdAcknowledge_->setObjectName(QStringLiteral("cmdAcknowledge"));
    buttons->addWidget(cmdAcknowledge_);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The rules are loaded and the dates set before the signals are connected, so opening the
    // window reads the list once, through the call at the end. That call touches the grid, label
    // and button, so it has to follow their creation.
    Load_Rules();
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdAcknowledge_, &QPushButton::clicked, this, &TfrmAlerts::cmdAcknowledgeClick);
    connect(cmbRule_, &QComboBox::currentIndexChanged, this, &TfrmAlerts::Populate_Alerts);
    connect(dtpFrom_, &QDateEdit::dateChanged, this, &TfrmAlerts::Populate_Alerts);
    connect(dtpTo_, &QDateEdit::dateChanged, this, &TfrmAlerts::Populate_Alerts);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, &TfrmAlerts::showSelected);
    Populate_Alerts();
}

void TfrmAlerts::Load_Rules() {
    // Without the blocker, clearing and refilling the box would fire currentIndexChanged and, once
    // connected, start a list query.
    const QSignalBlocker block(cmbRule_);
    cmbRule_->clear();
    // Carries an empty QVariant where the other entries carry an AlertRuleID; Populate_Alerts
    // binds whichever is current as its first parameter.
    cmbRule_->addItem(QStringLiteral("All Rules"), QVariant());
    try {
        const db::Result r = context_.session().exec(
            QStringLiteral("SELECT AlertRuleID, RuleName FROM AlertRules ORDER BY RuleName, "
                           "AlertRuleID"));
        for (int i = 0; i < r.rows(); ++i) cmbRule_->addItem(r.text(i, 1), r.toInt(i, 0));
    } catch (const db::Error& e) {
        // After a failure the box still holds "All Rules", so the list can be read unfiltered.
        context_.logbook().Log_Exception(objectName(), e.message(),
                                         QStringLiteral("SQL Query Failed: Load_Alert_Rules"));
    }
}

void TfrmAlerts::Populate_Alerts() {
    // The id is copied out first, because selected() points into alerts_, which the next line
    // empties. 0 stands for no selection.
    const qint64 keep = selected() ? selected()->alertId : 0;
    alerts_.clear();
    try {
        const QDateTime from(dtpFrom_->date(), QTime(0, 0));
        // Midnight after the chosen day: To = 15/03 gives 16/03 00:00, so an alert raised at 23:59
        // on the 15th still lies before the bound.
        const QDateTime to(dtpTo_->date().addDays(1), QTime(0, 0));
        alerts_ = Read_Alert_Rows(context_.session().exec(
            Alerts_List_Statement(), {cmbRule_->currentData(), from, to, Most_Alerts}));
    } catch (const db::Error& e) {
        // alerts_ is still empty here, so a failed read shows an empty grid, not the previous
        // filter's rows.
        context_.logbook().Log_Exception(objectName(), e.message(),
                                         QStringLiteral("SQL Query Failed: Populate_Alerts"));
    }
    // Holds back itemSelectionChanged while rows and alerts_ are being matched up; showSelected is
    // therefore called by hand at the end.
    const QSignalBlocker block(grid_);
    grid_->setRowCount(int(alerts_.size()));
    int reselect = -1;
    for (int r = 0; r < alerts_.size(); ++r) {
        const Alert_Row& a = alerts_[r];
        const QStringList cells = {
            QString::number(a.alertId),
            timeText(a.alertTime),
            a.ruleName,
            a.ruleKind,
            a.alertKey,
            a.figure,
            a.threshold,
            a.acknowledgedBy.isEmpty()
                ? QString()
                : a.acknowledgedBy + QStringLiteral(", ") + timeText(a.acknowledgedAt)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Bold marks an alert nobody has acknowledged yet.
            if (a.acknowledgedBy.isEmpty()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            // The table takes ownership of the item and deletes the one it replaces.
            grid_->setItem(r, c, item);
        }
        // Matches by id because rows shift: if alert 41 was in row 0 and 42 has since arrived
        // above it, 41 is selected again in row 1. If the filter dropped it, reselect stays -1 and
        // the first row is taken.
        if (a.alertId == keep) reselect = r;
    }
    grid_->resizeColumnsToContents();
    if (reselect < 0 && !alerts_.isEmpty()) reselect = 0;  // the newest
    if (reselect >= 0) grid_->selectRow(reselect);
    showSelected();
}

// The pointer leads into alerts_ and is valid only until the next Populate_Alerts. Null when no
// row is current or the row lies beyond the list.
const Alert_Row* TfrmAlerts::selected() const {
    const int row = grid_->currentRow();
    return row >= 0 && row < alerts_.size() ? &alerts_[row] : nullptr;
}

void TfrmAlerts::showSelected() {
    const Alert_Row* a = selected();
    const int level = context_.values.Password_Level;
    // Needs a selected alert, no acknowledgement so far, and a level that Sees_Codes accepts.
    cmdAcknowledge_->setEnabled(a && a->acknowledgedBy.isEmpty() && Sees_Codes(level));
    if (!a) {
        lblDetails_->clear();
        return;
    }
    QStringList lines{a->details};
    // An alert without a valid call time shows its details text and no call or code lines.
    if (a->callTime.isValid()) {
        const bool real = Sees_Codes(level);
        lines << QStringLiteral("Call: %1   Extension: %2   Number: %3   Duration: %4 s   Cost: %5")
                     .arg(timeText(a->callTime), a->extension, a->numberOut)
                     .arg(a->duration)
                     .arg(a->callCost);
        // Both codes go in through one arg call, so a percent sign in the first is not taken for a
        // placeholder when the second is filled in.
        lines << QStringLiteral("Pin Code: %1   Account Code: %2")
                     .arg(real ? a->pinCode : a->pinMasked,
                          real ? a->accountCode : a->accountMasked);
    }
    if (!a->acknowledgedBy.isEmpty())
        lines << QStringLiteral("Acknowledged by %1 at %2")
                     .arg(a->acknowledgedBy, timeText(a->acknowledgedAt));
    lblDetails_->setText(lines.join(QLatin1Char('\n')));
}

void TfrmAlerts::cmdAcknowledgeClick() {
    const Alert_Row* a = selected();
    // The level is tested again because this slot is public and can be called without the button.
    if (!a || !Sees_Codes(context_.values.Password_Level)) return;
    const QString what = QString::number(a->alertId) + QStringLiteral(" ") + a->ruleName;
    try {
        if (desk_)
            desk_->acknowledge(a->alertId);
        else
            context_.session().exec(Alert_Acknowledge_Statement(), {a->alertId});
        // Reached only when the acknowledgement did not throw: 170 records success here, 171 the
        // failure below.
        context_.logbook().Parse_AuditTrail_Table(
            0, 170, QStringLiteral("Acknowledged Alert: ") + what, Acknowledge_Source);
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(objectName(), e.message(),
                                         QStringLiteral("SQL Query Failed: Acknowledge_Alert"));
        context_.logbook().Parse_AuditTrail_Table(
            0, 171, QStringLiteral("Acknowledge Alert Failed: ") + what, Acknowledge_Source);
    }
    // Runs after success and failure alike, so the grid shows what the server holds. The pointer a
    // must not be used past this call.
    Populate_Alerts();
}
