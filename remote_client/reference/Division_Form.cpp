/*
 * Describes the division list and its two-field dialog, the plainest of the lists that have a
 * dialog. make() sets up the list, binds its columns to the division record, then adds the dialog
 * with its checks and save statements. The key names DivisionsID, DivisionNumber and DivisionName
 * run through all of these and must agree. The accessor builds the description at the first call
 * and returns the same object afterwards.
 */
#include "remote_client/reference/Division_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmDivision", "Divisions", "cxGrid_Division", "Screen_Division.ini");
    // Placeholders (Order_index 0) are for the lookups, not for this list.
    Describe_Query(d,
                   "SELECT Order_index, DivisionsID, DivisionNumber, DivisionName FROM Divisions "
                   "WHERE Order_index <> 0 ORDER BY Order_index",
                   "SQL Query Failed: Populate_Divisions_SQLData", "DivisionsID");
    // The name column gives neither a show mode nor a width and takes the defaults for both.
    d.columns = {{"Number", "DivisionNumber", Column_Show::Text, 90},
                 {"Division Name", "DivisionName"}};
    d.levels = {.addAtShow = {1, 5, 9}, .rowClickShows = {9}};
    Describe_Delete(d, "DELETE FROM Divisions WHERE DivisionsID = $1",
                    "Delete DivisionID information SQL Query Failed.", "Division", "DivisionName",
                    "DivisionNumber", 115, 116);
    using R = Division_Record;
    Bind_Record<R>(d, &Current_Records::Division, &Clear_Division_Record,
                   {{"DivisionsID", &R::DivisionsID},
                    {"DivisionNumber", &R::DivisionNumber},
                    {"DivisionName", &R::DivisionName}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_Divisions", "Division");
    // Both fields must be filled. The number is text of up to 5 characters and starts as "00000",
    // so leading zeros are kept.
    g.fields = {{.objectName = "edtDivNumber",
                 .label = "Division Number:",
                 .key = "DivisionNumber",
                 .start = "00000",
                 .maxLength = 5,
                 .blankWarning = "Division Number cant be blank, Please correct."},
                {.objectName = "edtDivName",
                 .label = "Division Name:",
                 .key = "DivisionName",
                 .blankWarning = "Division Name cant be blank, Please correct."}};
    g.idParts = {"DivisionNumber", "DivisionName"};
    // "North" and "NORTH" count as the same name. Leaving out the row whose ID is $2 lets a
    // division be saved again under its own name. Two divisions may share a number, since this
    // test looks at the name alone.
    g.duplicate = Duplicate_Test{"DivisionName",
                                 "SELECT count(*) FROM Divisions WHERE lower(DivisionName) = "
                                 "lower($1) AND DivisionsID <> $2",
                                 "SQL Query Failed: Check_Division_Name_Valid",
                                 "Division Name: {DivisionName}\r\rHas already been used \r\r"
                                 "Please add unique division description.",
                                 "edtDivName"};
    const QString insertSource =
        "frmAddEdit_Divisions: Add_Division_SQL_Insert(Division :Division_Record)";
    const QString updateSource =
        "frmAddEdit_Divisions: Edit_Division_SQL_Update(Division :Division_Record)";
    // $1 is the ID, $2 the number and $3 the name in both statements. The update's key list is
    // empty, so its numbering has to stay in step with the insert's list.
    Describe_Saves(
        g,
        {"INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ($1, $2, $3)",
         {"DivisionsID", "DivisionNumber", "DivisionName"},
         "SQL \"INSERT DIVISIONS\" Failed: Add_Division_SQL_Insert",
         {117, "INSERT INTO Divisions Info: {DivisionName}, {DivisionNumber}", insertSource},
         {118, "INSERT INTO Divisions Info: {DivisionName} {DivisionNumber}", insertSource}},
        {"UPDATE Divisions SET DivisionNumber = $2, DivisionName = $3 WHERE DivisionsID = $1",
         {},
         "SQL \"UPDATE Division SET\" Failed: Edit_Division_SQL_Update",
         {119, "UPDATE Divisions SET {DivisionName} {DivisionNumber}", updateSource},
         {119, "UPDATE Division SET Failed: {DivisionName} {DivisionNumber}", updateSource}});
    Describe_Written(g, "Divisions", {"DivisionNumber", "DivisionName"}, "division");
    // The dialog part must be complete by now, because d takes a copy of it.
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Division_Description() {
    static const Reference_Description description = make();
    return description;
}
