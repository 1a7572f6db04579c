/*
 * Lets the user pick an extension and a page, then stores the extension as a call-centre member
 * and adds it to the member list held in the context. The first show fills the drop-down from the
 * database, and a change in either drop-down reveals OK. OK checks both choices, reads the
 * extension again, refuses one already on that page, and writes to the database before touching
 * the list in memory. The window is accepted only after both have the new member; failures and
 * refusals leave it open.
 */
#include "remote_client/dashboards/AddEdit_CCMember.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/db/result.h"
#include "platform/widgets/dialog_service.h"
#include "remote_client/dashboards/CallCentre_Queries.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

// The source name under which both the failed list and the failed add are logged.
const char* const Add_Source = "frmAddEdit_CCMember";

// The box of a user's action whose statement could not reach the server.
QString Server_Gone(const db::Error& e) {
    return Server_Gone_Text(QStringLiteral("The call centre could not be changed"), e.message());
}

}  // namespace

TfrmAddEdit_CCMember::TfrmAddEdit_CCMember(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("frmAddEdit_CCMember"));
    setWindowTitle(QStringLiteral("Kalvo Remote:  Add Extension Information"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Add Member"), this);
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    layout->addWidget(heading);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Extension:"), this), 0, 0);
    RxDBLookup_Extension = new QComboBox(this);
    RxDBLookup_Extension->setObjectName(QStringLiteral("RxDBLookup_Extension"));
    // The columns are name, number and department. The extension's key is not a column: FormShow
    // hides it in the name cell under Qt::UserRole.
    extensions_ = new QStandardItemModel(0, 3, this);
    extensions_->setHorizontalHeaderLabels(
        {QStringLiteral("Members Name"), QStringLiteral("Number"), QStringLiteral("Department")});
    auto* view = new QTableView(RxDBLookup_Extension);
    view->verticalHeader()->setVisible(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One line a member, columns as wide as their texts (Fit_Extension_List).
    view->setWordWrap(false);
    view->horizontalHeader()->setMinimumSectionSize(85);
    view->horizontalHeader()->setStretchLastSection(true);
    // Without a horizontal scroll bar the view has to be wide enough for its columns, which
    // Fit_Extension_List sees to after each fill.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setMinimumWidth(360);
    RxDBLookup_Extension->setModel(extensions_);
    RxDBLookup_Extension->setView(view);
    // A list of a few hundred members drops down as a scrolled list of 16
    // lines, not as a popup the height of the screen.
    RxDBLookup_Extension->setMaxVisibleItems(16);
    RxDBLookup_Extension->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    RxDBLookup_Extension->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The name column is what the closed box shows, and so what currentText() gives the messages
    // of btnOKClick.
    RxDBLookup_Extension->setModelColumn(0);
    RxDBLookup_Extension->setMinimumWidth(260);
    RxDBLookup_Extension->setPlaceholderText(QStringLiteral("None..."));
    RxDBLookup_Extension->setCurrentIndex(-1);
    grid->addWidget(RxDBLookup_Extension, 0, 1);
    // The drop-downs take the window's width beside their captions.
    grid->setColumnStretch(1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Page:"), this), 1, 0);
    suiComboBox_Pages = new QComboBox(this);
    suiComboBox_Pages->setObjectName(QStringLiteral("suiComboBox_Pages"));
    // The index of an entry is its page number: "Page 3" is at 3, and 0 means no page chosen yet.
    // Reordering these entries would store members on the wrong page.
    suiComboBox_Pages->addItems({QStringLiteral("Select Page..."), QStringLiteral("Page 1"),
                                 QStringLiteral("Page 2"), QStringLiteral("Page 3"),
                                 QStringLiteral("Page 4")});
    grid->addWidget(suiComboBox_Pages, 1, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setVisible(false);
    // Turned off on both buttons, since QDialog would otherwise let Enter press one of them.
    btnOK->setAutoDefault(false);
    cmdClose = new QPushButton(QStringLiteral("Cancel"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmAddEdit_CCMember::btnOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmAddEdit_CCMember::cmdCloseClick);
    // The drop-downs are connected last. Adding the page entries already moves that box's index
    // from -1 to 0, and its slot uses btnOK, which does not exist at that point.
    connect(RxDBLookup_Extension, &QComboBox::currentIndexChanged, this,
            &TfrmAddEdit_CCMember::RxDBLookup_ExtensionPropertiesChange);
    connect(suiComboBox_Pages, &QComboBox::currentIndexChanged, this,
            &TfrmAddEdit_CCMember::suiComboBox_PagesChange);
}

// Fills the list on the first show only, or not at all when FormShow was already called directly.
void TfrmAddEdit_CCMember::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!listed_) FormShow();
}

void TfrmAddEdit_CCMember::FormShow() {
    // Set before the query, so a failed fill is not repeated by a later show.
    listed_ = true;
    // Keeps selection changes made while refilling from reaching the slot that reveals OK.
    QSignalBlocker block(RxDBLookup_Extension);
    extensions_->removeRows(0, extensions_->rowCount());
    try {
        const db::Result r = context_.session().exec(Centre_Extension_List_Statement().sql);
        for (int row = 0; row < r.rows(); ++row) {
            QList<QStandardItem*> items{new QStandardItem(r.text(row, 1)),
                                        new QStandardItem(r.text(row, 2)),
                                        new QStandardItem(r.text(row, 3))};
            items[0]->setData(r.text(row, 0), Qt::UserRole);
            extensions_->appendRow(items);
        }
    } catch (const db::Error& e) {
        // Every failure is logged, but only a lost connection also brings up a box.
        context_.logbook().Log_Exception(
            QString::fromLatin1(Add_Source), e.message(),
            QStringLiteral("SQL Query Failed: Populate_Extension_List_SQL"));
        // An empty list would look like a site without extensions.
        if (e.connectionLost() && context_.dialogs) context_.dialogs->error(Server_Gone(e), this);
    }
    RxDBLookup_Extension->setCurrentIndex(-1);
    Fit_Extension_List();
}

// Adds up both frame edges, the scroll bar and the columns. Columns of 150, 85 and 140 with a
// frame of 1 and a bar of 17 give 394 for list and box alike. At 700 the list takes 700 but the
// box's minimum stops at 520.
void TfrmAddEdit_CCMember::Fit_Extension_List() {
    // The cast holds because the constructor installed a QTableView as the popup's view.
    auto* view = static_cast<QTableView*>(RxDBLookup_Extension->view());
    view->resizeColumnsToContents();
    int width = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c = 0; c < extensions_->columnCount(); ++c) width += view->columnWidth(c);
    view->setMinimumWidth(qMax(360, width));
    // The window is wide enough for the list it drops down.
    RxDBLookup_Extension->setMinimumWidth(qMax(260, qMin(width, 520)));
}

// Takes the first row whose number matches exactly, so the list must be filled beforehand.
// Selecting it works like a pick by hand and reveals OK; without a match the selection stays as it
// was.
bool TfrmAddEdit_CCMember::pickNumber(const QString& number) {
    for (int row = 0; row < extensions_->rowCount(); ++row)
        if (extensions_->item(row, 1)->text() == number) {
            RxDBLookup_Extension->setCurrentIndex(row);
            return true;
        }
    return false;
}

// Either drop-down alone reveals OK, so btnOKClick has to check that both were set.
void TfrmAddEdit_CCMember::RxDBLookup_ExtensionPropertiesChange() {
    btnOK->setVisible(true);
}

void TfrmAddEdit_CCMember::suiComboBox_PagesChange() {
    btnOK->setVisible(true);
}

void TfrmAddEdit_CCMember::btnOKClick() {
    // May be null; the messages are then skipped, while the checks and the save run the same.
    DialogService* dialogs = context_.dialogs;
    const QString picked =
        RxDBLookup_Extension->currentIndex() >= 0 ? RxDBLookup_Extension->currentText() : QString();
    if (picked.isEmpty()) {
        if (dialogs)
            dialogs->warning(
                QStringLiteral("Please select the Extension member you would like to add."), this);
        return;
    }
    const int page = suiComboBox_Pages->currentIndex();
    // Covers both the "Select Page..." entry at 0 and an empty selection at -1.
    if (page < 1) {
        if (dialogs)
            dialogs->warning(
                QStringLiteral("Please select the page you would like to add the new member to."),
                this);
        return;
    }
    // The key identifies the extension, as two members can share the name shown.
    const QString id =
        extensions_->item(RxDBLookup_Extension->currentIndex(), 0)->data(Qt::UserRole).toString();
    try {
        // Names and number come from the row as it is now, not from the texts listed when the
        // window was filled.
        const Dashboard_Statement read = Centre_Extension_Statement(id);
        const db::Result ext = context_.session().exec(read.sql, read.params);
        if (ext.rows() == 0) return;
        MyCallCenterMember_Record m;
        m.ExtensionID = id;
        m.FirstName = ext.text(0, 0);
        m.LastName = ext.text(0, 1);
        m.Number = ext.text(0, 2);
        // A reference, so the append below changes the context's own list and not a copy.
        auto& members = context_.CallCentre_Members.Pages[page];
        // A second row of one extension would count its calls twice in the totals.
        if (Find_Centre_Member(members, m.Number) >= 0) {
            if (dialogs)
                dialogs->warning(QStringLiteral("Extension %1 (%2) is already a member of %3.")
                                     .arg(m.Number, picked, suiComboBox_Pages->currentText()),
                                 this);
            return;
        }
        const Dashboard_Statement add =
            Add_Centre_Member_Statement(context_.values.User_Bcc, page, m);
        context_.session().exec(add.sql, add.params);
        // Reached only when the insert did not throw, so a refused insert never leaves a member in
        // memory that the database lacks.
        members.append(m);
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(QString::fromLatin1(Add_Source), e.message(),
                                         QStringLiteral("SQL Query Failed: Add_Centre_Member"));
        // Unlike the list fill, any failure here is shown, since the user asked for this action.
        // Both selections stay for another try.
        if (dialogs) dialogs->error(e.message(), this);
        return;
    }
    if (dialogs)
        dialogs->information(
            picked + QStringLiteral(" has been added to ") + suiComboBox_Pages->currentText(),
            this);
    accept();
}
