#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHash>

#include <optional>

#include "platform/db/result.h"
#include "platform/db/session.h"
#include "remote_client/reference/Reference_Description.h"

class AppContext;
class Lookup_Box;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The add/edit dialog of every reference table, run from its description.
// Edit_Mode and the kind's shared record say what it edits; OK stays hidden
// until the first change. OK closes the dialog only after the change (and
// its budget step, in one transaction) reached the server; every failure
// is logged, shown, and leaves the dialog open with the user's input.
//
// On Edit the dialog reads the row as it is on the server and shows that.
// The save changes the row only while every column it writes still holds
// what was read; a row another workstation (or any other writer) changed
// meanwhile is not overwritten: the user is told, the dialog shows the row's
// current values and stays open. A row changed and changed back counts as
// unchanged. A row gone meanwhile (deleted, or its key changed) is reported
// as gone.
class TReference_AddEdit : public QDialog {
    Q_OBJECT
public:
    TReference_AddEdit(AppContext& context, const Reference_Description& description,
                       QWidget* parent = nullptr);
    ~TReference_AddEdit() override;

    const Reference_Dialog_Description& description() const { return dialog_; }
    bool editing() const { return editing_; }

public slots:
    void FormShow();
    void FormClose();
    void btnOKClick();
    void cmdCloseClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct Lookup {
        const Reference_Field* field = nullptr;
        Lookup_Box* box = nullptr;
        db::Result rows;
        QString hiddenId;
        bool picked = false;
        // The edited row's name and ID, kept for a name the list lacks.
        QString recordText, recordId;
    };
    enum class Budget_Plan { None, Add_Or_Rename, Remove, Remove_Positive };

    void showOk();
    // Reads the edited row's written columns as they are now; false when the
    // row is gone. Throws db::Error.
    bool readRow(db::Result& row);
    // Keeps `row` (one row of readRow) as read, puts it into the kind's
    // record and the boxes, and hides OK.
    void showRow(const db::Result& row);
    void fillFromRecord();
    void loadLookup(Lookup& lookup);
    void setLookupText(Lookup& lookup, const QString& text);
    QString lookupId(const Lookup& lookup, const QString& shown) const;
    Reference_Values readFields();
    QWidget* control(const QString& objectName) const;
    bool duplicateFree(const Reference_Values& values);
    void duplicateWarning(const Reference_Values& values);
    Budget_Plan planBudget(Reference_Values& values);
    void save(const Reference_Values& values, Budget_Plan plan);
    QList<std::pair<int, QString>> budgetStep(const Reference_Values& values, Budget_Plan plan);
    QVariant keyParam(const QString& key) const;
    // The kind the kind field shows; empty without one.
    QString currentKind() const;
    bool fieldShown(const Reference_Field& f) const;
    // Shows the fields of the kind shown, hides the others.
    void showKindFields();

    AppContext& context_;
    const Reference_Description& list_;
    const Reference_Dialog_Description& dialog_;
    QFormLayout* form_ = nullptr;
    bool editing_ = false;
    bool shown_ = false;
    QString editedKey_;
    // The written columns as read, as the server sent them (null as null);
    // none until a read succeeded, and then every save is refused and re-read.
    std::optional<db::Params> asRead_;
    QLabel* heading_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cmdClose = nullptr;
    QHash<QString, QLineEdit*> edits_;
    QHash<QString, QCheckBox*> checks_;
    QHash<QString, QList<QRadioButton*>> digits_;
    QList<Lookup> lookups_;
};
