/*
 * Describes the extension list and its dialog, in which an extension gets a number, a person's
 * name, a department and an optional budget. Department_Lookup supplies the department field and
 * stands outside the unnamed namespace so that other dialogs can offer the same choice. make()
 * puts that field among the others, adds the budget handling and the save statements, and stores
 * the dialog in the list description. Saving an edit also resets the Unknown_Ext mark of the row.
 */
#include "remote_client/reference/Extensions_Form.h"

// Fills two keys: DepartmentName with the shown text and DepartmentID with the ID that belongs to
// that name. The statement does not filter on Order_index, so placeholder departments, which the
// department list hides, are offered too. "None..." is the text before a choice is made.
Reference_Field Department_Lookup() {
    return {.kind = Field_Kind::Lookup,
            .objectName = "RxDBLookup_Department",
            .label = "Department:",
            .key = "DepartmentName",
            .start = "None...",
            .lookupStatement =
                "SELECT Order_index, Department_Name, DepartmentID FROM "
                "Departments ORDER BY Order_index",
            .lookupShow = "Department_Name",
            .lookupIdColumn = "DepartmentID",
            .lookupTitle = "Department Name",
            .idKey = "DepartmentID",
            .idRule = Lookup_Id::By_Shown_Name,
            .lookupFailure = "SQL Query Failed: Populate_Department_List_SQL"};
}

namespace {

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmExtensions", "Extensions", "cxGrid_Extensions", "Screen_Extension.ini");
    // Name is joined from both parts for display. Without coalesce, one null part would make the
    // whole name null; with it, "Ann" and null give "Ann" and a trailing space. Number is text, so
    // the order is by characters and "1000" comes before "200".
    Describe_Query(d,
                   "SELECT ExtensionID, FirstName, LastName, coalesce(FirstName, '') || ' ' || "
                   "coalesce(LastName, '') AS Name, Number, DepartmentID, DepartmentName, "
                   "Unknown_Ext, Ext_Budgets FROM Extensions ORDER BY Number",
                   "SQL Query Failed", "ExtensionID");
    d.columns = {{"Number", "Number", Column_Show::Text, 90},
                 {"Name", "Name", Column_Show::Text, 220},
                 {"Department ", "DepartmentName", Column_Show::Blank_None, 200},
                 {"Budgets", "Ext_Budgets", Column_Show::Check, 70},
                 {"", "Unknown_Ext", Column_Show::Marker, 28}};
    d.levels = {.addAtShow = {1, 5, 9}, .rowClickShows = {9}};
    Describe_Delete(d, "DELETE FROM Extensions WHERE ExtensionID = $1",
                    "Delete ExtensionID information SQL Query Failed.", "Extension", "Name",
                    "Number", 104, 105);
    using R = Extension_Record;
    // Name and Unknown_Ext are not bound: the first is computed by the query, the second is not
    // edited in the dialog.
    Bind_Record<R>(d, &Current_Records::Extension, &Clear_Extension_Record,
                   {{"ExtensionID", &R::ExtensionID},
                    {"FirstName", &R::FirstName},
                    {"LastName", &R::LastName},
                    {"Number", &R::Number},
                    {"DepartmentID", &R::DepartmentID},
                    {"DepartmentName", &R::DepartmentName},
                    {"Ext_Budgets", &R::Ext_Budgets}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_Extension", "Extension");
    // The number is the one field with a blank warning; first and last name may stay empty.
    g.fields = {{.objectName = "edtExtNumber",
                 .label = "Extension Number:",
                 .key = "Number",
                 .start = "000",
                 .blankWarning = "Extension Number cant be blank, Please correct."},
                {.objectName = "edtExtFirstName", .label = "First Name:", .key = "FirstName"},
                {.objectName = "edtExtLastName", .label = "Last Name:", .key = "LastName"},
                Department_Lookup(),
                {.kind = Field_Kind::Check,
                 .objectName = "chkExt_budgets",
                 .label = " Extension Budgeting",
                 .key = "Ext_Budgets"}};
    g.idParts = {"Number", "FirstName", "LastName"};
    // Check_Extension_Number_Valid's test, leaving out the edited row.
    g.duplicate = Duplicate_Test{"Number",
                                 "SELECT count(*) FROM Extensions WHERE lower(Number) = lower($1) "
                                 "AND ExtensionID <> $2",
                                 "SQL Query Failed: Check_Extension_Number_Valid",
                                 "Extension Number: {Number} has already been used \r\r"
                                 "Please add unique extension number.",
                                 "edtExtNumber",
                                 "frmMain"};
    // The key and the check box named here must match the Ext_Budgets field above. The question is
    // for taking the budget away from an extension that has an amount assigned.
    Describe_Budget(g, "Ext_Budgets", "chkExt_budgets", 0, "Budget",
                    "Extension has budget amount assigned... \r\rAre you sure you no longer "
                    "require budgets on this extension ?",
                    "Check_or_Add_Ext_to_Budgets_table(...)",
                    "AddCheck_or_Remove_Ext_from_Budgets_table(...)", "Extension", "Ext", 201, 202);
    const QString insertSource = "frmExtensions: Add_Extension_SQL_Insert(Ext :Extension_Record)";
    const QString updateSource =
        "frmAddEdit_Extension: Edit_Extension_SQL_Update(Ext :Extension_Record)";
    // Shared by the four log texts below; Ann Lee on 204 gives "Ann Lee, 204".
    const QString person = "{FirstName} {LastName}, {Number}";
    // The update sets Unknown_Ext to 0 as a constant, so editing an extension turns it into a
    // known one. The insert does not name that column and leaves it to the table's default. $1 to
    // $7 mean the same in both statements, and the update relies on that order because its key
    // list is empty.
    Describe_Saves(
        g,
        {"INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number, DepartmentID, "
         "DepartmentName, Ext_Budgets) VALUES ($1, $2, $3, $4, $5, $6, $7)",
         {"ExtensionID", "FirstName", "LastName", "Number", "DepartmentID", "DepartmentName",
          "Ext_Budgets"},
         "SQL \"INSERT EXTENSIONS\" Failed: Add_Extension_SQL_Insert",
         {106, "INSERT INTO Extension Info: " + person, insertSource},
         {107, "INSERT INTO Extension Info: " + person, insertSource}},
        {"UPDATE Extensions SET FirstName = $2, LastName = $3, Number = $4, DepartmentID = $5, "
         "DepartmentName = $6, Ext_Budgets = $7, Unknown_Ext = 0 WHERE ExtensionID = $1",
         {},
         "SQL \"UPDATE Extension SET\" Failed: Edit_Extension_SQL_Update",
         {108, "UPDATE Extension SET " + person, updateSource},
         {109, "UPDATE Extension SET Failed: " + person, updateSource}});
    // Unknown_Ext is listed although no field holds it, because the update changes that column as
    // well.
    Describe_Written(g, "Extensions",
                     {"FirstName", "LastName", "Number", "DepartmentID", "DepartmentName",
                      "Ext_Budgets", "Unknown_Ext"},
                     "extension");
    d.dialog = g;
    return d;
}

}  // namespace

// Building waits for the first call, and the one object then serves every caller.
const Reference_Description& Extensions_Description() {
    static const Reference_Description description = make();
    return description;
}
