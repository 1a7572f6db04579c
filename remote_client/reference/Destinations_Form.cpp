#include "remote_client/reference/Destinations_Form.h"

QString Show_PhoneNumber(const QString& number, bool isPrivate, int digits) {
    if (!isPrivate) return number;
    return number.left(qMax(0, number.size() - digits)) + QString(digits, QLatin1Char('x'));
}

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmDestinations");
    d.caption = QStringLiteral("Kalvo Remote:  Call Destinations");
    d.heading = QStringLiteral("Call Directory List");
    d.gridName = QStringLiteral("cxGrid_Destinations");
    d.placementFile = QStringLiteral("Screen_Destinations.ini");
    d.listStatement = QStringLiteral(
        "SELECT DestinationID, DestinationName, PhoneNumber, CategoryDesc, CategoryID, "
        "PrivateNumber, PrivateDigits FROM Destinations ORDER BY DestinationName");
    d.listFailure = QStringLiteral("SQL Query Failed");
    d.keyField = QStringLiteral("DestinationID");
    d.numericKey = true;
    d.columns = {
        {QStringLiteral("Name"), QStringLiteral("DestinationName"), Column_Show::Text, 260},
        {QStringLiteral("Phone Number"), QStringLiteral("PhoneNumber"), Column_Show::Text, 150},
        {QStringLiteral("Category"), QStringLiteral("CategoryDesc"), Column_Show::Blank_None, 160}};
    d.search = {
        {QStringLiteral("rdoSearch_Name"), QStringLiteral("edtName"), QStringLiteral("Name"),
         QStringLiteral("DestinationName"), QStringLiteral("Failed to located Customer Name.")},
        {QStringLiteral("rdoSearch_Number"), QStringLiteral("edtNumber"), QStringLiteral("Number"),
         QStringLiteral("PhoneNumber"), QStringLiteral("Failed to located Customer Number.")}};
    // Levels 1 and 5 keep the window as built; 9 starts with Add and picks rows.
    d.levels = {{9}, {1, 5}, {9}};
    d.deleteStatement =
        QStringLiteral("DELETE FROM Destinations WHERE DestinationID = $1::integer");
    d.deleteFailure = QStringLiteral("Delete DestinationID information SQL Query Failed.");
    d.noun = QStringLiteral("Destination");
    d.nameField = QStringLiteral("DestinationName");
    d.numberField = QStringLiteral("PhoneNumber");
    d.deleted = 124;
    d.deleteFailed = 125;
    using R = Destination_Record;
    Bind_Record<R>(d, &Current_Records::Destination, &Clear_Destination_Record,
                   {{QStringLiteral("DestinationID"), &R::DestinationID},
                    {QStringLiteral("DestinationName"), &R::DestinationName},
                    {QStringLiteral("PhoneNumber"), &R::PhoneNumber},
                    {QStringLiteral("CategoryDesc"), &R::CategoryDesc},
                    {QStringLiteral("CategoryID"), &R::CategoryID},
                    {QStringLiteral("Show_PhoneNumber"), &R::ShownNumber},
                    {QStringLiteral("PrivateNumber"), &R::PrivateNumber},
                    {QStringLiteral("PrivateDigits"), &R::PrivateDigits}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAdd_Edit_Destinations");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Call Directory");
    g.addHeading = QStringLiteral("Add Call Directory");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Call Directory");
    g.editHeading = QStringLiteral("Edit Call Directory");
    g.okButton = QStringLiteral("cmdOK");
    g.fields = {
        {.objectName = QStringLiteral("edtName"),
         .label = QStringLiteral("Name:"),
         .key = QStringLiteral("DestinationName"),
         .blankWarning = QStringLiteral("Destination Name cant be blank, Please correct."),
         .enterIsOk = true},
        {.objectName = QStringLiteral("edtNumber"),
         .label = QStringLiteral("Phone Number:"),
         .key = QStringLiteral("PhoneNumber"),
         .blankWarning = QStringLiteral("Destination Number cant be blank, Please correct."),
         .enterIsOk = true},
        {.kind = Field_Kind::Lookup,
         .objectName = QStringLiteral("RxDBLookup_CatList"),
         .label = QStringLiteral("Category:"),
         .key = QStringLiteral("CategoryDesc"),
         .start = QStringLiteral("None..."),
         .lookupStatement = QStringLiteral(
             "SELECT GeneralListsID, ListID, ListItemDesc, ListItemBcc FROM GeneralLists "
             "WHERE ListID = 1 ORDER BY GeneralListsID"),
         .lookupShow = QStringLiteral("ListItemDesc"),
         .lookupIdColumn = QStringLiteral("ListItemBcc"),
         .lookupTitle = QStringLiteral("Category List"),
         .idKey = QStringLiteral("CategoryID"),
         .idRule = Lookup_Id::By_Shown_Name,
         .closeUpShowsOk = false,
         .lookupFailure = QStringLiteral("SQL Query Failed")},
        // Ticking the box alone is no change worth an OK.
        {.kind = Field_Kind::Check,
         .objectName = QStringLiteral("chkboxPrivateXXXX"),
         .label = QStringLiteral("Private Number:"),
         .key = QStringLiteral("PrivateNumber"),
         .showsOk = false},
        {.kind = Field_Kind::Digits,
         .objectName = QStringLiteral("rdoDigits"),
         .label = QStringLiteral("~ digits"),
         .key = QStringLiteral("PrivateDigits")}};
    g.derive = [](Reference_Values& v) {
        Ref_Set(v, QStringLiteral("Show_PhoneNumber"),
                Show_PhoneNumber(Ref_Text(v, QStringLiteral("PhoneNumber")),
                                 Ref_Value(v, QStringLiteral("PrivateNumber")).toBool(),
                                 Ref_Value(v, QStringLiteral("PrivateDigits")).toInt()));
    };
    g.duplicate = Duplicate_Test{
        QStringLiteral("PhoneNumber"),
        QStringLiteral("SELECT count(*) FROM Destinations WHERE PhoneNumber = $1 "
                       "AND DestinationID <> $2::integer"),
        QStringLiteral("SQL Query Failed: Check_Duplicated_Number_Valid"),
        QStringLiteral("Destination Number: {PhoneNumber} has already been added.\r\r"
                       "Please add unique number."),
        QStringLiteral("edtNumber")};
    g.insertStatement = QStringLiteral(
        "INSERT INTO Destinations (DestinationID, DestinationName, PhoneNumber, CategoryDesc, "
        "CategoryID, Show_PhoneNumber, PrivateNumber, PrivateDigits) "
        "VALUES ($1::integer, $2, $3, $4, $5, $6, $7, $8::integer)");
    g.insertParams = {QStringLiteral("DestinationID"), QStringLiteral("DestinationName"),
                      QStringLiteral("PhoneNumber"),   QStringLiteral("CategoryDesc"),
                      QStringLiteral("CategoryID"),    QStringLiteral("Show_PhoneNumber"),
                      QStringLiteral("PrivateNumber"), QStringLiteral("PrivateDigits")};
    g.updateStatement = QStringLiteral(
        "UPDATE Destinations SET DestinationName = $2, PhoneNumber = $3, CategoryDesc = $4, "
        "CategoryID = $5, Show_PhoneNumber = $6, PrivateNumber = $7, PrivateDigits = $8::integer "
        "WHERE DestinationID = $1::integer");
    g.updateParams = g.insertParams;
    g.insertFailure =
        QStringLiteral("SQL \"INSERT DESTINATIONS\" Failed: Add_Destination_SQL_Insert");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE Destinations SET\" Failed: Edit_Destination_SQL_Update");
    const QString insertSource = QStringLiteral(
        "frmAdd_Edit_Destinations: Add_Destination_SQL_Insert(Dest :Destination_Record)");
    const QString updateSource = QStringLiteral(
        "frmAdd_Edit_Destinations: Edit_Destination_SQL_Update(EditedDest :Destination_Record)");
    g.inserted = {120,
                  QStringLiteral("INSERT INTO Destinations Info: {DestinationName} {PhoneNumber}"),
                  insertSource};
    g.insertFailed = {
        121, QStringLiteral("INSERT INTO Destinations Info: {DestinationName}, {PhoneNumber}"),
        insertSource};
    g.updated = {122, QStringLiteral("UPDATE Destinations SET {DestinationName} {PhoneNumber}"),
                 updateSource};
    g.updateFailed = {
        123, QStringLiteral("UPDATE Destinations SET Failed: {DestinationName}, {PhoneNumber}"),
        updateSource};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Destinations_Description() {
    static const Reference_Description description = make();
    return description;
}
