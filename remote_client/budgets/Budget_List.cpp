/*
 * Shows one kind of budget rows in a read-only grid and lets the user open a selected row for
 * assignment. Each non-spontaneous show applies the password level and then queries the rows into
 * the model, which formats cells on demand from the stored result. Modifying reads the chosen row
 * again, passes it to the subclass through Run_Assignment, reloads the list and selects the same
 * budget by its id. The grid sits directly on the model, so a grid row number is also a row number
 * in the result. Window placement and column widths are restored in the constructor and written
 * back in the destructor.
 */
#include "remote_client/budgets/Budget_List.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <vector>

#include "platform/db/result.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/budgets/Budget_Rules.h"
#include "remote_client/budgets/Budget_Store.h"
#include "remote_client/startup/AppContext.h"

namespace budgets {

namespace {

enum class Shown { Text, Money, Time };

// Caption, result field and width key are separate names: "Account Reset" reads ResetType and
// keeps its width under "Reset Type". Changing the key abandons the widths users have already
// stored.
struct Column {
    QString caption;
    QString field;
    Shown shown;
    QString widthKey;  // its width in the placement file, under "Columns/"
    int designWidth;
};

std::vector<Column> Columns(bool dummyNumber) {
    std::vector<Column> columns = {
        {QStringLiteral("Number"), QStringLiteral("Number"), Shown::Text, QStringLiteral("Number"),
         90},
        {QStringLiteral("Name"), QStringLiteral("Name"), Shown::Text, QStringLiteral("Name"), 180},
        {QStringLiteral("Budget"), QStringLiteral("Budget"), Shown::Money, QStringLiteral("Budget"),
         110},
        {QStringLiteral("Used"), QStringLiteral("Used"), Shown::Money, QStringLiteral("Used"), 110},
        {QStringLiteral("Balance"), QStringLiteral("Balance"), Shown::Money,
         QStringLiteral("Balance"), 110},
        {QStringLiteral("Account Reset"), QStringLiteral("ResetType"), Shown::Text,
         QStringLiteral("Reset Type"), 260},
        {QStringLiteral("Last Reset"), QStringLiteral("LastDateTime"), Shown::Time,
         QStringLiteral("Last Activity"), 150},
    };
    // Inserting at position 1 is what makes Number_Column 0 and Dummy_Column 1 correct; Name and
    // the columns after it move up by one. Both number columns carry the same caption and width
    // key, since they stand in for each other.
    if (dummyNumber)
        columns.insert(columns.begin() + 1,
                       {QStringLiteral("Number"), QStringLiteral("Dummy_Number"), Shown::Text,
                        QStringLiteral("Number"), 90});
    return columns;
}

}  // namespace

// The rows of the list as the grid shows them: money with the workstation's
// symbol from the exact server text, times day first.
class Budget_List_Model : public QAbstractTableModel {
public:
    Budget_List_Model(std::vector<Column> columns, QString currencySymbol, QObject* parent)
        : QAbstractTableModel(parent),
          columns_(std::move(columns)),
          symbol_(std::move(currencySymbol)) {}

    // The reset makes the view drop its indexes and selection along with the old rows, so a caller
    // that wants a row to stay selected must select it again afterwards.
    void setResult(db::Result result) {
        beginResetModel();
        result_ = std::move(result);
        endResetModel();
    }
    const db::Result& result() const { return result_; }
    const std::vector<Column>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // The table is flat, so a valid parent has no children. The default-constructed result
        // held before the first load counts as no rows.
        return parent.isValid() || result_.columns() == 0 ? 0 : result_.rows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const Column& c = columns_[size_t(index.column())];
        if (role == Qt::TextAlignmentRole)
            return c.shown == Shown::Money ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                           : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole) return {};
        switch (c.shown) {
            case Shown::Money:
                return Money_Text(db::Money::fromText(result_.text(index.row(), c.field)), symbol_);
            case Shown::Time: {
                const QDateTime t = result_.toDateTime(index.row(), c.field);
                // A time that does not convert to a valid date leaves the cell blank.
                return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
            }
            case Shown::Text:
                break;
        }
        return result_.text(index.row(), c.field);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount())
            return columns_[size_t(section)].caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    std::vector<Column> columns_;
    QString symbol_;
    db::Result result_;
};

}  // namespace budgets

using budgets::Budget_List_Model;

namespace {
constexpr int Placement =
    PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
}

TBudget_List::TBudget_List(AppContext& context, Budget_List_Info info, QWidget* parent)
    : QDialog(parent), context_(context), info_(std::move(info)) {
    setObjectName(info_.objectName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(info_.title, this));

    model_ = new Budget_List_Model(budgets::Columns(info_.levelRules),
                                   context_.values.Currency_Symbol, this);
    cxGrid_Budgets = new QTableView(this);
    cxGrid_Budgets->setObjectName(QStringLiteral("cxGrid_Budgets"));
    cxGrid_Budgets->setModel(model_);
    cxGrid_Budgets->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid_Budgets->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid_Budgets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid_Budgets->setAlternatingRowColors(true);
    cxGrid_Budgets->verticalHeader()->setVisible(false);
    cxGrid_Budgets->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(cxGrid_Budgets, 1);

    auto* buttons = new QHBoxLayout;
    cmdPrint = new QPushButton(QStringLiteral("Print List"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setVisible(false);  // there is no budget list printout
    cmdModify = new QPushButton(QStringLiteral("Modify Budgets"), this);
    cmdModify->setObjectName(QStringLiteral("cmdModify"));
    cmdClose = new QPushButton(QStringLiteral("Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton* b : {cmdPrint, cmdModify, cmdClose}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in the grid could
        // press one of them.
        b->setAutoDefault(false);
        b->setMinimumWidth(110);
    }
    buttons->addWidget(cmdPrint);
    buttons->addStretch(1);
    buttons->addWidget(cmdModify);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdModify, &QPushButton::clicked, this, &TBudget_List::cmdModifyClick);
    connect(cmdClose, &QPushButton::clicked, this, &TBudget_List::cmdCloseClick);
    connect(cxGrid_Budgets, &QTableView::doubleClicked, this,
            &TBudget_List::cxGrid_BudgetsDblClick);

    // Design widths go in first as the fallback; a stored width replaces them further down.
    const auto& columns = model_->columns();
    for (int c = 0; c < int(columns.size()); ++c)
        cxGrid_Budgets->setColumnWidth(c, columns[size_t(c)].designWidth);
    if (info_.levelRules) {
        // Until a level says otherwise the PIN numbers stay masked.
        cxGrid_Budgets->setColumnHidden(Number_Column, true);
        cmdModify->setVisible(false);
    }

    resize(sizeWithinScreen(this, QSize(1060, 560)));
    // The files are applied in list order, so a later one is laid over an earlier one and over the
    // default size set above.
    for (const QString& file : info_.placementFiles) PlacementStore(file).restore(this, Placement);
    if (!info_.placementFiles.isEmpty()) {
        const PlacementStore widths(info_.placementFiles.last());
        for (int c = 0; c < int(columns.size()); ++c) {
            // When no usable number is stored, the design width stays. For PIN lists a stored
            // "Number" width of 120 is given to both number columns, whichever is visible.
            const auto width = PlacementStore::storedNumber(
                widths.value(QStringLiteral("Columns/") + columns[size_t(c)].widthKey).toString(),
                12, 4000);
            if (width) cxGrid_Budgets->setColumnWidth(c, *width);
        }
    }
}

// The grid and model are children of this dialog and are deleted only by the base class
// destructors, so both can still be read here. Every placement file receives the window's
// placement.
TBudget_List::~TBudget_List() {
    const auto& columns = model_->columns();
    for (int i = 0; i < info_.placementFiles.size(); ++i) {
        PlacementStore store(info_.placementFiles[i]);
        if (i == info_.placementFiles.size() - 1) {
            // Qt reports a width of 0 for a hidden column, which under the shared key could
            // replace the width of the visible one.
            for (int c = 0; c < int(columns.size()); ++c)
                // The two number columns share one width: the shown one's.
                if (!cxGrid_Budgets->isColumnHidden(c))
                    store.setValue(QStringLiteral("Columns/") + columns[size_t(c)].widthKey,
                                   cxGrid_Budgets->columnWidth(c));
        }
        store.save(this, Placement);
    }
}

void TBudget_List::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and do not trigger a new query.
    if (!event->spontaneous()) FormShow();
}

void TBudget_List::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  ") + info_.title);
    // The level goes first, so the right number column is already chosen when the rows arrive.
    Apply_Level();
    Populate_Budget_List_SQL();
}

void TBudget_List::Apply_Level() {
    // Lists without level rules have no dummy column: their column 1 is Name, which the code below
    // would hide at level 5 or 9.
    if (!info_.levelRules) return;
    const int level = context_.values.Password_Level;
    // True means real numbers and editing. Level 5 shows column 0, hides column 1 and shows the
    // button; level 1 does the reverse; a level such as 3 returns and leaves all three as they
    // are.
    bool clear;
    if (level == 0 || level == 1)
        clear = false;
    else if (level == 5 || level == 9)
        clear = true;
    else
        return;
    cxGrid_Budgets->setColumnHidden(Number_Column, !clear);
    cxGrid_Budgets->setColumnHidden(Dummy_Column, clear);
    cmdModify->setVisible(clear);
}

// A double-click does not depend on the button being visible, so it asks here. The levels must
// match those that set clear in Apply_Level.
bool TBudget_List::Modify_Allowed() const {
    const int level = context_.values.Password_Level;
    return !info_.levelRules || level == 5 || level == 9;
}

void TBudget_List::Populate_Budget_List_SQL() {
    try {
        BusyCursor busy;
        model_->setResult(budgets::Select_Budget_List(context_.session(), info_.kind));
    } catch (const db::Error& e) {
        // When the query throws, setResult was never reached and the model still holds the
        // previous rows; they are removed so that old amounts do not pass for current ones.
        model_->setResult({});
        context_.logbook().Log_Exception(info_.objectName, e.message(),
                                         QStringLiteral("SQL Query Failed"));
    }
}

void TBudget_List::cmdModifyClick() {
    const QModelIndexList selected = cxGrid_Budgets->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    const db::Result& rows = model_->result();
    const int row = selected.first().row();
    // BudgetID is not a grid column but must be in the result, as it identifies the row both for
    // the fresh read and after the reload.
    const QString id = rows.text(row, QStringLiteral("BudgetID"));
    const QString number = rows.text(row, QStringLiteral("Number"));
    const QString name = rows.text(row, QStringLiteral("Name"));

    std::optional<PinBudget_Record> current;
    try {
        BusyCursor busy;
        current = budgets::Read_Budget_Row(context_.session(), info_.kind, id);
    } catch (const db::Error& e) {
        // Without the row as stored now the window would show and save stale amounts.
        context_.logbook().Log_Exception(info_.objectName, e.message(),
                                         QStringLiteral("SQL Query Failed"));
        return;
    }
    // An empty optional is not an error: the window then opens on a cleared record. The call
    // reports nothing back, so the list is reloaded whatever the user did there.
    Run_Assignment(current.value_or(Clear_PinBudget_Record()), id, number, name);

    Populate_Budget_List_SQL();
    const db::Result& reloaded = model_->result();
    // The search goes by id because the row may have moved: one that was at row 3 may come back at
    // row 4. If it is gone, or the reload failed and left no rows, nothing is selected.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (reloaded.text(r, QStringLiteral("BudgetID")) == id) {
            cxGrid_Budgets->selectRow(r);
            break;
        }
}

void TBudget_List::cxGrid_BudgetsDblClick(const QModelIndex& index) {
    if (!index.isValid() || !Modify_Allowed()) return;
    // cmdModifyClick works from the selection, so the clicked row has to be selected first.
    cxGrid_Budgets->selectRow(index.row());
    cmdModifyClick();
}

void TBudget_List::cmdCloseClick() {
    close();
}
