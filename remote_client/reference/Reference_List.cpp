/*
 * Runs a list dialog whose columns, statements and optional buttons come from a
 * Reference_Description. The constructor builds the widgets and sets what the user's
 * Password_Level shows; the first show starts an asynchronous read, whose result passes through
 * loaded() into the model behind the grid. Edit, Delete and the described actions work on the
 * grid's current row, and after a change the whole list is read again. query_ holds the read in
 * progress, and a new read, closing or destruction drops it first. Edit_Mode in the shared context
 * is set for an edit and cleared again afterwards.
 */
#include "remote_client/reference/Reference_List.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "platform/db/async_query.h"
#include "platform/report/report.h"
#include "platform/report/result_cursor.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/reference/Reference_AddEdit.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

// The same set goes to restore() and save(), so the two stay in step when a flag is added or
// removed.
constexpr int Placement = PlacementStore::Height | PlacementStore::Left | PlacementStore::Position |
                          PlacementStore::Top | PlacementStore::Width | PlacementStore::WindowState;

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter typed in a
    // search field would then press one of them.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

// Keeps references to context and description, so both must outlive the window. No row is read
// here; that waits for the first show.
TReference_List::TReference_List(AppContext& context, const Reference_Description& description,
                                 QWidget* parent)
    : QDialog(parent), context_(context), description_(description), model_(description.columns) {
    setObjectName(description_.windowName);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(description_.heading, this));

    if (!description_.search.isEmpty()) {
        auto* panel = new QHBoxLayout;
        for (const Search_Choice& s : description_.search) {
            // Radio buttons with the same parent exclude each other, so making them all children
            // of the dialog is enough to keep one choice checked. The radio, the edit and the
            // description entry share one index, which mnuSearchClick relies on.
            auto* radio = new QRadioButton(this);
            radio->setObjectName(s.radioName);
            auto* edit = new QLineEdit(this);
            edit->setObjectName(s.editName);
            panel->addWidget(radio);
            panel->addWidget(new QLabel(s.label, this));
            panel->addWidget(edit, 1);
            searchRadios_ << radio;
            searchEdits_ << edit;
            connect(radio, &QRadioButton::clicked, this, &TReference_List::rdoSearchClick);
        }
        searchRadios_.first()->setChecked(true);
        mnuSearch = button(QStringLiteral("mnuSearch"), QStringLiteral("Search"), this);
        panel->addWidget(mnuSearch);
        layout->addLayout(panel);
        connect(mnuSearch, &QPushButton::clicked, this, &TReference_List::mnuSearchClick);
    }

    grid_ = new QTableView(this);
    grid_->setObjectName(description_.gridName);
    grid_->setModel(&model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setAlternatingRowColors(true);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->setVisible(false);
    // Fixed row heights and design widths: nothing is measured per row, so a
    // list of any length opens and scrolls at once.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height follows the font: a font height of 16 pixels gives rows of 22.
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    grid_->horizontalHeader()->setStretchLastSection(true);
    const int level = context_.values.Password_Level;
    for (int c = 0; c < description_.columns.size(); ++c) {
        const Reference_Column& column = description_.columns[c];
        grid_->setColumnWidth(c, column.width);
        // A column without a shownAt rule stays visible. Hiding leaves the column in the model, so
        // column numbers do not shift and its field can still be read.
        if (column.shownAt) grid_->setColumnHidden(c, !column.shownAt(level));
    }
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    // A list without a delete statement gets none of these three buttons and their pointers stay
    // null. They are created together, so testing mnuAdd elsewhere answers for all three.
    if (!description_.deleteStatement.isEmpty()) {
        mnuAdd = button(QStringLiteral("mnuAdd"), QStringLiteral("Add"), this);
        cmdEdit = button(QStringLiteral("cmdEdit"), QStringLiteral("Edit"), this);
        cmdDelete = button(QStringLiteral("cmdDelete"), QStringLiteral("Delete"), this);
        buttons->addWidget(mnuAdd);
        buttons->addWidget(cmdEdit);
        buttons->addWidget(cmdDelete);
        connect(mnuAdd, &QPushButton::clicked, this, &TReference_List::mnuAddClick);
        connect(cmdEdit, &QPushButton::clicked, this, &TReference_List::cmdEditClick);
        connect(cmdDelete, &QPushButton::clicked, this, &TReference_List::cmdDeleteClick);
        // A level in allAtShow sees all three buttons at once, one found only in addAtShow sees
        // just Add, and others start with none. Without addAndEdit, Add and Edit stay hidden
        // whatever the level. showRowButtons() can reveal more later.
        const bool all = Level_In(description_.levels.allAtShow, level);
        mnuAdd->setVisible(description_.addAndEdit &&
                           (all || Level_In(description_.levels.addAtShow, level)));
        cmdEdit->setVisible(description_.addAndEdit && all);
        cmdDelete->setVisible(all);
    }
    for (const List_Action& action : description_.actions) {
        QPushButton* b = button(action.objectName, action.text, this);
        b->setVisible(Level_In(action.levels, level));
        buttons->addWidget(b);
        // The lambda keeps a reference to the entry inside description_.actions, so that list must
        // not change or go away while the window exists.
        connect(b, &QPushButton::clicked, this, [this, &action] { runAction(action); });
    }
    if (description_.print) {
        // Every level that opens the window may print.
        cmdPrint = button(QStringLiteral("cmdPrint"), QStringLiteral("Print List"), this);
        buttons->addWidget(cmdPrint);
        connect(cmdPrint, &QPushButton::clicked, this, &TReference_List::cmdPrintClick);
    }
    buttons->addStretch(1);
    cmdClose = button(description_.closeButton, QStringLiteral("Close"), this);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(cmdClose, &QPushButton::clicked, this, &TReference_List::cmdCloseClick);
    connect(grid_, &QTableView::clicked, this, &TReference_List::CellClick);
    connect(grid_, &QTableView::doubleClicked, this, &TReference_List::CellDblClick);

    // The default size comes first so that a stored placement can replace it.
    resize(760, 520);
    PlacementStore(description_.placementFile).restore(this, Placement);
}

// The placement is saved here, in the destructor body, while the dialog's widget part still exists
// and can report its geometry.
TReference_List::~TReference_List() {
    closeQuery();
    PlacementStore(description_.placementFile).save(this, Placement);
}

void TReference_List::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Together with shown_ this makes the caption and the first read happen once, not
    // each time the window reappears.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TReference_List::FormShow() {
    setWindowTitle(description_.caption);
    Populate_List();
}

// QDialog routes the Close button, Escape and the title bar's close box through reject() to
// done(), so the clean-up placed here covers each of them.
void TReference_List::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TReference_List::FormClose() {
    closeQuery();
    context_.Edit_Mode = false;
}

void TReference_List::closeQuery() {
    if (!query_) return;
    // The signals are cut before the delete so that nothing emitted during destruction can reach
    // loaded(), loadFailed() or the done handler of a read that has been given up.
    disconnect(query_, nullptr, this, nullptr);
    delete query_.data();  // an unfinished read is cancelled
    query_ = nullptr;
}

// Drops a read still under way before starting another, so an older result cannot arrive after a
// newer one and replace it.
void TReference_List::Populate_List() {
    closeQuery();
    db::AsyncQuery* query = nullptr;
    try {
        // Starting the read can throw at once, before any signal is connected; that case takes the
        // same path as a failure reported later.
        query = context_.session().execAsync(description_.listStatement);
    } catch (const db::Error& e) {
        loadFailed(e);
        return;
    }
    query_ = query;
    connect(query, &db::AsyncQuery::succeeded, this, &TReference_List::loaded);
    connect(query, &db::AsyncQuery::failed, this, [this](const db::Error& e) { loadFailed(e); });
    connect(query, &db::AsyncQuery::done, this, [this, query] {
        // query_ is cleared before List_Loaded goes out, so a listener that asks loading() gets
        // false. The comparison protects a newer read from being forgotten. deleteLater() is
        // needed because the query is still emitting this signal.
        if (query_ == query) query_ = nullptr;
        query->deleteLater();
        emit List_Loaded();
    });
}

// The current key must be read before setResult(), which replaces the old rows and resets the
// grid's current index. With key 7 current in row 4 and now found in row 2, row 2 becomes current.
void TReference_List::loaded(const db::Result& result) {
    // The row the user was on stays current where it is still listed.
    const QString key = model_.text(currentRow(), description_.keyField);
    model_.setResult(result);
    int row = -1;
    if (!key.isEmpty()) {
        const int c = result.column(description_.keyField);
        for (int r = 0; c >= 0 && r < result.rows(); ++r)
            if (result.text(r, c) == key) {
                row = r;
                break;
            }
    }
    // On the first load, or when the old key is gone after a delete, the first row becomes
    // current. An empty list leaves no current row.
    if (row < 0 && model_.rowCount() > 0) row = 0;
    if (row >= 0) grid_->setCurrentIndex(model_.index(row, 0));
}

// The model is not touched, so rows from an earlier read stay in the grid. Each failure is logged,
// but only a lost connection brings up a message.
void TReference_List::loadFailed(const db::Error& error) {
    context_.logbook().Log_Exception(description_.windowName, error.message(),
                                     description_.listFailure);
    // The list is read when the user opens the window or has changed a row:
    // an empty list from a server that cannot be reached is said so.
    if (error.connectionLost() && context_.dialogs)
        context_.dialogs->error(
            Server_Gone_Text(QStringLiteral("The list could not be read"), error.message()), this);
}

int TReference_List::currentRow() const {
    const QModelIndex index = grid_->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TReference_List::showRowButtons(int row) {
    if (!mnuAdd || !Level_In(description_.levels.rowClickShows, context_.values.Password_Level))
        return;
    // A row with a blank key is no record to work on, so clicking it reveals nothing.
    if (model_.text(row, description_.keyField).trimmed().isEmpty()) return;
    // Once shown they stay for the life of the window.
    mnuAdd->setVisible(description_.addAndEdit);
    cmdEdit->setVisible(description_.addAndEdit);
    cmdDelete->setVisible(true);
}

void TReference_List::CellClick(const QModelIndex& index) {
    if (index.isValid()) showRowButtons(index.row());
}

// Applies the same level and key tests as a single click before opening the editor, so a double
// click gives no access that the buttons would not. cmdEditClick() then takes the grid's current
// row, which the click has already set.
void TReference_List::CellDblClick(const QModelIndex& index) {
    if (!mnuAdd || !index.isValid()) return;
    if (!Level_In(description_.levels.rowClickShows, context_.values.Password_Level)) return;
    if (model_.text(index.row(), description_.keyField).trimmed().isEmpty()) return;
    showRowButtons(index.row());
    cmdEditClick();
}

void TReference_List::runDialog() {
    if (description_.dialog) {
        // The dialog has this window as parent, but the unique_ptr frees it as soon as Show_Modal
        // returns, so dialogs do not pile up until the list closes.
        auto dialog = std::make_unique<TReference_AddEdit>(context_, description_, this);
        context_.Show_Modal(*dialog);
    }
    context_.Edit_Mode = false;
    // The list is read again however the dialog ended, a cancelled one included.
    Populate_List();
}

void TReference_List::mnuAddClick() {
    context_.Edit_Mode = false;
    runDialog();
}

// An action that needs no row still runs when none is current and then gets an empty set of
// values. The list is read again only if the action returns true.
void TReference_List::runAction(const List_Action& action) {
    const int row = currentRow();
    Reference_Values values;
    if (row >= 0) values = model_.rowValues(row);
    if (action.needsRow && row < 0) return;
    if (action.run(context_, this, values)) Populate_List();
}

void TReference_List::cmdEditClick() {
    if (!description_.addAndEdit) return;
    const int row = currentRow();
    Reference_Values values = model_.rowValues(row);
    // For numeric keys, 0 or text that is not a number counts as no record.
    if (description_.numericKey && Ref_Value(values, description_.keyField).toLongLong() == 0)
        return;
    // The row's values are handed over before the dialog opens, and Edit_Mode is set just before
    // runDialog(), which clears it again.
    description_.toRecord(context_, values);
    context_.Edit_Mode = true;
    runDialog();
}

// Name and number are copied out before the delete, because the audit entry is written after the
// reload has begun.
void TReference_List::cmdDeleteClick() {
    const int row = currentRow();
    const QString key = model_.text(row, description_.keyField).trimmed();
    if (key.isEmpty() || (description_.numericKey && key.toLongLong() == 0)) return;
    const QString name = model_.text(row, description_.nameField).trimmed();
    const QString number = model_.text(row, description_.numberField).trimmed();
    const QString noun = description_.noun;
    if (!context_.dialogs->askYesNo(
            QStringLiteral("Delete ") + noun + QStringLiteral(" Information ? \r\rName: ") + name +
                QStringLiteral("\rNumber: ") + number + QStringLiteral("\r\rAre you sure ?"),
            this))
        return;
    const QString source =
        description_.windowName + QStringLiteral(": cmdDeleteClick(Sender: TObject)");
    BusyCursor busy;
    qint64 count = 0;
    try {
        // The key is bound with the type the description names: text "42" goes as the integer 42
        // when numericKey is set, otherwise as the trimmed string.
        const QVariant param = description_.numericKey ? QVariant(key.toLongLong()) : QVariant(key);
        count = context_.session().exec(description_.deleteStatement, {param}).affectedRows();
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(description_.windowName, e.message(),
                                         description_.deleteFailure);
        context_.logbook().Parse_AuditTrail_Table(
            1, description_.deleteFailed, noun + QStringLiteral(" Information Delete Failed"),
            source);
        // The busy cursor is released first so that the message does not appear under a wait
        // cursor.
        busy.release();
        context_.dialogs->error(QStringLiteral("Failed to delete the ") + noun.toLower() +
                                    QStringLiteral(" information.\r\r") + e.message(),
                                this);
        return;
    }
    // A statement that runs without error but touches no row, for example because the record is
    // already gone, counts as a failed delete and is audited as one.
    if (count != 0) {
        Populate_List();
        context_.logbook().Parse_AuditTrail_Table(0, description_.deleted,
                                                  QStringLiteral("Deleted ") + noun +
                                                      QStringLiteral(" Info: ") + name +
                                                      QStringLiteral(", ") + number,
                                                  source);
    } else {
        busy.release();
        context_.dialogs->warning(QStringLiteral("Failed to delete the required ") +
                                      noun.toLower() +
                                      QStringLiteral(" information.\r\rIf this problem continues, "
                                                     "please contact your software provider"),
                                  this);
        context_.logbook().Parse_AuditTrail_Table(
            1, description_.deleteFailed, noun + QStringLiteral(" Information Delete Failed"),
            source);
    }
}

void TReference_List::cmdPrintClick() {
    // Needs description_.print to be set; the button that leads here is created only in that case.
    const Print_List& print = *description_.print;
    const QString path = context_.appFile(print.templateFile);
    if (!QFileInfo::exists(path)) {
        context_.dialogs->warning(
            QStringLiteral("Missing print list files.\r\rPlease reinstall required report files"),
            this);
        return;
    }
    BusyCursor busy;
    // Declared ahead of the report and the cursor, so the rows outlive both.
    db::Result rows;
    try {
        rows = context_.session().execWaiting(print.statement);
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(description_.windowName, e.message(), print.queryFailure);
        return;
    }
    try {
        report::Report list;
        list.load(path);
        report::LayoutOptions options = list.options();
        Apply_Workstation_Layout(context_, options);
        list.setOptions(options);
        report::ResultCursor cursor(rows);
        list.prepare(cursor);
        busy.release();
        Show_Report_Preview(context_, list, this);
    } catch (const std::exception& e) {
        // A template error carries its own message text; other exceptions offer only what(), which
        // is read as UTF-8.
        const auto* templateError = dynamic_cast<const report::TemplateError*>(&e);
        context_.logbook().Log_Exception(
            description_.windowName,
            templateError ? templateError->message() : QString::fromUtf8(e.what()),
            print.templateFailure);
        return;
    }
    // Reached only after the preview call has returned without an exception, so a failed print
    // leaves no such entry in the audit trail.
    context_.logbook().Parse_AuditTrail_Table(1, print.printed, print.printedText,
                                              print.printedSource);
}

void TReference_List::cmdCloseClick() {
    close();
}

void TReference_List::rdoSearchClick() {
    // Either choice starts a new search from an empty name.
    if (!searchEdits_.isEmpty()) searchEdits_.first()->clear();
}

void TReference_List::mnuSearchClick() {
    int choice = 0;
    for (int i = 0; i < searchRadios_.size(); ++i)
        if (searchRadios_[i]->isChecked()) choice = i;
    if (searchRadios_.isEmpty()) return;
    const Search_Choice& s = description_.search[choice];
    const QString text = searchEdits_[choice]->text().trimmed();
    const db::Result& rows = model_.result();
    const int c = rows.column(s.field);
    if (c < 0) {
        context_.dialogs->warning(s.failedWarning, this);
        return;
    }
    // Looks from the first row down for a value that begins with the text, ignoring case: among
    // Adams, Smart and Smith, "sm" stops at Smart. Without a match the current row stays as it
    // was.
    for (int r = 0; r < rows.rows(); ++r) {
        if (rows.text(r, c).startsWith(text, Qt::CaseInsensitive)) {
            grid_->setCurrentIndex(model_.index(r, 0));
            grid_->scrollTo(model_.index(r, 0));
            return;
        }
    }
}
