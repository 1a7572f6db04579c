#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <functional>
#include <optional>
#include <variant>

#include "remote_client/report_definitions/Report_Definition.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Reference_Records.h"

// One reference-data window family member, told as data: the list window
// (table, columns, level rules, delete) and its add/edit dialog (fields with
// their limits, key, duplicate test, statements, budget step, audit and
// exception texts). TReference_List and TReference_AddEdit run every member
// from its description; a new window is a new description.
//
// Values travel between grid, record, dialog and statements as a hash keyed
// by the table's column names ("Number", "DepartmentID", ...).
using Reference_Values = QVariantHash;

// How a list column shows its cell.
enum class Column_Show {
    Text,        // the stored text
    Blank_None,  // the stored text, "None..." shown empty
    Check,       // a boolean shown as a check box
    Marker,      // untitled: the unassigned-row picture where the value is 1
};

struct Reference_Column {
    QString caption{};
    QString field{};
    Column_Show show = Column_Show::Text;
    int width = 120;
    // Shown at this password level; always shown when empty.
    std::function<bool(int level)> shownAt{};
};

// Which buttons a level gets. Levels are the password levels that can open
// the window (1, 5, 9) and 0.
struct Level_Rules {
    QList<int> addAtShow{};      // "Add" visible once the list is loaded
    QList<int> allAtShow{};      // Add, Edit and Delete visible from the start
    QList<int> rowClickShows{};  // a click on a keyed row shows Add, Edit, Delete;
                                 // a double click on it runs Edit
};

// One way of searching the list: a radio button and its text box.
struct Search_Choice {
    QString radioName{};
    QString editName{};
    QString label{};
    QString field{};          // the column whose start is compared
    QString failedWarning{};  // shown when the search itself fails
};

enum class Field_Kind {
    Text,
    Check,
    Lookup,  // a drop-down fixed to the rows of a lookup statement
    Digits,  // the four never-enabled radio buttons "1".."4" of a digit count
};

// How a lookup's hidden ID follows the shown name.
enum class Lookup_Id {
    On_Close_Up,    // the picked row's ID when the drop-down closes; else the start ID
    By_Shown_Name,  // always the ID of the row whose name is shown, however it was chosen;
                    // a name the list lacks keeps the edited row's own ID while it is shown
};

struct Reference_Field {
    Field_Kind kind = Field_Kind::Text;
    QString objectName{};
    QString label{};  // text before the box; a check box's own caption for Check
    QString key{};    // value key (column)
    QString start{};  // starting text (Text, Lookup) or "1" for a ticked box
    int maxLength = 0;
    bool centred = false;
    QString blankWarning{};  // non-empty: a blank value is refused with it
    bool showsOk = true;     // a change (text, click, lookup value) shows OK
    bool enterIsOk = false;
    // Lookup only.
    QString lookupStatement{};
    QString lookupShow{};  // shown and keyed column
    QString lookupIdColumn{};
    QString lookupTitle{};  // the title over the drop-down list's column
    QString idKey{};        // value key of the hidden ID
    QString idStart{};
    Lookup_Id idRule = Lookup_Id::On_Close_Up;
    bool closeUpShowsOk = true;
    QString lookupFailure{};  // exception type when the list cannot be read
    // Shown only while the dialog's kind field shows one of these; empty:
    // always. A field not shown is neither tested nor sent (empty, unticked).
    QStringList kinds{};
};

// Texts with "{Column}" placeholders are filled from the values (see
// Fill_Template).
struct Audit_Text {
    int code = 0;
    QString text{};
    QString source{};
};

// The duplicate test of a dialog: whole values, letter case ignored or not,
// no wildcards; the edited row itself is left out. A failed test counts as
// a duplicate.
struct Duplicate_Test {
    QString key{};            // value key tested
    QString statement{};      // $1 the value, $2 the edited row's key ('' or 0 on Add)
    QString failure{};        // exception type
    QString warning{};        // with "{Column}" placeholders
    QString focus{};          // control focused after the warning
    QString failureSource{};  // Source of the exception row; empty: the dialog's name
};

// The Budgets row that follows an extension's or PIN's budgeting flag. The
// change and its budget step commit together.
struct Budget_Step {
    QString flagKey{};       // the record's flag column
    QString checkBox{};      // its box in the dialog
    int budgetKind = 0;      // Budget_ID of a new row
    QString amountColumn{};  // tested before removal
    QString confirmRemoval{};
    QString addSource{}, removeSource{};
    QString addedPrefix{}, renamedPrefix{}, removedPositivePrefix{}, removedPrefix{};
    int added = 200, renamed = 203, removedPositive = 0, removed = 0;
};

struct Reference_Dialog_Description {
    QString windowName{};  // objectName, also the Source of its exception rows
    QString addCaption{}, addHeading{}, editCaption{}, editHeading{};
    QString okButton = QStringLiteral("btnOK");
    QList<Reference_Field> fields{};
    // The key of the Lookup field whose shown text chooses the fields shown
    // (see Reference_Field::kinds); empty: every field always.
    QString kindField{};
    // Keys joined for Generate_BCC_ID; empty: a random integer key.
    QStringList idParts{};
    std::optional<Duplicate_Test> duplicate{};
    QString insertStatement{};
    QStringList insertParams{};
    QString updateStatement{};
    QStringList updateParams{};
    std::optional<Budget_Step> budget{};
    // Worked out from the typed values before the tests (e.g. a masked number).
    std::function<void(Reference_Values&)> derive{};
    QString insertFailure{}, updateFailure{};
    Audit_Text inserted, insertFailed, updated, updateFailed;
    // The edited table and every column its update writes. The dialog keeps
    // them as they were when it read the row, and the update changes the row
    // only while they still hold those values; a row changed elsewhere
    // meanwhile is refused, named as `rowName` ("extension"), and reloaded.
    // The comparison is added to the end of updateStatement, which therefore
    // ends in its WHERE on the key.
    QString table{};
    QStringList writtenColumns{};
    QString rowName{};
};

// The "Print List" of a list window: a template beside the program, the
// statement whose rows it prints, and the log texts.
struct Print_List {
    QString templateFile{};  // below the program folder, "reports/..."
    QString statement{};
    QString queryFailure{};     // exception type when the statement fails
    QString templateFailure{};  // when the template cannot be read or shown
    int printed = 0;
    QString printedText{}, printedSource{};
};
// The printout a reference list's report definition describes.
Print_List Print_List_Of(const Report_Definition& list);

// A button of a list beyond Add, Edit and Delete, for a table whose rows
// come another way (an import) or that opens a window about the row.
struct List_Action {
    QString objectName{};
    QString text{};
    QList<int> levels{};    // shown at these password levels
    bool needsRow = false;  // does nothing without a current row
    // Runs it; `row` is the current row's values (empty without one). True
    // when the list is to be read again.
    std::function<bool(AppContext&, QWidget* list, const Reference_Values& row)> run{};
};

struct Reference_Description {
    // The list window.
    QString windowName{};  // objectName, the Source of its exception rows
    QString caption{};
    QString heading{};
    QString gridName{};
    QString placementFile{};
    QString listStatement{};
    QString listFailure{};
    QString keyField{};
    bool numericKey = false;
    QList<Reference_Column> columns{};
    QString closeButton = QStringLiteral("cmdClose");
    Level_Rules levels{};
    QList<Search_Choice> search{};  // empty: no search panel
    // False: rows are neither added nor edited here (no Add, no Edit), only
    // deleted, and made by the actions.
    bool addAndEdit = true;
    QList<List_Action> actions{};

    // Delete; empty statement: a read-only list without buttons.
    QString deleteStatement{};  // $1 the key
    QString deleteFailure{};
    QString noun{};  // "Extension", "Account Code": the delete texts name it
    QString nameField{}, numberField{};
    int deleted = 0, deleteFailed = 0;

    // The shared record of the kind: written from a list row (Edit) or the
    // dialog's values (OK), read back by the dialog in edit mode.
    std::function<void(AppContext&, const Reference_Values&)> toRecord{};
    std::function<Reference_Values(const AppContext&)> fromRecord{};

    std::optional<Reference_Dialog_Description> dialog{};
    std::optional<Print_List> print{};
};

bool Level_In(const QList<int>& levels, int level);

// The parts every description states, each in one call.

// Caption "Kalvo Remote:  " + title; the heading is the title unless given.
void Describe_List(Reference_Description& d, const QString& windowName, const QString& title,
                   const QString& gridName, const QString& placementFile,
                   const QString& heading = {});
void Describe_Query(Reference_Description& d, const QString& statement, const QString& failure,
                    const QString& keyField);
// The delete texts name the row by `noun` ("Delete Division Information ? ...").
void Describe_Delete(Reference_Description& d, const QString& statement, const QString& failure,
                     const QString& noun, const QString& nameField, const QString& numberField,
                     int deleted, int deleteFailed);
// Captions "Kalvo Remote:  Add " + what + " Information" and headings "Add " +
// what (and Edit); without `information` caption and heading are the same.
void Describe_Dialog(Reference_Dialog_Description& g, const QString& windowName,
                     const QString& what, bool information = true);

// One save statement with its parameters, exception type and audit entries.
struct Save_Statement {
    QString statement{};
    QStringList params{};
    QString failure{};
    Audit_Text done{}, failed{};
};
// The budget step of a kind whose audit texts name it `kind` ("Extension")
// and its number `tag` ("Ext"): "Extension Budgets: Ext 4201", "Ext: 4201", ...
void Describe_Budget(Reference_Dialog_Description& g, const QString& flagKey,
                     const QString& checkBox, int budgetKind, const QString& amountColumn,
                     const QString& confirmRemoval, const QString& addSource,
                     const QString& removeSource, const QString& kind, const QString& tag,
                     int removedPositive, int removed);
void Describe_Saves(Reference_Dialog_Description& g, const Save_Statement& insert,
                    const Save_Statement& update);
// The table, the columns its update writes, and what the refusal of a row
// changed elsewhere calls it ("This extension was changed on another ...").
void Describe_Written(Reference_Dialog_Description& g, const QString& table,
                      const QStringList& columns, const QString& rowName);

// Values by column name, letter case ignored (the server folds names).
inline QVariant Ref_Value(const Reference_Values& v, const QString& key) {
    return v.value(key.toLower());
}
inline QString Ref_Text(const Reference_Values& v, const QString& key) {
    return v.value(key.toLower()).toString();
}
inline void Ref_Set(Reference_Values& v, const QString& key, const QVariant& value) {
    v.insert(key.toLower(), value);
}

// `text` with every "{Column}" replaced by that value; the values themselves
// are not searched again, so a typed "{" stays as typed.
QString Fill_Template(const QString& text, const Reference_Values& values);

// One field of a kind's record and the column it carries.
template <class Record>
struct Record_Field {
    QString key{};
    std::variant<QString Record::*, bool Record::*, int Record::*> member;
};

// Gives a description its record: rows and dialog values go through
// `clear()` and the listed fields into AppContext::Records.*slot, and come
// back out of it.
template <class Record>
void Bind_Record(Reference_Description& d, Record Current_Records::*slot, Record (*clear)(),
                 QList<Record_Field<Record>> fields) {
    d.toRecord = [slot, clear, fields](AppContext& c, const Reference_Values& v) {
        Record r = clear();
        for (const Record_Field<Record>& f : fields) {
            const QVariant value = Ref_Value(v, f.key);
            if (auto* text = std::get_if<QString Record::*>(&f.member))
                r.*(*text) = value.toString().trimmed();
            else if (auto* flag = std::get_if<bool Record::*>(&f.member))
                r.*(*flag) = value.typeId() == QMetaType::QString
                                 ? value.toString().trimmed().toUpper() == QLatin1String("TRUE")
                                 : value.toBool();
            else if (auto* number = std::get_if<int Record::*>(&f.member))
                r.*(*number) = value.toInt();  // empty or not a number: 0
        }
        c.Records.*slot = r;
    };
    d.fromRecord = [slot, fields](const AppContext& c) {
        const Record& r = c.Records.*slot;
        Reference_Values v;
        for (const Record_Field<Record>& f : fields)
            std::visit([&](auto member) { Ref_Set(v, f.key, r.*member); }, f.member);
        return v;
    };
}
