/*
 * Describes the account code list and its add/edit dialog as data: the SQL, grid columns, access
 * levels, input fields and audit texts. One function fills a list description and a dialog
 * description, then puts the second inside the first. Column names from the query serve as the
 * keys that tie grid, record, fields and statements together, so a renamed column has to change in
 * all of them.
 */
#include "remote_client/reference/Account_Code_Form.h"

#include "remote_client/report_definitions/Report_Definitions.h"

namespace {

// The insert and the update number their values alike, $1 the ID and $2 to $5 the code, names and
// address. The update names no parameters of its own, so a new column needs the same position in
// both statements.
Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmAccountCodes", "Account Codes", "cxGrid_AccountCode",
                  "Screen_AccountCode.ini");
    // Without coalesce a missing first or last name would make the whole Name NULL, because ||
    // with NULL gives NULL. The two names are also selected on their own, for the record to take.
    Describe_Query(d,
                   "SELECT AccountCodeID, Code, coalesce(FirstName, '') || ' ' || "
                   "coalesce(LastName, '') AS Name, Address, FirstName, LastName, Unknown_AccCode "
                   "FROM AccountCode ORDER BY Code",
                   "SQL Query Failed", "AccountCodeID");
    d.columns = {{"Account Code", "Code", Column_Show::Text, 110},
                 {"Name", "Name", Column_Show::Text, 200},
                 {"Address", "Address", Column_Show::Text, 280},
                 {"", "Unknown_AccCode", Column_Show::Marker, 28}};
    // Level 1 reads only; 5 and 9 may change any code.
    d.levels = {.addAtShow = {5, 9}, .rowClickShows = {5, 9}};
    Describe_Delete(d, "DELETE FROM AccountCode WHERE AccountCodeID = $1",
                    "Delete AccountCodeID information SQL Query Failed.", "Account Code", "Name",
                    "Code", 131, 130);
    d.print = Print_List_Of(Printed_List(QStringLiteral("account-code-list")));
    using R = AccountCode_Record;
    // Unknown_AccCode is left out of the record: the list only marks it, and the update sets it to
    // 0 itself.
    Bind_Record<R>(d, &Current_Records::AccountCode, &Clear_AccountCode_Record,
                   {{"AccountCodeID", &R::AccountCodeID},
                    {"Code", &R::Code},
                    {"FirstName", &R::FirstName},
                    {"LastName", &R::LastName},
                    {"Address", &R::Address}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_AccountCodes", "Account Code");
    g.fields = {{.objectName = "edtAccountCode",
                 .label = "Account Code:",
                 .key = "Code",
                 .start = "0000",
                 .blankWarning = "Account Code Number cant be blank, Please correct."},
                {.objectName = "edtAccFirstName", .label = "First Name:", .key = "FirstName"},
                {.objectName = "edtAccLastName", .label = "Last Name:", .key = "LastName"},
                {.objectName = "edtAccAddress", .label = "Address:", .key = "Address"}};
    g.idParts = {"Code", "FirstName", "LastName"};
    // The test ignores case, so "12a" clashes with a stored "12A". Leaving out the record's own ID
    // lets an edit keep its code unchanged.
    g.duplicate = Duplicate_Test{"Code",
                                 "SELECT count(*) FROM AccountCode WHERE lower(Code) = lower($1) "
                                 "AND AccountCodeID <> $2",
                                 "SQL Query Failed: Check_AccountCode_Number_Valid",
                                 "Account Code Number: {Code} has already been used \r\r"
                                 "Please add unique account code number.",
                                 "edtAccountCode"};
    const QString contact = "{FirstName} {LastName}, {Code}";
    const QString insertSource =
        "frmAddEdit_AccountCodes: Add_AccountCode_SQL_Insert(AccCode :AccountCode_Record)";
    const QString updateSource =
        "frmAddEdit_AccountCodes: Edit_AccountCode_SQL_Update(AccCode :AccountCode_Record)";
    // Any saved edit assigns the code.
    Describe_Saves(g,
                   {"INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName, Address) "
                    "VALUES ($1, $2, $3, $4, $5)",
                    {"AccountCodeID", "Code", "FirstName", "LastName", "Address"},
                    "SQL \"INSERT ACCOUNTCODE\" Failed: Add_AccountCode_SQL_Insert(...)",
                    {136, "INSERT INTO AccountCode Info: " + contact, insertSource},
                    {137, "INSERT INTO AccountCode Info: " + contact, insertSource}},
                   {"UPDATE AccountCode SET Code = $2, FirstName = $3, LastName = $4, Address = "
                    "$5, Unknown_AccCode = 0 WHERE AccountCodeID = $1",
                    {},
                    "SQL \"UPDATE AccountCode SET\" Failed: Edit_AccountCode_SQL_Update",
                    {138, "UPDATE AccountCode SET " + contact, updateSource},
                    {139, "UPDATE AccountCode SET Failed: " + contact, updateSource}});
    // Unknown_AccCode is listed although the dialog has no field for it, since the update writes
    // that column too.
    Describe_Written(g, "AccountCode",
                     {"Code", "FirstName", "LastName", "Address", "Unknown_AccCode"},
                     "account code");
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Account_Code_Description() {
    // Built on the first call and then shared; the reference stays valid until the program ends.
    static const Reference_Description description = make();
    return description;
}
