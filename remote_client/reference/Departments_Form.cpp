/*
 * Describes the department list and its add and edit dialog as data: queries, fields, checks, save
 * statements and log texts. make() fills the list part in d and the dialog part in g, then stores
 * g in d, and the accessor builds the whole once and shares it. Field keys such as Department_Name
 * tie the parts together: the query's columns, the record's members, the dialog's fields and the
 * statements' parameters meet through the same spelling. A renamed key must therefore be changed
 * in each of these places.
 */
#include "remote_client/reference/Departments_Form.h"

namespace {

// Only a pick from the opened list changes a hidden ID and shows OK.
Reference_Field pickList(const QString& name, const QString& label, const QString& key,
                         const QString& start, const QString& statement, const QString& show,
                         const QString& idColumn, const QString& title, const QString& idKey) {
    // The field carries two values: the shown text under key and the hidden ID under idKey. With
    // no pick, a new division field stays at "None..." with ID "0". The idRule is left at its
    // default, unlike the lookups for categories and for an extension's department, which set
    // By_Shown_Name.
    return {.kind = Field_Kind::Lookup,
            .objectName = name,
            .label = label,
            .key = key,
            .start = start,
            .showsOk = false,
            .lookupStatement = statement,
            .lookupShow = show,
            .lookupIdColumn = idColumn,
            .lookupTitle = title,
            .idKey = idKey,
            .idStart = "0",
            // The mark-up list's failure is logged with the division list's text.
            .lookupFailure = "SQL Query Failed: Populate_Division_List_SQL"};
}

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmDepartments", "Departments", "cxGrid_Department",
                  "Screen_Departments.ini");
    // Rows with Order_index 0 are placeholders and stay out of the list. DivisionID and MarkUpID
    // have no column of their own but are fetched because the record and the dialog need them.
    Describe_Query(d,
                   "SELECT Order_index, DepartmentID, Department_Name, Department_Number, "
                   "Division_Name, DivisionID, Export_PMS, Markup_Name, MarkUpID FROM Departments "
                   "WHERE Order_index <> 0 ORDER BY Order_index",
                   "SQL Query Failed: Populate_Departments_SQLData", "DepartmentID");
    d.columns = {{"Number", "Department_Number", Column_Show::Text, 90},
                 {"Department Name", "Department_Name", Column_Show::Text, 200},
                 {"Division ", "Division_Name", Column_Show::Blank_None, 180},
                 {"Mark Up", "Markup_Name", Column_Show::Text, 130},
                 {"Export", "Export_PMS", Column_Show::Check, 60}};
    d.closeButton = "btnClose";
    // Add is there from the start for levels 1, 5 and 9, while the reaction to a row click is kept
    // to level 9.
    d.levels = {.addAtShow = {1, 5, 9}, .rowClickShows = {9}};
    Describe_Delete(d, "DELETE FROM Departments WHERE DepartmentID = $1",
                    "Delete DepartmentID information SQL Query Failed.", "Department",
                    "Department_Name", "Department_Number", 109, 110);
    using R = Department_Record;
    // Pairs each key with a member of the record, so that a chosen row can be moved to
    // Current_Records::Department and back by name.
    Bind_Record<R>(d, &Current_Records::Department, &Clear_Department_Record,
                   {{"DepartmentID", &R::DepartmentID},
                    {"Department_Number", &R::Department_Number},
                    {"Department_Name", &R::Department_Name},
                    {"DivisionID", &R::DivisionID},
                    {"Division_Name", &R::Division_Name},
                    {"Export_PMS", &R::Export_PMS},
                    {"MarkUpID", &R::MarkUpID},
                    {"Markup_Name", &R::Markup_Name}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_Departments", "Department");
    // Number and name carry a blank warning, the other fields do not. The division lookup reads
    // Divisions without the Order_index test, so its placeholder rows can be picked here although
    // the division list hides them.
    g.fields = {
        {.objectName = "edtDepNumber",
         .label = "Department Number:",
         .key = "Department_Number",
         .start = "00000",
         .maxLength = 5,
         .blankWarning = "Department Number cant be blank, Please correct."},
        {.objectName = "edtDepName",
         .label = "Department Name:",
         .key = "Department_Name",
         .blankWarning = "Department Name cant be blank, Please correct."},
        {.kind = Field_Kind::Check,
         .objectName = "chkBoxExportPMS",
         .label = "Export Calls:",
         .key = "Export_PMS"},
        pickList(
            "RxDBLookup_Division", "Division:", "Division_Name", "None...",
            "SELECT Order_index, DivisionName, DivisionsID FROM Divisions ORDER BY Order_index",
            "DivisionName", "DivisionsID", "Division Name", "DivisionID"),
        pickList("cxLookup_Markup", "Mark-Up Rate:", "Markup_Name", "Standard Rate",
                 "SELECT MarkupID, MarkUp_Text, MarkUp_Per FROM MarkUpRates ORDER BY MarkupID",
                 "MarkUp_Text", "MarkupID", "MarkUp Description", "MarkUpID")};
    g.idParts = {"Department_Number", "Department_Name"};
    // Names are compared without regard to case, so "Sales" clashes with "SALES". $2 is the
    // record's own ID, which keeps an edited department from counting as its own duplicate. The
    // number is not tested.
    g.duplicate = Duplicate_Test{"Department_Name",
                                 "SELECT count(*) FROM Departments WHERE lower(Department_Name) "
                                 "= lower($1) AND DepartmentID <> $2",
                                 "SQL Query Failed: Check_Department_Name_Valid",
                                 "Department Name: {Department_Name}\r\rHas already been used "
                                 "\r\rPlease add unique department description.",
                                 "edtDepName"};
    const QString insertSource =
        "frmAddEdit_Departments: Add_Department_SQL_Insert(Dep :Department_Record)";
    const QString updateSource =
        "frmAddEdit_Departments: Edit_Department_SQL_Update(Dep :Department_Record)";
    // Words in braces are field keys to be filled in: name Sales with number 00012 gives "Sales
    // 00012".
    const QString nameNumber = "{Department_Name} {Department_Number}";
    // The insert's key list must follow $1 to $8 in order. The update has an empty list and
    // numbers its parameters the same way, ID first and MarkUpID eighth, so reordering one
    // statement means reordering the other. MarkUpID is held as text in the dialog, starting at
    // "0", hence the integer cast. In each pair of log entries the first is for success, the
    // second for failure.
    Describe_Saves(
        g,
        {"INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, DivisionID, "
         "Division_Name, Export_PMS, Markup_Name, MarkUpID) VALUES ($1, $2, $3, $4, $5, $6, $7, "
         "$8::integer)",
         {"DepartmentID", "Department_Number", "Department_Name", "DivisionID", "Division_Name",
          "Export_PMS", "Markup_Name", "MarkUpID"},
         "SQL \"INSERT DEPARTMENTS\" Failed: Add_Department_SQL_Insert",
         {112, "INSERT INTO Departments Info: " + nameNumber, insertSource},
         {113, "INSERT INTO Department Info: " + nameNumber, insertSource}},
        {"UPDATE Departments SET Department_Number = $2, Department_Name = $3, DivisionID = $4, "
         "Division_Name = $5, Export_PMS = $6, Markup_Name = $7, MarkUpID = $8::integer "
         "WHERE DepartmentID = $1",
         {},
         "SQL \"UPDATE Department SET\" Failed: Edit_Department_SQL_Update",
         {114, "UPDATE Department SET " + nameNumber, updateSource},
         {111, "UPDATE Department SET Failed: " + nameNumber, updateSource}});
    // These are the columns the update sets; the ID is left out because it does not change.
    Describe_Written(g, "Departments",
                     {"Department_Number", "Department_Name", "DivisionID", "Division_Name",
                      "Export_PMS", "Markup_Name", "MarkUpID"},
                     "department");
    // g is copied here, so anything set in g after this line would not reach the list.
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Departments_Description() {
    static const Reference_Description description = make();
    return description;
}
