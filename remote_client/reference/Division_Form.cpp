#include "remote_client/reference/Division_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmDivision");
    d.caption = QStringLiteral("Kalvo Remote:  Divisions");
    d.heading = QStringLiteral("Divisions");
    d.gridName = QStringLiteral("cxGrid_Division");
    d.placementFile = QStringLiteral("Screen_Division.ini");
    // Placeholders (Order_index 0) are for the lookups, not for this list.
    d.listStatement = QStringLiteral(
        "SELECT Order_index, DivisionsID, DivisionNumber, DivisionName FROM Divisions "
        "WHERE Order_index <> 0 ORDER BY Order_index");
    d.listFailure = QStringLiteral("SQL Query Failed: Populate_Divisions_SQLData");
    d.keyField = QStringLiteral("DivisionsID");
    d.columns = {
        {QStringLiteral("Number"), QStringLiteral("DivisionNumber"), Column_Show::Text, 90},
        {QStringLiteral("Division Name"), QStringLiteral("DivisionName")}};
    d.levels = {{1, 5, 9}, {}, {9}};
    d.deleteStatement = QStringLiteral("DELETE FROM Divisions WHERE DivisionsID = $1");
    d.deleteFailure = QStringLiteral("Delete DivisionID information SQL Query Failed.");
    d.noun = QStringLiteral("Division");
    d.nameField = QStringLiteral("DivisionName");
    d.numberField = QStringLiteral("DivisionNumber");
    d.deleted = 115;
    d.deleteFailed = 116;
    Bind_Record<Division_Record>(
        d, &Current_Records::Division, &Clear_Division_Record,
        {{QStringLiteral("DivisionsID"), &Division_Record::DivisionsID},
         {QStringLiteral("DivisionNumber"), &Division_Record::DivisionNumber},
         {QStringLiteral("DivisionName"), &Division_Record::DivisionName}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAddEdit_Divisions");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Division Information");
    g.addHeading = QStringLiteral("Add Division");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Division Information");
    g.editHeading = QStringLiteral("Edit Division");
    Reference_Field number;
    number.objectName = QStringLiteral("edtDivNumber");
    number.label = QStringLiteral("Division Number:");
    number.key = QStringLiteral("DivisionNumber");
    number.start = QStringLiteral("00000");
    number.maxLength = 5;
    number.blankWarning = QStringLiteral("Division Number cant be blank, Please correct.");
    Reference_Field name;
    name.objectName = QStringLiteral("edtDivName");
    name.label = QStringLiteral("Division Name:");
    name.key = QStringLiteral("DivisionName");
    name.blankWarning = QStringLiteral("Division Name cant be blank, Please correct.");
    g.fields = {number, name};
    g.idParts = {QStringLiteral("DivisionNumber"), QStringLiteral("DivisionName")};
    g.duplicate = Duplicate_Test{
        QStringLiteral("DivisionName"),
        QStringLiteral("SELECT count(*) FROM Divisions WHERE lower(DivisionName) = lower($1) "
                       "AND DivisionsID <> $2"),
        QStringLiteral("SQL Query Failed: Check_Division_Name_Valid"),
        QStringLiteral("Division Name: {DivisionName}\r\rHas already been used \r\r"
                       "Please add unique division description."),
        QStringLiteral("edtDivName")};
    g.insertStatement = QStringLiteral(
        "INSERT INTO Divisions (DivisionsID, DivisionNumber, DivisionName) VALUES ($1, $2, $3)");
    g.insertParams = {QStringLiteral("DivisionsID"), QStringLiteral("DivisionNumber"),
                      QStringLiteral("DivisionName")};
    g.updateStatement = QStringLiteral(
        "UPDATE Divisions SET DivisionNumber = $2, DivisionName = $3 WHERE DivisionsID = $1");
    g.updateParams = g.insertParams;
    g.insertFailure = QStringLiteral("SQL \"INSERT DIVISIONS\" Failed: Add_Division_SQL_Insert");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE Division SET\" Failed: Edit_Division_SQL_Update");
    const QString insertSource =
        QStringLiteral("frmAddEdit_Divisions: Add_Division_SQL_Insert(Division :Division_Record)");
    const QString updateSource =
        QStringLiteral("frmAddEdit_Divisions: Edit_Division_SQL_Update(Division :Division_Record)");
    g.inserted = {117,
                  QStringLiteral("INSERT INTO Divisions Info: {DivisionName}, {DivisionNumber}"),
                  insertSource};
    g.insertFailed = {118,
                      QStringLiteral("INSERT INTO Divisions Info: {DivisionName} {DivisionNumber}"),
                      insertSource};
    g.updated = {119, QStringLiteral("UPDATE Divisions SET {DivisionName} {DivisionNumber}"),
                 updateSource};
    g.updateFailed = {119,
                      QStringLiteral("UPDATE Division SET Failed: {DivisionName} {DivisionNumber}"),
                      updateSource};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Division_Description() {
    static const Reference_Description description = make();
    return description;
}
