#include "remote_client/reference/Departments_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmDepartments");
    d.caption = QStringLiteral("Kalvo Remote:  Departments");
    d.heading = QStringLiteral("Departments");
    d.gridName = QStringLiteral("cxGrid_Department");
    d.placementFile = QStringLiteral("Screen_Departments.ini");
    d.listStatement = QStringLiteral(
        "SELECT Order_index, DepartmentID, Department_Name, Department_Number, Division_Name, "
        "DivisionID, Export_PMS, Markup_Name, MarkUpID FROM Departments WHERE Order_index <> 0 "
        "ORDER BY Order_index");
    d.listFailure = QStringLiteral("SQL Query Failed: Populate_Departments_SQLData");
    d.keyField = QStringLiteral("DepartmentID");
    d.columns = {
        {QStringLiteral("Number"), QStringLiteral("Department_Number"), Column_Show::Text, 90},
        {QStringLiteral("Department Name"), QStringLiteral("Department_Name"), Column_Show::Text,
         200},
        {QStringLiteral("Division "), QStringLiteral("Division_Name"), Column_Show::Blank_None,
         180},
        {QStringLiteral("Mark Up"), QStringLiteral("Markup_Name"), Column_Show::Text, 130},
        {QStringLiteral("Export"), QStringLiteral("Export_PMS"), Column_Show::Check, 60}};
    d.closeButton = QStringLiteral("btnClose");
    d.levels = {{1, 5, 9}, {}, {9}};
    d.deleteStatement = QStringLiteral("DELETE FROM Departments WHERE DepartmentID = $1");
    d.deleteFailure = QStringLiteral("Delete DepartmentID information SQL Query Failed.");
    d.noun = QStringLiteral("Department");
    d.nameField = QStringLiteral("Department_Name");
    d.numberField = QStringLiteral("Department_Number");
    d.deleted = 109;
    d.deleteFailed = 110;
    using R = Department_Record;
    Bind_Record<R>(d, &Current_Records::Department, &Clear_Department_Record,
                   {{QStringLiteral("DepartmentID"), &R::DepartmentID},
                    {QStringLiteral("Department_Number"), &R::Department_Number},
                    {QStringLiteral("Department_Name"), &R::Department_Name},
                    {QStringLiteral("DivisionID"), &R::DivisionID},
                    {QStringLiteral("Division_Name"), &R::Division_Name},
                    {QStringLiteral("Export_PMS"), &R::Export_PMS},
                    {QStringLiteral("MarkUpID"), &R::MarkUpID},
                    {QStringLiteral("Markup_Name"), &R::Markup_Name}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAddEdit_Departments");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Department Information");
    g.addHeading = QStringLiteral("Add Department");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Department Information");
    g.editHeading = QStringLiteral("Edit Department");
    const QString listFailure = QStringLiteral("SQL Query Failed: Populate_Division_List_SQL");
    g.fields = {
        {.objectName = QStringLiteral("edtDepNumber"),
         .label = QStringLiteral("Department Number:"),
         .key = QStringLiteral("Department_Number"),
         .start = QStringLiteral("00000"),
         .maxLength = 5,
         .blankWarning = QStringLiteral("Department Number cant be blank, Please correct.")},
        {.objectName = QStringLiteral("edtDepName"),
         .label = QStringLiteral("Department Name:"),
         .key = QStringLiteral("Department_Name"),
         .blankWarning = QStringLiteral("Department Name cant be blank, Please correct.")},
        {.kind = Field_Kind::Check,
         .objectName = QStringLiteral("chkBoxExportPMS"),
         .label = QStringLiteral("Export Calls:"),
         .key = QStringLiteral("Export_PMS")},
        // Only a pick from the opened list changes the hidden IDs and shows OK.
        {.kind = Field_Kind::Lookup,
         .objectName = QStringLiteral("RxDBLookup_Division"),
         .label = QStringLiteral("Division:"),
         .key = QStringLiteral("Division_Name"),
         .start = QStringLiteral("None..."),
         .showsOk = false,
         .lookupStatement = QStringLiteral(
             "SELECT Order_index, DivisionName, DivisionsID FROM Divisions ORDER BY Order_index"),
         .lookupShow = QStringLiteral("DivisionName"),
         .lookupIdColumn = QStringLiteral("DivisionsID"),
         .lookupTitle = QStringLiteral("Division Name"),
         .idKey = QStringLiteral("DivisionID"),
         .idStart = QStringLiteral("0"),
         .lookupFailure = listFailure},
        {.kind = Field_Kind::Lookup,
         .objectName = QStringLiteral("cxLookup_Markup"),
         .label = QStringLiteral("Mark-Up Rate:"),
         .key = QStringLiteral("Markup_Name"),
         .start = QStringLiteral("Standard Rate"),
         .showsOk = false,
         .lookupStatement = QStringLiteral(
             "SELECT MarkupID, MarkUp_Text, MarkUp_Per FROM MarkUpRates ORDER BY MarkupID"),
         .lookupShow = QStringLiteral("MarkUp_Text"),
         .lookupIdColumn = QStringLiteral("MarkupID"),
         .lookupTitle = QStringLiteral("MarkUp Description"),
         .idKey = QStringLiteral("MarkUpID"),
         .idStart = QStringLiteral("0"),
         .lookupFailure = listFailure}};
    g.idParts = {QStringLiteral("Department_Number"), QStringLiteral("Department_Name")};
    g.duplicate = Duplicate_Test{
        QStringLiteral("Department_Name"),
        QStringLiteral("SELECT count(*) FROM Departments WHERE lower(Department_Name) = lower($1) "
                       "AND DepartmentID <> $2"),
        QStringLiteral("SQL Query Failed: Check_Department_Name_Valid"),
        QStringLiteral("Department Name: {Department_Name}\r\rHas already been used \r\r"
                       "Please add unique department description."),
        QStringLiteral("edtDepName")};
    g.insertStatement = QStringLiteral(
        "INSERT INTO Departments (DepartmentID, Department_Number, Department_Name, DivisionID, "
        "Division_Name, Export_PMS, Markup_Name, MarkUpID) VALUES ($1, $2, $3, $4, $5, $6, $7, "
        "$8::integer)");
    g.insertParams = {QStringLiteral("DepartmentID"),    QStringLiteral("Department_Number"),
                      QStringLiteral("Department_Name"), QStringLiteral("DivisionID"),
                      QStringLiteral("Division_Name"),   QStringLiteral("Export_PMS"),
                      QStringLiteral("Markup_Name"),     QStringLiteral("MarkUpID")};
    g.updateStatement = QStringLiteral(
        "UPDATE Departments SET Department_Number = $2, Department_Name = $3, DivisionID = $4, "
        "Division_Name = $5, Export_PMS = $6, Markup_Name = $7, MarkUpID = $8::integer "
        "WHERE DepartmentID = $1");
    g.updateParams = g.insertParams;
    g.insertFailure =
        QStringLiteral("SQL \"INSERT DEPARTMENTS\" Failed: Add_Department_SQL_Insert");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE Department SET\" Failed: Edit_Department_SQL_Update");
    const QString insertSource =
        QStringLiteral("frmAddEdit_Departments: Add_Department_SQL_Insert(Dep :Department_Record)");
    const QString updateSource = QStringLiteral(
        "frmAddEdit_Departments: Edit_Department_SQL_Update(Dep :Department_Record)");
    g.inserted = {
        112, QStringLiteral("INSERT INTO Departments Info: {Department_Name} {Department_Number}"),
        insertSource};
    g.insertFailed = {
        113, QStringLiteral("INSERT INTO Department Info: {Department_Name} {Department_Number}"),
        insertSource};
    g.updated = {114, QStringLiteral("UPDATE Department SET {Department_Name} {Department_Number}"),
                 updateSource};
    g.updateFailed = {
        111, QStringLiteral("UPDATE Department SET Failed: {Department_Name} {Department_Number}"),
        updateSource};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Departments_Description() {
    static const Reference_Description description = make();
    return description;
}
