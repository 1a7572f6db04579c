#include "remote_client/reference/Extensions_Form.h"

Reference_Field Department_Lookup() {
    return {.kind = Field_Kind::Lookup,
            .objectName = QStringLiteral("RxDBLookup_Department"),
            .label = QStringLiteral("Department:"),
            .key = QStringLiteral("DepartmentName"),
            .start = QStringLiteral("None..."),
            .lookupStatement =
                QStringLiteral("SELECT Order_index, Department_Name, DepartmentID FROM Departments "
                               "ORDER BY Order_index"),
            .lookupShow = QStringLiteral("Department_Name"),
            .lookupIdColumn = QStringLiteral("DepartmentID"),
            .lookupTitle = QStringLiteral("Department Name"),
            .idKey = QStringLiteral("DepartmentID"),
            .idRule = Lookup_Id::On_Close_Up_Or_Named,
            .lookupFailure = QStringLiteral("SQL Query Failed: Populate_Department_List_SQL")};
}

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmExtensions");
    d.caption = QStringLiteral("Kalvo Remote:  Extensions");
    d.heading = QStringLiteral("Extensions");
    d.gridName = QStringLiteral("cxGrid_Extensions");
    d.placementFile = QStringLiteral("Screen_Extension.ini");
    d.listStatement = QStringLiteral(
        "SELECT ExtensionID, FirstName, LastName, "
        "coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS Name, Number, "
        "DepartmentID, DepartmentName, Unknown_Ext, Ext_Budgets FROM Extensions ORDER BY Number");
    d.listFailure = QStringLiteral("SQL Query Failed");
    d.keyField = QStringLiteral("ExtensionID");
    d.columns = {{QStringLiteral("Number"), QStringLiteral("Number"), Column_Show::Text, 90},
                 {QStringLiteral("Name"), QStringLiteral("Name"), Column_Show::Text, 220},
                 {QStringLiteral("Department "), QStringLiteral("DepartmentName"),
                  Column_Show::Blank_None, 200},
                 {QStringLiteral("Budgets"), QStringLiteral("Ext_Budgets"), Column_Show::Check, 70},
                 {QString(), QStringLiteral("Unknown_Ext"), Column_Show::Marker, 28}};
    d.levels = {{1, 5, 9}, {}, {9}};
    d.deleteStatement = QStringLiteral("DELETE FROM Extensions WHERE ExtensionID = $1");
    d.deleteFailure = QStringLiteral("Delete ExtensionID information SQL Query Failed.");
    d.noun = QStringLiteral("Extension");
    d.nameField = QStringLiteral("Name");
    d.numberField = QStringLiteral("Number");
    d.deleted = 104;
    d.deleteFailed = 105;
    using R = Extension_Record;
    Bind_Record<R>(d, &Current_Records::Extension, &Clear_Extension_Record,
                   {{QStringLiteral("ExtensionID"), &R::ExtensionID},
                    {QStringLiteral("FirstName"), &R::FirstName},
                    {QStringLiteral("LastName"), &R::LastName},
                    {QStringLiteral("Number"), &R::Number},
                    {QStringLiteral("DepartmentID"), &R::DepartmentID},
                    {QStringLiteral("DepartmentName"), &R::DepartmentName},
                    {QStringLiteral("Ext_Budgets"), &R::Ext_Budgets}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAddEdit_Extension");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Extension Information");
    g.addHeading = QStringLiteral("Add Extension");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Extension Information");
    g.editHeading = QStringLiteral("Edit Extension");
    g.fields = {{.objectName = QStringLiteral("edtExtNumber"),
                 .label = QStringLiteral("Extension Number:"),
                 .key = QStringLiteral("Number"),
                 .start = QStringLiteral("000"),
                 .blankWarning = QStringLiteral("Extension Number cant be blank, Please correct.")},
                {.objectName = QStringLiteral("edtExtFirstName"),
                 .label = QStringLiteral("First Name:"),
                 .key = QStringLiteral("FirstName")},
                {.objectName = QStringLiteral("edtExtLastName"),
                 .label = QStringLiteral("Last Name:"),
                 .key = QStringLiteral("LastName")},
                Department_Lookup(),
                {.kind = Field_Kind::Check,
                 .objectName = QStringLiteral("chkExt_budgets"),
                 .label = QStringLiteral(" Extension Budgeting"),
                 .key = QStringLiteral("Ext_Budgets")}};
    g.idParts = {QStringLiteral("Number"), QStringLiteral("FirstName"), QStringLiteral("LastName")};
    g.duplicate = Duplicate_Test{
        QStringLiteral("Number"),
        QStringLiteral("SELECT count(*) FROM Extensions WHERE lower(Number) = lower($1) "
                       "AND ExtensionID <> $2"),
        QStringLiteral("SQL Query Failed: Check_Extension_Number_Valid"),
        QStringLiteral("Extension Number: {Number} has already been used \r\r"
                       "Please add unique extension number."),
        QStringLiteral("edtExtNumber"),
        QStringLiteral("frmMain")};
    g.insertStatement = QStringLiteral(
        "INSERT INTO Extensions (ExtensionID, FirstName, LastName, Number, DepartmentID, "
        "DepartmentName, Ext_Budgets) VALUES ($1, $2, $3, $4, $5, $6, $7)");
    g.insertParams = {QStringLiteral("ExtensionID"),  QStringLiteral("FirstName"),
                      QStringLiteral("LastName"),     QStringLiteral("Number"),
                      QStringLiteral("DepartmentID"), QStringLiteral("DepartmentName"),
                      QStringLiteral("Ext_Budgets")};
    g.updateStatement = QStringLiteral(
        "UPDATE Extensions SET FirstName = $2, LastName = $3, Number = $4, DepartmentID = $5, "
        "DepartmentName = $6, Ext_Budgets = $7, Unknown_Ext = 0 WHERE ExtensionID = $1");
    g.updateParams = g.insertParams;
    g.budget = Budget_Step{
        .flagKey = QStringLiteral("Ext_Budgets"),
        .checkBox = QStringLiteral("chkExt_budgets"),
        .budgetKind = 0,
        .amountColumn = QStringLiteral("Budget"),
        .confirmRemoval = QStringLiteral("Extension has budget amount assigned... \r\rAre you sure "
                                         "you no longer require budgets on this extension ?"),
        .addSource = QStringLiteral("Check_or_Add_Ext_to_Budgets_table(...)"),
        .removeSource = QStringLiteral("AddCheck_or_Remove_Ext_from_Budgets_table(...)"),
        .addedPrefix = QStringLiteral("Extension Budgets: Ext "),
        .renamedPrefix = QStringLiteral("Ext: "),
        .removedPositivePrefix =
            QStringLiteral("Extension Budgets removed with possitive balance: Ext "),
        .removedPrefix = QStringLiteral("Extension Budgets removed: Ext "),
        .removedPositive = 201,
        .removed = 202};
    g.insertFailure = QStringLiteral("SQL \"INSERT EXTENSIONS\" Failed: Add_Extension_SQL_Insert");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE Extension SET\" Failed: Edit_Extension_SQL_Update");
    const QString insertSource =
        QStringLiteral("frmExtensions: Add_Extension_SQL_Insert(Ext :Extension_Record)");
    const QString updateSource =
        QStringLiteral("frmAddEdit_Extension: Edit_Extension_SQL_Update(Ext :Extension_Record)");
    const QString person = QStringLiteral("{FirstName} {LastName}, {Number}");
    g.inserted = {106, QStringLiteral("INSERT INTO Extension Info: ") + person, insertSource};
    g.insertFailed = {107, g.inserted.text, insertSource};
    g.updated = {108, QStringLiteral("UPDATE Extension SET ") + person, updateSource};
    g.updateFailed = {109, QStringLiteral("UPDATE Extension SET Failed: ") + person, updateSource};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Extensions_Description() {
    static const Reference_Description description = make();
    return description;
}
