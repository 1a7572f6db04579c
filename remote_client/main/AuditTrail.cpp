/*
 * Shows the audit trail in a read-only list for a period picked in a combo box. Showing the window
 * and changing the choice both end in Populate_AuditTrail_List_SQL, which asks Date_Bounds for the
 * period, queries the server and hands the rows to model_, which the grid displays. The window's
 * placement is restored in the constructor and saved in the destructor.
 */
#include "remote_client/main/AuditTrail.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/main/Trail_Grid.h"
#include "remote_client/startup/AppContext.h"

namespace {
// Zero-based place of AuditSource in the SELECT below; reordering the query's columns means
// changing this, the captions and the hidden index 5 together.
constexpr int Source_Column = 4;
const char* const Placement_File = "Screen_Audit.ini";
}  // namespace

TfrmAuditTrail::TfrmAuditTrail(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmAuditTrail"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(QStringLiteral("Audit Trail"), this));

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Dates:"), this));
    cmbLeadsByView = new QComboBox(this);
    cmbLeadsByView->setObjectName(QStringLiteral("cmbLeadsByView"));
    cmbLeadsByView->addItems({QStringLiteral("All"), QStringLiteral("Today"),
                              QStringLiteral("This Month"), QStringLiteral("This Year")});
    // Starts on Today. Set before the signal is connected, so no query runs until the window is
    // shown.
    cmbLeadsByView->setCurrentIndex(1);
    row->addWidget(cmbLeadsByView);
    row->addStretch(1);
    layout->addLayout(row);

    cxGrid_AuditTrail = Trail_Grid(QStringLiteral("cxGrid_AuditTrail"), &model_, this);
    layout->addWidget(cxGrid_AuditTrail, 1);

    cmdClose = Trail_Close_Button(this, layout);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmAuditTrail::cmdCloseClick);
    connect(cmbLeadsByView, &QComboBox::currentIndexChanged, this,
            &TfrmAuditTrail::cmbLeadsByViewChange);

    // The default size has to come before the restore, or it would override a saved one.
    resize(sizeWithinScreen(this, QSize(900, 560)));
    PlacementStore(QString::fromLatin1(Placement_File))
        .restore(this, PlacementStore::Height | PlacementStore::Left | PlacementStore::Top |
                           PlacementStore::Width);
}

// Saves here because the dialog still has its geometry while the destructor body runs.
TfrmAuditTrail::~TfrmAuditTrail() {
    PlacementStore(QString::fromLatin1(Placement_File))
        .save(this, context_.dialogs,
              PlacementStore::Height | PlacementStore::Left | PlacementStore::Top |
                  PlacementStore::Width);
}

// Spontaneous show events come from the window system, for instance on un-minimising; only a show
// made by the program reads the trail again.
void TfrmAuditTrail::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmAuditTrail::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  Audit Trail"));
    Populate_AuditTrail_List_SQL(cmbLeadsByView->currentIndex());
}

void TfrmAuditTrail::cmbLeadsByViewChange() {
    Populate_AuditTrail_List_SQL(cmbLeadsByView->currentIndex());
}

void TfrmAuditTrail::cmdCloseClick() {
    close();
}

// On 14 February 2023, choice 2 gives 1 February 00:00:00 to 28 February 23:59:59, and choice 3
// gives 1 January to 31 December 2023.
std::pair<QDateTime, QDateTime> TfrmAuditTrail::Date_Bounds(int choice, const QDateTime& now) {
    const QDate today = now.date();
    QDate first = today, last = today;
    if (choice == 2) {
        first = QDate(today.year(), today.month(), 1);
        last = QDate(today.year(), today.month(), today.daysInMonth());
    } else if (choice == 3) {
        first = QDate(today.year(), 1, 1);
        last = QDate(today.year(), 12, 31);
    } else if (choice != 1) {
        // Choice 0 and unknown values return two invalid times; the caller tests the first to
        // leave out the WHERE clause.
        return {};
    }
    return {QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

void TfrmAuditTrail::Populate_AuditTrail_List_SQL(int choice) {
    // The date is formatted by the server under the column's own name. WHERE still compares the
    // stored timestamp, since PostgreSQL does not see output aliases there.
    const QString columns = QStringLiteral(
        "SELECT AuditTrailID, to_char(AuditDateTime, 'DD/MM/YYYY HH24:MI:SS') AS AuditDateTime, "
        "ItemID, ItemName, "
        "AuditSource, Archived FROM AuditTrails ");
    try {
        const auto [from, to] = Date_Bounds(choice, context_.now());
        // The upper bound covers the whole last second, fractions included.
        db::Result rows =
            from.isValid()
                ? context_.session().exec(
                      columns +
                          QStringLiteral("WHERE AuditDateTime >= $1::timestamp AND AuditDateTime < "
                                         "$2::timestamp + interval '1 second' "
                                         "ORDER BY AuditTrailID DESC"),
                      {from, to})
                : context_.session().exec(columns + QStringLiteral("ORDER BY AuditTrailID DESC"));
        model_.setResult(std::move(rows));
    } catch (const db::Error& e) {
        // Empties the grid, so rows of an earlier period are not taken for the chosen one.
        model_.setResult({});
        context_.logbook().Log_Exception(
            QStringLiteral("frmAuditTrail"), e.message(),
            QStringLiteral("SQL Query Failed: Populate_AuditTrail_List_SQL"));
    }
    // Captions go by position and are set after each result. The sixth column, Archived, gets none
    // because it is hidden.
    model_.setCaptions({QStringLiteral("#"), QStringLiteral("Date Time"),
                        QStringLiteral("Audit ID"), QStringLiteral("Audit Entry"),
                        QStringLiteral("Audit Source")});
    Trail_Fit_Columns(cxGrid_AuditTrail);
    cxGrid_AuditTrail->setColumnHidden(5, true);  // Archived is read, not shown
    // Decided again on each load, so a changed password level takes effect at the next read; only
    // level 9 sees the source.
    cxGrid_AuditTrail->setColumnHidden(Source_Column, context_.values.Password_Level != 9);
}
