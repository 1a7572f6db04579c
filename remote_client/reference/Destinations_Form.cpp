/*
 * Describes the call directory list with its search, print and delete, and the dialog that adds
 * and edits entries. Beyond plain fields, an entry carries a masked form of its phone number: the
 * derive step works it out from the number, the private flag and the digit count, and both save
 * statements write it next to the full number. Show_PhoneNumber does the masking and is public so
 * that other code can apply the same rule. The finished description is built on first use and
 * shared from then on.
 */
#include "remote_client/reference/Destinations_Form.h"

#include "platform/report/formatters.h"
#include "remote_client/report_definitions/Report_Definitions.h"

// For "5551234", private with 4 digits, the result is "555xxxx"; "123" with 4 digits becomes
// "xxx". When isPrivate is false, digits has no effect and the number comes back unchanged.
QString Show_PhoneNumber(const QString& number, bool isPrivate, int digits) {
    if (!isPrivate) return number;
    return report::maskLastCharacters(number, digits, QLatin1Char('x'));
}

namespace {

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmDestinations", "Call Destinations", "cxGrid_Destinations",
                  "Screen_Destinations.ini", "Call Directory List");
    // The full PhoneNumber is read along with the private flag and digit count, since the dialog
    // edits these three and works the masked form out again from them.
    Describe_Query(d,
                   "SELECT DestinationID, DestinationName, PhoneNumber, CategoryDesc, CategoryID, "
                   "PrivateNumber, PrivateDigits FROM Destinations ORDER BY DestinationName",
                   "SQL Query Failed", "DestinationID");
    // DestinationID is a number, unlike the text IDs of departments, divisions and extensions, so
    // the statements below cast that parameter to integer.
    d.numericKey = true;
    d.columns = {{"Name", "DestinationName", Column_Show::Text, 260},
                 {"Phone Number", "PhoneNumber", Column_Show::Text, 150},
                 {"Category", "CategoryDesc", Column_Show::Blank_None, 160}};
    // Each search ties a radio button and an edit box to one column of the query, with its own
    // message for when nothing is found.
    d.search = {{"rdoSearch_Name", "edtName", "Name", "DestinationName",
                 "Failed to located Customer Name."},
                {"rdoSearch_Number", "edtNumber", "Number", "PhoneNumber",
                 "Failed to located Customer Number."}};
    // Levels 1 and 5 keep the window as built; 9 starts with Add and picks rows.
    d.levels = {.addAtShow = {9}, .allAtShow = {1, 5}, .rowClickShows = {9}};
    Describe_Delete(d, "DELETE FROM Destinations WHERE DestinationID = $1::integer",
                    "Delete DestinationID information SQL Query Failed.", "Destination",
                    "DestinationName", "PhoneNumber", 124, 125);
    d.print = Print_List_Of(Printed_List(QStringLiteral("destination-list")));
    using R = Destination_Record;
    // The masked number goes by the key Show_PhoneNumber but lives in the member ShownNumber. The
    // derive step and the save statements use the key.
    Bind_Record<R>(d, &Current_Records::Destination, &Clear_Destination_Record,
                   {{"DestinationID", &R::DestinationID},
                    {"DestinationName", &R::DestinationName},
                    {"PhoneNumber", &R::PhoneNumber},
                    {"CategoryDesc", &R::CategoryDesc},
                    {"CategoryID", &R::CategoryID},
                    {"Show_PhoneNumber", &R::ShownNumber},
                    {"PrivateNumber", &R::PrivateNumber},
                    {"PrivateDigits", &R::PrivateDigits}});

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAdd_Edit_Destinations", "Call Directory", false);
    g.okButton = "cmdOK";
    // Name and number must not be blank, and Enter in either one counts as OK. The category list
    // is the part of GeneralLists with ListID 1; its hidden ID comes from ListItemBcc, not from
    // GeneralListsID, and is found by the shown name. A new entry starts with the category
    // "None...".
    g.fields = {{.objectName = "edtName",
                 .label = "Name:",
                 .key = "DestinationName",
                 .blankWarning = "Destination Name cant be blank, Please correct.",
                 .enterIsOk = true},
                {.objectName = "edtNumber",
                 .label = "Phone Number:",
                 .key = "PhoneNumber",
                 .blankWarning = "Destination Number cant be blank, Please correct.",
                 .enterIsOk = true},
                {.kind = Field_Kind::Lookup,
                 .objectName = "RxDBLookup_CatList",
                 .label = "Category:",
                 .key = "CategoryDesc",
                 .start = "None...",
                 .lookupStatement = "SELECT GeneralListsID, ListID, ListItemDesc, ListItemBcc FROM "
                                    "GeneralLists WHERE ListID = 1 ORDER BY GeneralListsID",
                 .lookupShow = "ListItemDesc",
                 .lookupIdColumn = "ListItemBcc",
                 .lookupTitle = "Category List",
                 .idKey = "CategoryID",
                 .idRule = Lookup_Id::By_Shown_Name,
                 .closeUpShowsOk = false,
                 .lookupFailure = "SQL Query Failed"},
                // Ticking the box alone is no change worth an OK.
                {.kind = Field_Kind::Check,
                 .objectName = "chkboxPrivateXXXX",
                 .label = "Private Number:",
                 .key = "PrivateNumber",
                 .showsOk = false},
                {.kind = Field_Kind::Digits,
                 .objectName = "rdoDigits",
                 .label = "~ digits",
                 .key = "PrivateDigits"}};
    // Show_PhoneNumber has no field in the dialog, so its value must be set here before a save
    // passes it as $6. Anything that changes the number, the flag or the digit count has to go
    // through this step again, or the stored masked form would no longer match them.
    g.derive = [](Reference_Values& v) {
        Ref_Set(v, "Show_PhoneNumber",
                Show_PhoneNumber(Ref_Text(v, "PhoneNumber"), Ref_Value(v, "PrivateNumber").toBool(),
                                 Ref_Value(v, "PrivateDigits").toInt()));
    };
    // The whole number as typed: another spacing is another number.
    g.duplicate = Duplicate_Test{"PhoneNumber",
                                 "SELECT count(*) FROM Destinations WHERE PhoneNumber = $1 AND "
                                 "DestinationID <> $2::integer",
                                 "SQL Query Failed: Check_Duplicated_Number_Valid",
                                 "Destination Number: {PhoneNumber} has already been added.\r\r"
                                 "Please add unique number.",
                                 "edtNumber"};
    const QString insertSource =
        "frmAdd_Edit_Destinations: Add_Destination_SQL_Insert(Dest :Destination_Record)";
    const QString updateSource =
        "frmAdd_Edit_Destinations: Edit_Destination_SQL_Update(EditedDest :Destination_Record)";
    // Insert and update number their parameters alike, from DestinationID as $1 to PrivateDigits
    // as $8; the update gives no key list of its own, so keep both in the same order. The two
    // numeric values, $1 and $8, are cast to integer in both statements.
    Describe_Saves(
        g,
        {"INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, CategoryDesc, "
         "CategoryID, Show_PhoneNumber, PrivateNumber, PrivateDigits) "
         "VALUES ($1::integer, $2, $3, $4, $5, $6, $7, $8::integer)",
         {"DestinationID", "DestinationName", "PhoneNumber", "CategoryDesc", "CategoryID",
          "Show_PhoneNumber", "PrivateNumber", "PrivateDigits"},
         "SQL \"INSERT DESTINATIONS\" Failed: Add_Destination_SQL_Insert",
         {120, "INSERT INTO Destinations Info: {DestinationName} {PhoneNumber}", insertSource},
         {121, "INSERT INTO Destinations Info: {DestinationName}, {PhoneNumber}", insertSource}},
        {"UPDATE Destinations SET DestinationName = $2, PhoneNumber = $3, CategoryDesc = $4, "
         "CategoryID = $5, Show_PhoneNumber = $6, PrivateNumber = $7, PrivateDigits = "
         "$8::integer WHERE DestinationID = $1::integer",
         {},
         "SQL \"UPDATE Destinations SET\" Failed: Edit_Destination_SQL_Update",
         {122, "UPDATE Destinations SET {DestinationName} {PhoneNumber}", updateSource},
         {123, "UPDATE Destinations SET Failed: {DestinationName}, {PhoneNumber}", updateSource}});
    // Show_PhoneNumber belongs in this list although nobody types it, because the update writes it
    // with the other columns.
    Describe_Written(g, "Destinations",
                     {"DestinationName", "PhoneNumber", "CategoryDesc", "CategoryID",
                      "Show_PhoneNumber", "PrivateNumber", "PrivateDigits"},
                     "call directory entry");
    d.dialog = g;
    return d;
}

}  // namespace

// The reference stays valid until the program ends, so callers may keep it, but they cannot change
// what it describes.
const Reference_Description& Destinations_Description() {
    static const Reference_Description description = make();
    return description;
}
