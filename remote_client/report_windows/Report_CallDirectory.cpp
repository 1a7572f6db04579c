/*
 * Offers the call directory as a list to tick, optionally narrowed to one category, plus a number
 * search. The first show schedules the initial fill. After that the filter box and the category
 * combo decide what Fill_Destinations() loads, and each load replaces the lines and loses their
 * ticks. The list items themselves hold the selection: each carries its phone number as user data,
 * which Checked_Numbers() collects when Read_Choices() gathers the report's input.
 */
#include "remote_client/report_windows/Report_CallDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/startup/AppContext.h"

TfrmReport_CallDirectory::TfrmReport_CallDirectory(AppContext& context, QWidget* parent)
    : TReport_Window(context, Report_Definition_Of(QStringLiteral("TfrmReport_CallDirectory")),
                     parent) {
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    auto* categoryRow = new QHBoxLayout;
    chkBoxFilter = new QCheckBox(QStringLiteral("Filter Category"), page);
    chkBoxFilter->setObjectName(QStringLiteral("chkBoxFilter"));
    RxDBLookup_CatList = new QComboBox(page);
    RxDBLookup_CatList->setObjectName(QStringLiteral("RxDBLookup_CatList"));
    RxDBLookup_CatList->setToolTip(QStringLiteral("Category List"));
    // Stays disabled until the filter box is ticked, which is also when its lines are loaded.
    RxDBLookup_CatList->setEnabled(false);
    cxDBLabel_CatBcc = new QLabel(page);
    cxDBLabel_CatBcc->setObjectName(QStringLiteral("cxDBLabel_CatBcc"));
    cxDBLabel_CatBcc->hide();
    categoryRow->addWidget(chkBoxFilter);
    categoryRow->addWidget(RxDBLookup_CatList, 1);
    categoryRow->addWidget(cxDBLabel_CatBcc);
    layout->addLayout(categoryRow);
    cxListBox_Destinations = new QListWidget(page);
    cxListBox_Destinations->setObjectName(QStringLiteral("cxListBox_Destinations"));
    // Lets the view measure one line for all of them, which keeps a long directory quick to lay
    // out.
    cxListBox_Destinations->setUniformItemSizes(true);
    layout->addWidget(cxListBox_Destinations, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Number Search:"), page));
    edtNumber = new QLineEdit(page);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtNumber->setToolTip(QStringLiteral("Number Filter:"));
    search->addWidget(edtNumber, 1);
    search->addWidget(new QLabel(QStringLiteral("* = Wildcard"), page));
    layout->addLayout(search);
    tabs->addTab(page, QStringLiteral("    Additional Detail   "));
    filters()->addWidget(tabs, 1);
    // clicked and activated come from the user's actions only, so setChecked() or
    // setCurrentIndex() in code reloads nothing. Code that changes these widgets has to call the
    // slots itself.
    connect(chkBoxFilter, &QCheckBox::clicked, this, &TfrmReport_CallDirectory::chkBoxFilterClick);
    connect(RxDBLookup_CatList, &QComboBox::activated, this,
            &TfrmReport_CallDirectory::Category_Chosen);
    resize(560, 560);
}

void TfrmReport_CallDirectory::showEvent(QShowEvent* event) {
    TReport_Window::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimized
    // window. Together with filled_ this limits the automatic fill to the first show, so ticks
    // survive hiding and showing again.
    if (filled_ || event->spontaneous()) return;
    filled_ = true;
    cxListBox_Destinations->clear();
    // The window shows first; the list follows once the event loop has run.
    QPointer<TfrmReport_CallDirectory> self(this);
    // With this as context object the timer is dropped when the window is destroyed within the 350
    // ms.
    QTimer::singleShot(350, this, [self] {
        if (self) self->Fill_Destinations(nullptr);
    });
}

void TfrmReport_CallDirectory::chkBoxFilterClick() {
    // After ticking the box the list stays empty until a category is chosen; after unticking it
    // holds the whole directory again.
    cxListBox_Destinations->clear();
    if (!chkBoxFilter->isChecked()) {
        RxDBLookup_CatList->setEnabled(false);
        Fill_Destinations(nullptr);
        return;
    }
    RxDBLookup_CatList->setEnabled(true);
    // The categories are read afresh on every tick, so the old lines must go first or they would
    // appear twice.
    RxDBLookup_CatList->clear();
    try {
        const db::Result rows = context().session().exec(
            QStringLiteral("SELECT COALESCE(ListItemDesc, ''), COALESCE(ListItemBcc, '') FROM "
                           "GeneralLists WHERE ListID = 1 ORDER BY GeneralListsID"));
        // The description is what the user sees; the code beside it becomes the item data that
        // Category_Chosen() filters by.
        for (int r = 0; r < rows.rows(); ++r)
            RxDBLookup_CatList->addItem(rows.text(r, 0), rows.text(r, 1));
        // Adding the first item to an empty combo selects it. Selecting none avoids showing a
        // category while the list below is still empty.
        RxDBLookup_CatList->setCurrentIndex(-1);
    } catch (const db::Error& e) {
        context().logbook().Log_Exception(QStringLiteral("frmExtensions"), e.message(),
                                          QStringLiteral("SQL Query Failed"));
    }
}

void TfrmReport_CallDirectory::Category_Chosen(int index) {
    const QString bcc = RxDBLookup_CatList->itemData(index).toString();
    cxDBLabel_CatBcc->setText(bcc);
    // A category without a code can't be filtered on, so the list keeps the lines it had.
    if (bcc.isEmpty()) return;
    // The pointer refers to a local string, which is enough because it is used only during the
    // call.
    Fill_Destinations(&bcc);
}

void TfrmReport_CallDirectory::Fill_Destinations(const QString* category) {
    cxListBox_Destinations->clear();
    db::Params p;
    QString sql = QStringLiteral(
        "SELECT DestinationName || ' - [' || COALESCE(Show_PhoneNumber, '') || '] - ' || "
        "COALESCE(CategoryDesc, ''), PhoneNumber, DestinationID, CategoryID FROM Destinations");
    // The category travels as a bound parameter, so quotes in it can't alter the statement.
    // Without a category, p stays empty to match a statement that has no $1.
    if (category) {
        sql += QStringLiteral(" WHERE CategoryID = $1");
        p << *category;
    }
    // The ID settles the order of entries with equal names, so they don't change places between
    // loads.
    sql += QStringLiteral(" ORDER BY DestinationName, DestinationID");
    try {
        const db::Result rows = context().session().exec(sql, p);
        for (int r = 0; r < rows.rows(); ++r) {
            // Giving the list as parent appends the item and makes the list its owner; clear()
            // deletes it.
            auto* item = new QListWidgetItem(rows.text(r, 0), cxListBox_Destinations);
            // Without the selectable flag a line can be ticked but not highlighted, so the tick is
            // the one mark of choice.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // A check box is drawn only once a check state has been set, so this is needed even
            // for unticked lines.
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, rows.text(r, 1).trimmed());
        }
    } catch (const db::Error& e) {
        context().logbook().Log_Exception(QStringLiteral("frmReport_CallDirectory"), e.message(),
                                          QStringLiteral("SQL Query Failed"));
    }
}

// Numbers come back in list order, and two ticked entries with the same number give it twice.
QStringList TfrmReport_CallDirectory::Checked_Numbers() const {
    QStringList numbers;
    for (int i = 0; i < cxListBox_Destinations->count(); ++i) {
        const QListWidgetItem* item = cxListBox_Destinations->item(i);
        if (item->checkState() == Qt::Checked) numbers << item->data(Qt::UserRole).toString();
    }
    return numbers;
}

// The search text is passed as typed, wildcards included.
void TfrmReport_CallDirectory::Read_Choices(Report_Choices& c) const {
    c.keys = Checked_Numbers();
    c.number = edtNumber->text();
}
