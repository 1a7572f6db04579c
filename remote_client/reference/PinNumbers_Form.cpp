/*
 * Builds the description from which the shared list window and add/edit dialog work on PIN
 * numbers. The first half of make() sets out the list: its query, columns, levels, deletion and
 * record. The second half sets out the dialog: its fields, duplicate test, budget step, statements
 * and audit texts. The two halves meet through column names, which serve as keys in the fields,
 * the parameter lists and the texts in braces, so a renamed column has to change in all of them.
 */
#include "remote_client/reference/PinNumbers_Form.h"

#include "remote_client/reference/Extensions_Form.h"

namespace {

bool codesInClear(int level) {
    return level == 5 || level == 9;
}

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmPinNumbers", "Pin Numbers", "cxGrid_PinNumbers", "Screen_PinNumbers.ini");
    // Name exists only in this query. The coalesce calls keep one missing part from making the
    // whole name NULL: no first name and the last name Lee give " Lee".
    Describe_Query(d,
                   "SELECT PinNumberID, DummyNumber, Number, DepartmentID, DepartmentName, "
                   "coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS Name, FirstName, "
                   "LastName, Unknown_PinNumber, Acc_Budgets FROM PinNumbers ORDER BY Number",
                   "SQL Query Failed", "PinNumberID");
    // One of the two number columns shows: the PIN itself only to levels 5 and 9.
    d.columns = {{"Pin Number", "Number", Column_Show::Text, 100, &codesInClear},
                 {"Pin Number", "DummyNumber", Column_Show::Text, 100,
                  [](int level) { return !codesInClear(level); }},
                 {"Name", "Name", Column_Show::Text, 220},
                 {"Department ", "DepartmentName", Column_Show::Text, 200},
                 {"Budgets", "Acc_Budgets", Column_Show::Check, 70},
                 {"", "Unknown_PinNumber", Column_Show::Marker, 28}};
    d.levels = {.addAtShow = {5, 9}, .rowClickShows = {9}};
    Describe_Delete(d, "DELETE FROM PinNumbers WHERE PinNumberID = $1",
                    "Delete PinNumberID information SQL Query Failed.", "Pin Number", "Name",
                    "Number", 141, 140);
    using R = PinNumber_Record;
    // DummyNumber and Unknown_PinNumber are not bound, since the save statements write them as
    // constants.
    Bind_Record<R>(d, &Current_Records::PinNumber, &Clear_PinNumber_Record,
                   {{"PinNumberID", &R::PinNumberID},
                    {"Number", &R::Number},
                    {"FirstName", &R::FirstName},
                    {"LastName", &R::LastName},
                    {"DepartmentID", &R::DepartmentID},
                    {"DepartmentName", &R::DepartmentName},
                    {"Acc_Budgets", &R::Acc_Budgets}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAdd_Edit_PinNumbers", "Pin Number");
    // The order here is the order of the rows in the dialog and of the tests for blank fields. A
    // new PIN starts as 0000, which does not count as blank.
    g.fields = {{.objectName = "edtPinNumber",
                 .label = "Pin Number:",
                 .key = "Number",
                 .start = "0000",
                 .centred = true,
                 .blankWarning = "Pin Number cant be blank, Please correct."},
                {.objectName = "edtPinFirstName", .label = "First Name:", .key = "FirstName"},
                {.objectName = "edtPinLastName", .label = "Last Name:", .key = "LastName"},
                Department_Lookup(),
                {.kind = Field_Kind::Check,
                 .objectName = "chkPin_budgets",
                 .label = " Pin Number Budgeting",
                 .key = "Acc_Budgets"}};
    // For a new row the dialog joins these values without a separator and makes the key from the
    // result: 0412, Ann and Lee give "0412AnnLee". An edited row keeps its key even when these
    // values change.
    g.idParts = {"Number", "FirstName", "LastName"};
    // The test passes when the count is 0. $1 is the number entered and $2 the key of the row
    // being edited, so that a row does not clash with itself; lower() makes the comparison ignore
    // case.
    g.duplicate = Duplicate_Test{
        "Number",
        "SELECT count(*) FROM PinNumbers WHERE lower(Number) = lower($1) AND PinNumberID <> $2",
        "SQL Query Failed: Check_PinNumber_Valid",
        "Pin Number: {Number} has already been used \r\rPlease add unique pin number.",
        "edtPinNumber"};
    // The PIN's budget is judged by what is left of it.
    Describe_Budget(g, "Acc_Budgets", "chkPin_budgets", 1, "Balance",
                    "Pin Number has possitive balance... \r\rAre you sure you no longer require "
                    "budgets on this Pin ?",
                    "Check_or_Add_PinNumber_to_Budgets_table(...)",
                    "AddCheck_or_Remove_Pin_from_Budgets_table(...)", "Pin Number", "Pin", 208,
                    209);
    // Filled in by Fill_Template from the saved values when the audit entry is written, so the
    // names in braces must be keys of the record.
    const QString holder = "{FirstName} {LastName}, {Number}";
    const QString insertSource =
        "frmAdd_Edit_PinNumbers.Add_AccountCode_SQL_Insert(PinNumber :PinNumber_Record)";
    // In the insert below, the names follow the order of $1 to $7; the mask and the 0 for
    // Unknown_PinNumber are constants and take no parameter.
    const QString updateRoutine = "Edit_PinNumber_SQL_Update(PinNumber :PinNumber_Record)";
    // Every saved row carries the fixed mask and is assigned.
    Describe_Saves(
        g,
        {"INSERT INTO PinNumbers (PinNumberID, DummyNumber, Number, FirstName, LastName, "
         "DepartmentID, DepartmentName, Unknown_PinNumber, Acc_Budgets) "
         "VALUES ($1, '*****', $2, $3, $4, $5, $6, 0, $7)",
         {"PinNumberID", "Number", "FirstName", "LastName", "DepartmentID", "DepartmentName",
          "Acc_Budgets"},
         "SQL \"INSERT PINNUMBERS\" Failed: Add_AccountCode_SQL_Insert(...)",
         {150, "INSERT INTO PinNumbers Info: " + holder, insertSource},
         {151, "INSERT INTO PinNumbers Info: " + holder, insertSource}},
        {"UPDATE PinNumbers SET Number = $2, FirstName = $3, LastName = $4, DummyNumber = "
         "'*****', DepartmentID = $5, DepartmentName = $6, Unknown_PinNumber = 0, "
         "Acc_Budgets = $7 WHERE PinNumberID = $1",
         {},
         "SQL \"UPDATE PinNumbers SET\" Failed: Edit_PinNumber_SQL_Update(...)",
         {154, "UPDATE PinNumbers SET " + holder, "frmAdd_Edit_PinNumbers." + updateRoutine},
         {155, "UPDATE PinNumbers SET Failed: " + holder,
          "frmAdd_Edit_PinNumbers: " + updateRoutine}});
    // These are the eight columns that the update sets. The dialog reads them when it opens and
    // writes only while they are unchanged, so a column added to the update belongs here too.
    // DummyNumber and Unknown_PinNumber have no box, yet a change to them elsewhere also stops the
    // save.
    Describe_Written(g, "PinNumbers",
                     {"Number", "FirstName", "LastName", "DummyNumber", "DepartmentID",
                      "DepartmentName", "Unknown_PinNumber", "Acc_Budgets"},
                     "PIN number");
    // The assignment copies g, so anything set in g after this line would not reach the list.
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& PinNumbers_Description() {
    // Built on the first call and kept until the program ends, so windows may hold the reference.
    static const Reference_Description description = make();
    return description;
}
