#include "remote_client/reference/Account_Code_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmAccountCodes");
    d.caption = QStringLiteral("Kalvo Remote:  Account Codes");
    d.heading = QStringLiteral("Account Codes");
    d.gridName = QStringLiteral("cxGrid_AccountCode");
    d.placementFile = QStringLiteral("Screen_AccountCode.ini");
    d.listStatement = QStringLiteral(
        "SELECT AccountCodeID, Code, coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS "
        "Name, Address, FirstName, LastName, Unknown_AccCode FROM AccountCode ORDER BY Code");
    d.listFailure = QStringLiteral("SQL Query Failed");
    d.keyField = QStringLiteral("AccountCodeID");
    d.columns = {{QStringLiteral("Account Code"), QStringLiteral("Code"), Column_Show::Text, 110},
                 {QStringLiteral("Name"), QStringLiteral("Name"), Column_Show::Text, 200},
                 {QStringLiteral("Address"), QStringLiteral("Address"), Column_Show::Text, 280},
                 {QString(), QStringLiteral("Unknown_AccCode"), Column_Show::Marker, 28}};
    // Level 1 reads only; 5 and 9 may change any code.
    d.levels = {{5, 9}, {}, {5, 9}};
    d.deleteStatement = QStringLiteral("DELETE FROM AccountCode WHERE AccountCodeID = $1");
    d.deleteFailure = QStringLiteral("Delete AccountCodeID information SQL Query Failed.");
    d.noun = QStringLiteral("Account Code");
    d.nameField = QStringLiteral("Name");
    d.numberField = QStringLiteral("Code");
    d.deleted = 131;
    d.deleteFailed = 130;
    using R = AccountCode_Record;
    Bind_Record<R>(d, &Current_Records::AccountCode, &Clear_AccountCode_Record,
                   {{QStringLiteral("AccountCodeID"), &R::AccountCodeID},
                    {QStringLiteral("Code"), &R::Code},
                    {QStringLiteral("FirstName"), &R::FirstName},
                    {QStringLiteral("LastName"), &R::LastName},
                    {QStringLiteral("Address"), &R::Address}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAddEdit_AccountCodes");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Account Code Information");
    g.addHeading = QStringLiteral("Add Account Code");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Account Code Information");
    g.editHeading = QStringLiteral("Edit Account Code");
    g.fields = {
        {.objectName = QStringLiteral("edtAccountCode"),
         .label = QStringLiteral("Account Code:"),
         .key = QStringLiteral("Code"),
         .start = QStringLiteral("0000"),
         .blankWarning = QStringLiteral("Account Code Number cant be blank, Please correct.")},
        {.objectName = QStringLiteral("edtAccFirstName"),
         .label = QStringLiteral("First Name:"),
         .key = QStringLiteral("FirstName")},
        {.objectName = QStringLiteral("edtAccLastName"),
         .label = QStringLiteral("Last Name:"),
         .key = QStringLiteral("LastName")},
        {.objectName = QStringLiteral("edtAccAddress"),
         .label = QStringLiteral("Address:"),
         .key = QStringLiteral("Address")}};
    g.idParts = {QStringLiteral("Code"), QStringLiteral("FirstName"), QStringLiteral("LastName")};
    g.duplicate = Duplicate_Test{
        QStringLiteral("Code"),
        QStringLiteral("SELECT count(*) FROM AccountCode WHERE lower(Code) = lower($1) "
                       "AND AccountCodeID <> $2"),
        QStringLiteral("SQL Query Failed: Check_AccountCode_Number_Valid"),
        QStringLiteral("Account Code Number: {Code} has already been used \r\r"
                       "Please add unique account code number."),
        QStringLiteral("edtAccountCode")};
    g.insertStatement = QStringLiteral(
        "INSERT INTO AccountCode (AccountCodeID, Code, FirstName, LastName, Address) "
        "VALUES ($1, $2, $3, $4, $5)");
    g.insertParams = {QStringLiteral("AccountCodeID"), QStringLiteral("Code"),
                      QStringLiteral("FirstName"), QStringLiteral("LastName"),
                      QStringLiteral("Address")};
    // Any saved edit assigns the code.
    g.updateStatement = QStringLiteral(
        "UPDATE AccountCode SET Code = $2, FirstName = $3, LastName = $4, Address = $5, "
        "Unknown_AccCode = 0 WHERE AccountCodeID = $1");
    g.updateParams = g.insertParams;
    g.insertFailure =
        QStringLiteral("SQL \"INSERT ACCOUNTCODE\" Failed: Add_AccountCode_SQL_Insert(...)");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE AccountCode SET\" Failed: Edit_AccountCode_SQL_Update");
    const QString contact = QStringLiteral("{FirstName} {LastName}, {Code}");
    const QString insertSource = QStringLiteral(
        "frmAddEdit_AccountCodes: Add_AccountCode_SQL_Insert(AccCode :AccountCode_Record)");
    const QString updateSource = QStringLiteral(
        "frmAddEdit_AccountCodes: Edit_AccountCode_SQL_Update(AccCode :AccountCode_Record)");
    g.inserted = {136, QStringLiteral("INSERT INTO AccountCode Info: ") + contact, insertSource};
    g.insertFailed = {137, g.inserted.text, insertSource};
    g.updated = {138, QStringLiteral("UPDATE AccountCode SET ") + contact, updateSource};
    g.updateFailed = {139, QStringLiteral("UPDATE AccountCode SET Failed: ") + contact,
                      updateSource};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Account_Code_Description() {
    static const Reference_Description description = make();
    return description;
}
