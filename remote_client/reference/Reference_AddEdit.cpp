/*
 * Builds and runs the add and edit dialog for whatever kind of row a Reference_Description
 * describes. The constructor makes the controls; the first show loads the drop-downs and, when
 * editing, fills the controls from the shared current record and then from a fresh read of the
 * row. OK gathers the controls into named values, checks them, passes them through the record,
 * settles the budget question and saves in one transaction. An edit is written only while the row
 * still holds what asRead_ remembers. Edit_Mode must be set before construction, and the current
 * record before the first show.
 */
#include "remote_client/reference/Reference_AddEdit.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/reference/Lookup_Box.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"

namespace {

constexpr int Key_Draws = 5;  // a random key that collides is drawn again this often
// The SQLSTATE of a violated unique constraint in PostgreSQL.
const char* const Unique_Violation = "23505";

// A failure of the save that is reported to the user.
struct Save_Failure {
    QString message;
    // Set when a unique constraint refused the row. The save clears it again for a random key that
    // kept colliding, because the user cannot correct that by changing a field.
    bool duplicate = false;
};

// The update found the row, but no longer as it was read.
struct Changed_Elsewhere {
    // Read inside the failed transaction and carried out of it, so that showRow can display it
    // after the rollback.
    db::Result row;
};

// The drop-down's list as a one-column table under its title.
void Title_List(QComboBox* box, const QString& title) {
    // A tree view has a header that can carry the title; the plain list a drop-down normally uses
    // has none.
    auto* view = new QTreeView(box);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setHeaderHidden(title.isEmpty());
    box->setView(view);
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        model->setHorizontalHeaderLabels({title});
}

}  // namespace

TReference_AddEdit::TReference_AddEdit(AppContext& context, const Reference_Description& list,
                                       QWidget* parent)
    : QDialog(parent), context_(context), list_(list), dialog_(*list.dialog) {
    setObjectName(dialog_.windowName);
    // Copied because FormClose resets the shared flag; the dialog goes by its own copy from here
    // on.
    editing_ = context_.Edit_Mode;
    auto* layout = new QVBoxLayout(this);
    heading_ = Window_Heading(editing_ ? dialog_.editHeading : dialog_.addHeading, this);
    layout->addWidget(heading_);
    auto* form = new QFormLayout;
    form_ = form;
    layout->addLayout(form);

    // The maps of controls are keyed by the lower-cased field key, the same form in which
    // readFields and showRow insert their values.
    for (const Reference_Field& f : dialog_.fields) {
        switch (f.kind) {
            case Field_Kind::Text: {
                auto* edit = new QLineEdit(f.start, this);
                edit->setObjectName(f.objectName);
                if (f.maxLength > 0) edit->setMaxLength(f.maxLength);
                if (f.centred) edit->setAlignment(Qt::AlignCenter);
                form->addRow(f.label, edit);
                edits_.insert(f.key.toLower(), edit);
                if (f.showsOk)
                    connect(edit, &QLineEdit::textChanged, this, &TReference_AddEdit::showOk);
                if (f.enterIsOk)
                    connect(edit, &QLineEdit::returnPressed, this, &TReference_AddEdit::btnOKClick);
                break;
            }
            case Field_Kind::Check: {
                auto* box = new QCheckBox(f.label, this);
                box->setObjectName(f.objectName);
                box->setChecked(f.start == QLatin1String("1"));
                form->addRow(QString(), box);
                checks_.insert(f.key.toLower(), box);
                if (f.showsOk) connect(box, &QCheckBox::clicked, this, &TReference_AddEdit::showOk);
                break;
            }
            case Field_Kind::Lookup: {
                auto* box = new Lookup_Box(this);
                box->setObjectName(f.objectName);
                Title_List(box, f.lookupTitle);
                form->addRow(f.label, box);
                // The entry points at its field in the description, and the closeUp handler made
                // in loadLookup keeps a pointer to the entry itself. So lookups_ must not grow or
                // be reordered once the constructor is done.
                Lookup lookup;
                lookup.field = &f;
                lookup.box = box;
                lookup.hiddenId = f.idStart;
                lookups_ << lookup;
                break;
            }
            case Field_Kind::Digits: {
                auto* row = new QHBoxLayout;
                QList<QRadioButton*> radios;
                // The fourth button starts checked, in line with readFields, which takes 4 when it
                // finds none checked.
                for (int d = 1; d <= 4; ++d) {
                    auto* radio = new QRadioButton(QString::number(d), this);
                    radio->setObjectName(f.objectName + QString::number(d));
                    radio->setEnabled(false);  // the count is fixed for new rows
                    radio->setChecked(d == 4);
                    row->addWidget(radio);
                    radios << radio;
                }
                row->addStretch(1);
                form->addRow(f.label, row);
                digits_.insert(f.key.toLower(), radios);
                break;
            }
        }
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(dialog_.okButton);
    okButton_->setAutoDefault(false);
    okButton_->setMinimumWidth(90);
    cmdClose = new QPushButton(QStringLiteral("Cancel"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    cmdClose->setMinimumWidth(90);
    buttons->addWidget(okButton_);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    connect(okButton_, &QPushButton::clicked, this, &TReference_AddEdit::btnOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &TReference_AddEdit::cmdCloseClick);
    // Only the drop-down whose key is kindField decides which rows show. It is connected after the
    // controls exist, because showKindFields finds them by object name.
    for (const Lookup& lookup : lookups_)
        if (!dialog_.kindField.isEmpty() &&
            lookup.field->key.compare(dialog_.kindField, Qt::CaseInsensitive) == 0)
            connect(lookup.box, &QComboBox::currentTextChanged, this,
                    &TReference_AddEdit::showKindFields);
    showKindFields();
    // Measured after showKindFields, when the rows that do not belong to the current kind are
    // already hidden.
    resize(460, sizeHint().height());
}

QString TReference_AddEdit::currentKind() const {
    for (const Lookup& lookup : lookups_)
        if (!dialog_.kindField.isEmpty() &&
            lookup.field->key.compare(dialog_.kindField, Qt::CaseInsensitive) == 0)
            return lookup.box->currentText().trimmed();
    return {};
}

// A field without kinds belongs to every kind. Otherwise the trimmed text of the kind drop-down
// must equal one of its kinds, upper and lower case included.
bool TReference_AddEdit::fieldShown(const Reference_Field& f) const {
    return f.kinds.isEmpty() || f.kinds.contains(currentKind());
}

void TReference_AddEdit::showKindFields() {
    if (dialog_.kindField.isEmpty()) return;
    for (const Reference_Field& f : dialog_.fields) {
        if (f.kinds.isEmpty()) continue;
        if (QWidget* w = control(f.objectName)) form_->setRowVisible(w, fieldShown(f));
    }
}

// The closeUp handlers point into lookups_, a member that is destroyed before QWidget deletes the
// child boxes. A signal sent in between would reach an entry that is gone, so the connections are
// cut first.
TReference_AddEdit::~TReference_AddEdit() {
    // The boxes outlive this part of the dialog and close their lists as they go.
    for (const Lookup& lookup : lookups_) disconnect(lookup.box, nullptr, this, nullptr);
}

void TReference_AddEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done once only: a second run would reload the boxes and throw away what the user has
    // entered.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        FormShow();
    }
}

void TReference_AddEdit::FormShow() {
    setWindowTitle(editing_ ? dialog_.editCaption : dialog_.addCaption);
    heading_->setText(editing_ ? dialog_.editHeading : dialog_.addHeading);
    for (Lookup& lookup : lookups_) loadLookup(lookup);
    if (editing_) {
        // This key identifies the row for the fresh read, the duplicate test and the save, even if
        // the user changes the fields it was once made from.
        editedKey_ = Ref_Text(list_.fromRecord(context_), list_.keyField);
        fillFromRecord();
        // The list may be older than the row: what the user edits, and what
        // the save compares with, is the row as it is now.
        if (!dialog_.writtenColumns.isEmpty()) {
            try {
                db::Result row;
                // If the row is gone or cannot be read, the boxes keep the record's values and
                // asRead_ stays unset, and save then refuses to update.
                if (readRow(row)) showRow(row);
            } catch (const db::Error& e) {
                context_.logbook().Log_Exception(dialog_.windowName, e.message(),
                                                 QStringLiteral("SQL Query Failed"));
            }
        }
    }
    // loadLookup fills the boxes with their signals blocked, so a kind set there has not yet shown
    // or hidden its rows.
    showKindFields();
    // Filling the boxes raised change events; OK appears only after the user's own.
    okButton_->setVisible(false);
}

void TReference_AddEdit::fillFromRecord() {
    const Reference_Values record = list_.fromRecord(context_);
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        it.value()->setText(Ref_Text(record, it.key()));
    for (auto it = checks_.begin(); it != checks_.end(); ++it)
        it.value()->setChecked(Ref_Value(record, it.key()).toBool());
    for (auto it = digits_.begin(); it != digits_.end(); ++it) {
        const int d = Ref_Value(record, it.key()).toInt();
        // A count outside 1 to 4 leaves the buttons as they were.
        if (d >= 1 && d <= 4) it.value()[d - 1]->setChecked(true);
    }
    // The name and ID of the row are remembered as a pair, so that readFields can keep the ID when
    // the name shown is no longer in the list.
    for (Lookup& lookup : lookups_) {
        lookup.recordText = Ref_Text(record, lookup.field->key);
        lookup.recordId = Ref_Text(record, lookup.field->idKey);
        setLookupText(lookup, lookup.recordText);
        lookup.hiddenId = lookup.recordId;
        lookup.picked = false;
    }
}

// Returns false when no row has the key, and lets db::Error pass to the caller. The columns come
// in the order of writtenColumns, the order in which save compares them with asRead_.
bool TReference_AddEdit::readRow(db::Result& row) {
    row = context_.session().exec(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = $1")
            .arg(dialog_.writtenColumns.join(QStringLiteral(", ")), dialog_.table, list_.keyField),
        {keyParam(editedKey_)});
    return !row.empty();
}

void TReference_AddEdit::showRow(const db::Result& row) {
    db::Params asRead;
    Reference_Values values;
    for (int c = 0; c < row.columns(); ++c) {
        // Compared later exactly as the server sent it.
        asRead << (row.isNull(0, c) ? QVariant() : QVariant(row.text(0, c)));
        // Trimming is for display only. A stored "Sales " goes to asRead_ with its space and to
        // the box as "Sales"; if the trimmed text were compared, the row would seem changed at the
        // next save.
        QVariant v = row.value(0, c);
        if (v.typeId() == QMetaType::QString) v = v.toString().trimmed();
        values.insert(row.columnName(c).toLower(), v);
    }
    asRead_ = asRead;
    // The key is put back with the values, so that the record still names the row being edited.
    Ref_Set(values, list_.keyField, editedKey_);
    list_.toRecord(context_, values);
    fillFromRecord();
    // Setting the texts may have made OK visible through showOk; it comes back with the user's
    // next change.
    okButton_->setVisible(false);
}

void TReference_AddEdit::loadLookup(Lookup& lookup) {
    const Reference_Field& f = *lookup.field;
    // Clearing and adding items changes the current index, which would run the connected handlers
    // as if the user had chosen something.
    lookup.box->blockSignals(true);
    lookup.box->clear();
    try {
        lookup.rows = context_.session().exec(f.lookupStatement);
        const int show = lookup.rows.column(f.lookupShow);
        for (int r = 0; r < lookup.rows.rows(); ++r) lookup.box->addItem(lookup.rows.text(r, show));
    } catch (const db::Error& e) {
        // Without rows lookupId finds no ID, but the box still gets its start text below and the
        // dialog stays usable.
        lookup.rows = {};
        context_.logbook().Log_Exception(dialog_.windowName, e.message(), f.lookupFailure);
    }
    setLookupText(lookup, f.start);
    lookup.box->blockSignals(false);
    if (f.showsOk)
        connect(lookup.box, &QComboBox::currentIndexChanged, this, &TReference_AddEdit::showOk,
                Qt::UniqueConnection);
    // The handler keeps this pointer for as long as the connection lasts, so the entry must stay
    // where it is in lookups_.
    Lookup* self = &lookup;
    connect(lookup.box, &Lookup_Box::closeUp, this, [this, self] {
        const int r = self->box->currentIndex();
        const int c = self->rows.column(self->field->lookupIdColumn);
        // The box can hold a text that setLookupText appended and that has no row behind it. With
        // three rows and such a text at index 3, the test against the row count fails and hiddenId
        // keeps its value.
        if (r >= 0 && c >= 0 && r < self->rows.rows() &&
            self->box->currentText() ==
                self->rows.text(r, self->rows.column(self->field->lookupShow)))
            self->hiddenId = self->rows.text(r, c);
        self->picked = true;
        if (self->field->closeUpShowsOk) showOk();
    });
}

void TReference_AddEdit::setLookupText(Lookup& lookup, const QString& text) {
    // A missing text is added at the end, so index r of the box still names row r of lookup.rows,
    // as the closeUp handler expects.
    int i = lookup.box->findText(text);
    if (i < 0) {
        // A name the list does not hold (a placeholder, a removed row) is still shown.
        lookup.box->addItem(text);
        i = lookup.box->count() - 1;
    }
    lookup.box->setCurrentIndex(i);
}

// Finds the ID by the exact text shown. If two rows have the same name, the first one's ID is
// taken; if none has it, the result is empty.
QString TReference_AddEdit::lookupId(const Lookup& lookup, const QString& shown) const {
    const int show = lookup.rows.column(lookup.field->lookupShow);
    const int id = lookup.rows.column(lookup.field->lookupIdColumn);
    for (int r = 0; show >= 0 && id >= 0 && r < lookup.rows.rows(); ++r)
        if (lookup.rows.text(r, show) == shown) return lookup.rows.text(r, id).trimmed();
    return {};
}

void TReference_AddEdit::showOk() {
    okButton_->setVisible(true);
}

void TReference_AddEdit::cmdCloseClick() {
    reject();
}

// Accepting and rejecting both end here, and closing the window counts as rejecting, so Edit_Mode
// is reset whichever way the dialog ends.
void TReference_AddEdit::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TReference_AddEdit::FormClose() {
    context_.Edit_Mode = false;
}

QWidget* TReference_AddEdit::control(const QString& objectName) const {
    return findChild<QWidget*>(objectName);
}

Reference_Values TReference_AddEdit::readFields() {
    Reference_Values values;
    // Texts are trimmed here, so a box with nothing but spaces counts as blank in btnOKClick.
    for (auto it = edits_.begin(); it != edits_.end(); ++it)
        values.insert(it.key(), it.value()->text().trimmed());
    for (auto it = checks_.begin(); it != checks_.end(); ++it)
        values.insert(it.key(), it.value()->isChecked());
    for (auto it = digits_.begin(); it != digits_.end(); ++it) {
        int d = 4;
        for (int i = 0; i < it.value().size(); ++i)
            if (it.value()[i]->isChecked()) d = i + 1;
        values.insert(it.key(), d);
    }
    for (const Lookup& lookup : lookups_) {
        const QString shown = lookup.box->currentText().trimmed();
        Ref_Set(values, lookup.field->key, shown);
        QString id = lookup.hiddenId.trimmed();
        // On_Close_Up keeps hiddenId, which comes from the field's start value, the record or the
        // last closing of the list. By_Shown_Name ignores it and looks up the ID of the name now
        // in the box.
        switch (lookup.field->idRule) {
            case Lookup_Id::On_Close_Up:
                break;
            case Lookup_Id::By_Shown_Name:
                id = lookupId(lookup, shown);
                // A department (or category) no longer in the list, still shown.
                if (id.isEmpty() && editing_ && shown == lookup.recordText.trimmed())
                    id = lookup.recordId.trimmed();
                break;
        }
        Ref_Set(values, lookup.field->idKey, id);
    }
    return values;
}

// Keys are held as text throughout the dialog; for a numeric key "42" is sent as the number 42.
QVariant TReference_AddEdit::keyParam(const QString& key) const {
    if (list_.numericKey) return key.toLongLong();
    return key;
}

void TReference_AddEdit::btnOKClick() {
    Reference_Values values = readFields();
    // Fields that do not belong to the chosen kind are emptied first, so that neither derive nor
    // the saved row sees what was left in a hidden control.
    for (const Reference_Field& f : dialog_.fields)
        if (!fieldShown(f))
            Ref_Set(values, f.key,
                    f.kind == Field_Kind::Check ? QVariant(false) : QVariant(QString()));
    if (dialog_.derive) dialog_.derive(values);
    // The first blank field in the order of the description is reported and gets the focus. This
    // runs after derive, so a value filled in there no longer counts as blank.
    for (const Reference_Field& f : dialog_.fields) {
        if (f.blankWarning.isEmpty() || !fieldShown(f) || !Ref_Text(values, f.key).isEmpty())
            continue;
        context_.dialogs->warning(f.blankWarning, this);
        if (QWidget* w = control(f.objectName)) w->setFocus();
        return;
    }
    if (editing_) {
        Ref_Set(values, list_.keyField,
                list_.numericKey ? QVariant(editedKey_.toLongLong()) : QVariant(editedKey_));
    } else if (dialog_.idParts.isEmpty()) {
        // Gives a number from 0 to 99999998. It may already be taken, which shows only at the
        // insert; save then draws another.
        Ref_Set(values, list_.keyField, QRandomGenerator::system()->bounded(99999999));
    } else {
        QString text;
        for (const QString& part : dialog_.idParts) text += Ref_Text(values, part);
        Ref_Set(values, list_.keyField, Generate_BCC_ID(context_, text, 40));
    }
    // The values go to the server as the kind's record holds them.
    list_.toRecord(context_, values);
    Reference_Values record = list_.fromRecord(context_);

    BusyCursor busy;
    if (dialog_.duplicate && !duplicateFree(record)) {
        busy.release();
        duplicateWarning(record);
        return;
    }
    busy.release();
    // The budget question is asked while no transaction is open, so none has to wait for the
    // user's answer. planBudget may tick the budget flag in the record again, which is why save
    // gets the record only afterwards.
    const Budget_Plan plan = planBudget(record);
    save(record, plan);
}

bool TReference_AddEdit::duplicateFree(const Reference_Values& values) {
    const Duplicate_Test& d = *dialog_.duplicate;
    // The key to leave out of the count: an edited row must not clash with itself. A new row with
    // a numeric key uses -1, which the random draw cannot produce.
    const QVariant own = editing_ ? keyParam(editedKey_)
                                  : (list_.numericKey ? QVariant(qint64(-1)) : QVariant(QString()));
    try {
        const db::Result r = context_.session().exec(d.statement, {Ref_Text(values, d.key), own});
        return r.toInt64(0, 0) == 0;
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(
            d.failureSource.isEmpty() ? dialog_.windowName : d.failureSource, e.message(),
            d.failure);
        // An unanswered test counts as not free, so nothing is saved while it is unknown whether
        // the value is taken.
        return false;
    }
}

void TReference_AddEdit::duplicateWarning(const Reference_Values& values) {
    const Duplicate_Test& d = *dialog_.duplicate;
    context_.dialogs->warning(Fill_Template(d.warning, values), this);
    if (QWidget* w = control(d.focus)) w->setFocus();
}

// Decides what save does to the Budgets row, without writing anything. A ticked flag means add or
// rename. An unticked one on a new row, or on a row with no budget, needs no step. Otherwise the
// amount left decides, and the user may take the removal back, in which case values is changed to
// keep the flag.
TReference_AddEdit::Budget_Plan TReference_AddEdit::planBudget(Reference_Values& values) {
    if (!dialog_.budget) return Budget_Plan::None;
    const Budget_Step& b = *dialog_.budget;
    if (Ref_Value(values, b.flagKey).toBool()) return Budget_Plan::Add_Or_Rename;
    if (!editing_) return Budget_Plan::None;
    // The question comes before anything is written.
    double amount = 0;
    try {
        const db::Result r = context_.session().exec(
            QStringLiteral("SELECT %1 FROM Budgets WHERE BudgetID = $1").arg(b.amountColumn),
            {editedKey_});
        if (r.empty()) return Budget_Plan::None;
        amount = r.toDouble(0, 0);
    } catch (const db::Error&) {
        // Read again inside the save, which then reports the failure.
        return Budget_Plan::Remove;
    }
    // With 0 or less left the budget goes without a question; with 12.50 left the user is asked
    // first.
    if (amount <= 0) return Budget_Plan::Remove;
    if (context_.dialogs->askYesNo(b.confirmRemoval, this)) return Budget_Plan::Remove_Positive;
    // Kept: the row stays and the box is ticked again, so the row stays budgeted.
    if (QCheckBox* box = findChild<QCheckBox*>(b.checkBox)) box->setChecked(true);
    Ref_Set(values, b.flagKey, true);
    list_.toRecord(context_, values);
    values = list_.fromRecord(context_);
    return Budget_Plan::None;
}

// Must run inside the transaction of save. It only collects the audit entries, code and text, and
// save writes them after the commit, so a step that is rolled back leaves no entry.
QList<std::pair<int, QString>> TReference_AddEdit::budgetStep(const Reference_Values& values,
                                                              Budget_Plan plan) {
    QList<std::pair<int, QString>> audits;
    if (plan == Budget_Plan::None) return audits;
    const Budget_Step& b = *dialog_.budget;
    db::Session& s = context_.session();
    const QString key = Ref_Text(values, list_.keyField);
    const QString number = Ref_Text(values, QStringLiteral("Number"));
    if (plan == Budget_Plan::Add_Or_Rename) {
        // The update doubles as the test for an existing budget: if it touches no row, there is
        // none yet and one is inserted.
        const db::Result found = s.exec(
            QStringLiteral("UPDATE Budgets SET FirstName = $2, LastName = $3 WHERE BudgetID = $1"),
            {key, Ref_Text(values, QStringLiteral("FirstName")),
             Ref_Text(values, QStringLiteral("LastName"))});
        if (found.affectedRows() > 0) {
            audits.append({b.renamed, b.renamedPrefix + number});
        } else {
            s.exec(QStringLiteral("INSERT INTO Budgets (Budget_ID, BudgetID, FirstName, LastName, "
                                  "Number) VALUES ($1, $2, $3, $4, $5)"),
                   {b.budgetKind, key, Ref_Text(values, QStringLiteral("FirstName")),
                    Ref_Text(values, QStringLiteral("LastName")), number});
            audits.append({b.added, b.addedPrefix + number});
        }
        return audits;
    }
    const db::Result gone =
        s.exec(QStringLiteral("DELETE FROM Budgets WHERE BudgetID = $1"), {key});
    // Finding no budget to delete is not an error; there is just nothing to audit.
    if (gone.affectedRows() > 0) {
        if (plan == Budget_Plan::Remove_Positive)
            audits.append({b.removedPositive, b.removedPositivePrefix + number});
        else
            audits.append({b.removed, b.removedPrefix + number});
    }
    return audits;
}

// Writes the row and its budget step together, then reports. Three outcomes leave the loop:
// changed holds the row another workstation altered, failure holds an error, and neither means
// success. Only success closes the dialog.
void TReference_AddEdit::save(const Reference_Values& given, Budget_Plan plan) {
    Reference_Values values = given;
    QString statement = editing_ ? dialog_.updateStatement : dialog_.insertStatement;
    const QStringList& params = editing_ ? dialog_.updateParams : dialog_.insertParams;
    const bool guarded = editing_ && !dialog_.writtenColumns.isEmpty();
    if (guarded) {
        // Only while the row is as it was read; a NULL read matches a NULL.
        if (!asRead_) {
            // There is nothing to compare with, so the update must not match. If the row exists it
            // is then shown as changed elsewhere, which also sets asRead_ for the next attempt.
            statement += QStringLiteral(" AND false");
        } else {
            // The conditions are appended, so the update statement has to end in its WHERE clause.
            // Their numbers go on after the statement's own: with seven parameters the first
            // written column is compared with $8 and the second with $9.
            for (int i = 0; i < dialog_.writtenColumns.size(); ++i)
                statement += QStringLiteral(" AND %1 IS NOT DISTINCT FROM $%2")
                                 .arg(dialog_.writtenColumns[i])
                                 .arg(params.size() + 1 + i);
        }
    }
    std::optional<db::Result> changed;
    const bool randomKey = !editing_ && dialog_.idParts.isEmpty();
    BusyCursor busy;
    std::optional<Save_Failure> failure;
    QList<std::pair<int, QString>> budgetAudits;
    // Each pass opens a new transaction, because PostgreSQL accepts no further statements in one
    // that has failed. The results of the pass before are dropped first, so its budget entries are
    // not audited twice.
    for (int draw = 1;; ++draw) {
        failure.reset();
        budgetAudits.clear();
        try {
            db::Transaction transaction(context_.session());
            db::Params p;
            // The order of the names gives the numbers: the first is $1. The values as read follow
            // them, matching the conditions appended above.
            for (const QString& name : params) p << Ref_Value(values, name);
            if (guarded && asRead_) p << *asRead_;
            if (!editing_) {
                context_.session().exec(statement, p);
                budgetAudits = budgetStep(values, plan);
            } else {
                budgetAudits = budgetStep(values, plan);
                // No row touched has two possible causes: the row differs from what was read, or
                // it is gone. Reading it again tells them apart, and both exceptions leave before
                // the commit, so the budget step is undone as well.
                if (context_.session().exec(statement, p).affectedRows() == 0) {
                    db::Result now;
                    if (guarded && readRow(now)) throw Changed_Elsewhere{now};
                    // Gone, or under another key: nothing of it is written.
                    throw db::Error(QStringLiteral(
                        "The row no longer exists: another workstation has deleted it."));
                }
            }
            transaction.commit();
        } catch (const Changed_Elsewhere& c) {
            // The transaction is rolled back: the budget step goes with the change.
            changed = c.row;
        } catch (const db::Error& e) {
            failure = Save_Failure{e.message(), e.sqlState() == QLatin1String(Unique_Violation)};
            // Tells a clash of the drawn key from a clash of something the user entered.
            // PostgreSQL names the column in its detail text, folded to lower case, so for the key
            // PinNumberID the message is searched for "(pinnumberid)=".
            const bool keyCollision =
                randomKey && failure->duplicate &&
                e.message().contains(QLatin1Char('(') + list_.keyField.toLower() +
                                     QStringLiteral(")="));
            // Five attempts in all: a collision on draws 1 to 4 tries a new key, one on the fifth
            // is reported as an ordinary failure.
            if (keyCollision && draw < Key_Draws) {
                Ref_Set(values, list_.keyField, QRandomGenerator::system()->bounded(99999999));
                list_.toRecord(context_, values);
                continue;
            }
            if (keyCollision) failure->duplicate = false;
        }
        break;
    }
    Logbook& log = context_.logbook();
    if (changed) {
        const QString message = QStringLiteral("This ") + dialog_.rowName +
                                QStringLiteral(
                                    " was changed on another workstation while you "
                                    "were editing it.");
        log.Log_Exception(dialog_.windowName, message, dialog_.updateFailure);
        log.Parse_AuditTrail_Table(0, dialog_.updateFailed.code,
                                   Fill_Template(dialog_.updateFailed.text, values),
                                   dialog_.updateFailed.source);
        // This replaces the user's input with the current row and sets asRead_ to it, so the next
        // OK compares with what is now on the screen. The audit entry above is written first, from
        // the values the user tried to save.
        showRow(*changed);
        busy.release();
        context_.dialogs->warning(message + QStringLiteral("\r\rIts current values are shown now. "
                                                           "Make your change again, or press "
                                                           "Cancel to keep them."),
                                  this);
        return;
    }
    if (!failure) {
        // In the order the statements ran: on Add the insert and then the
        // budget step, on Edit the budget step and then the update.
        const Audit_Text& ok = editing_ ? dialog_.updated : dialog_.inserted;
        const auto writeOk = [&] {
            log.Parse_AuditTrail_Table(0, ok.code, Fill_Template(ok.text, values), ok.source);
        };
        if (!editing_) writeOk();
        // Empty when there was no budget step, so dialog_.budget is not touched for a kind without
        // budgets.
        for (const auto& [code, text] : budgetAudits)
            log.Parse_AuditTrail_Table(0, code, text,
                                       plan == Budget_Plan::Add_Or_Rename
                                           ? dialog_.budget->addSource
                                           : dialog_.budget->removeSource);
        if (editing_) writeOk();
        accept();
        return;
    }
    log.Log_Exception(dialog_.windowName, failure->message,
                      editing_ ? dialog_.updateFailure : dialog_.insertFailure);
    const Audit_Text& bad = editing_ ? dialog_.updateFailed : dialog_.insertFailed;
    log.Parse_AuditTrail_Table(0, bad.code, Fill_Template(bad.text, values), bad.source);
    busy.release();
    // The dialog stays open with the user's input, to be corrected or cancelled.
    if (failure->duplicate && dialog_.duplicate) {
        // Another workstation can take the value between the duplicate test and the insert or
        // update. The unique constraint then refuses it, and the user gets the same warning as
        // from the test.
        duplicateWarning(values);
        return;
    }
    context_.dialogs->error(QStringLiteral("Failed to save the ") + list_.noun.toLower() +
                                QStringLiteral(" information.\r\r") + failure->message,
                            this);
}
