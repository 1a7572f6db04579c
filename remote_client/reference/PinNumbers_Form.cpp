#include "remote_client/reference/PinNumbers_Form.h"

#include "remote_client/reference/Extensions_Form.h"

namespace {

bool codesInClear(int level) {
    return level == 5 || level == 9;
}

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmPinNumbers");
    d.caption = QStringLiteral("Kalvo Remote:  Pin Numbers");
    d.heading = QStringLiteral("Pin Numbers");
    d.gridName = QStringLiteral("cxGrid_PinNumbers");
    d.placementFile = QStringLiteral("Screen_PinNumbers.ini");
    d.listStatement = QStringLiteral(
        "SELECT PinNumberID, DummyNumber, Number, DepartmentID, DepartmentName, "
        "coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS Name, FirstName, LastName, "
        "Unknown_PinNumber, Acc_Budgets FROM PinNumbers ORDER BY Number");
    d.listFailure = QStringLiteral("SQL Query Failed");
    d.keyField = QStringLiteral("PinNumberID");
    // One of the two number columns shows: the PIN itself only to levels 5 and 9.
    d.columns = {
        {QStringLiteral("Pin Number"), QStringLiteral("Number"), Column_Show::Text, 100,
         &codesInClear},
        {QStringLiteral("Pin Number"), QStringLiteral("DummyNumber"), Column_Show::Text, 100,
         [](int level) { return !codesInClear(level); }},
        {QStringLiteral("Name"), QStringLiteral("Name"), Column_Show::Text, 220},
        {QStringLiteral("Department "), QStringLiteral("DepartmentName"), Column_Show::Text, 200},
        {QStringLiteral("Budgets"), QStringLiteral("Acc_Budgets"), Column_Show::Check, 70},
        {QString(), QStringLiteral("Unknown_PinNumber"), Column_Show::Marker, 28}};
    d.levels = {{5, 9}, {}, {9}};
    d.deleteStatement = QStringLiteral("DELETE FROM PinNumbers WHERE PinNumberID = $1");
    d.deleteFailure = QStringLiteral("Delete PinNumberID information SQL Query Failed.");
    d.noun = QStringLiteral("Pin Number");
    d.nameField = QStringLiteral("Name");
    d.numberField = QStringLiteral("Number");
    d.deleted = 141;
    d.deleteFailed = 140;
    using R = PinNumber_Record;
    Bind_Record<R>(d, &Current_Records::PinNumber, &Clear_PinNumber_Record,
                   {{QStringLiteral("PinNumberID"), &R::PinNumberID},
                    {QStringLiteral("Number"), &R::Number},
                    {QStringLiteral("FirstName"), &R::FirstName},
                    {QStringLiteral("LastName"), &R::LastName},
                    {QStringLiteral("DepartmentID"), &R::DepartmentID},
                    {QStringLiteral("DepartmentName"), &R::DepartmentName},
                    {QStringLiteral("Acc_Budgets"), &R::Acc_Budgets}});

    Reference_Dialog_Description g;
    g.windowName = QStringLiteral("frmAdd_Edit_PinNumbers");
    g.addCaption = QStringLiteral("Kalvo Remote:  Add Pin Number Information");
    g.addHeading = QStringLiteral("Add Pin Number");
    g.editCaption = QStringLiteral("Kalvo Remote:  Edit Pin Number Information");
    g.editHeading = QStringLiteral("Edit Pin Number");
    g.fields = {{.objectName = QStringLiteral("edtPinNumber"),
                 .label = QStringLiteral("Pin Number:"),
                 .key = QStringLiteral("Number"),
                 .start = QStringLiteral("0000"),
                 .centred = true,
                 .blankWarning = QStringLiteral("Pin Number cant be blank, Please correct.")},
                {.objectName = QStringLiteral("edtPinFirstName"),
                 .label = QStringLiteral("First Name:"),
                 .key = QStringLiteral("FirstName")},
                {.objectName = QStringLiteral("edtPinLastName"),
                 .label = QStringLiteral("Last Name:"),
                 .key = QStringLiteral("LastName")},
                Department_Lookup(),
                {.kind = Field_Kind::Check,
                 .objectName = QStringLiteral("chkPin_budgets"),
                 .label = QStringLiteral(" Pin Number Budgeting"),
                 .key = QStringLiteral("Acc_Budgets")}};
    g.idParts = {QStringLiteral("Number"), QStringLiteral("FirstName"), QStringLiteral("LastName")};
    g.duplicate = Duplicate_Test{
        QStringLiteral("Number"),
        QStringLiteral("SELECT count(*) FROM PinNumbers WHERE lower(Number) = lower($1) "
                       "AND PinNumberID <> $2"),
        QStringLiteral("SQL Query Failed: Check_PinNumber_Valid"),
        QStringLiteral("Pin Number: {Number} has already been used \r\rPlease add unique pin "
                       "number."),
        QStringLiteral("edtPinNumber")};
    // Every saved row carries the fixed mask and is assigned.
    g.insertStatement = QStringLiteral(
        "INSERT INTO PinNumbers (PinNumberID, DummyNumber, Number, FirstName, LastName, "
        "DepartmentID, DepartmentName, Unknown_PinNumber, Acc_Budgets) "
        "VALUES ($1, '*****', $2, $3, $4, $5, $6, 0, $7)");
    g.insertParams = {QStringLiteral("PinNumberID"),  QStringLiteral("Number"),
                      QStringLiteral("FirstName"),    QStringLiteral("LastName"),
                      QStringLiteral("DepartmentID"), QStringLiteral("DepartmentName"),
                      QStringLiteral("Acc_Budgets")};
    g.updateStatement = QStringLiteral(
        "UPDATE PinNumbers SET Number = $2, FirstName = $3, LastName = $4, DummyNumber = '*****', "
        "DepartmentID = $5, DepartmentName = $6, Unknown_PinNumber = 0, Acc_Budgets = $7 "
        "WHERE PinNumberID = $1");
    g.updateParams = g.insertParams;
    g.budget = Budget_Step{
        .flagKey = QStringLiteral("Acc_Budgets"),
        .checkBox = QStringLiteral("chkPin_budgets"),
        .budgetKind = 1,
        .amountColumn = QStringLiteral("Balance"),
        .confirmRemoval = QStringLiteral("Pin Number has possitive balance... \r\rAre you sure you "
                                         "no longer require budgets on this Pin ?"),
        .addSource = QStringLiteral("Check_or_Add_PinNumber_to_Budgets_table(...)"),
        .removeSource = QStringLiteral("AddCheck_or_Remove_Pin_from_Budgets_table(...)"),
        .addedPrefix = QStringLiteral("Pin Number Budgets: Pin "),
        .renamedPrefix = QStringLiteral("Pin: "),
        .removedPositivePrefix =
            QStringLiteral("Pin Number Budgets removed with possitive balance: Pin "),
        .removedPrefix = QStringLiteral("Pin Number Budgets removed: Pin "),
        .removedPositive = 208,
        .removed = 209};
    g.insertFailure =
        QStringLiteral("SQL \"INSERT PINNUMBERS\" Failed: Add_AccountCode_SQL_Insert(...)");
    g.updateFailure =
        QStringLiteral("SQL \"UPDATE PinNumbers SET\" Failed: Edit_PinNumber_SQL_Update(...)");
    const QString holder = QStringLiteral("{FirstName} {LastName}, {Number}");
    const QString insertSource = QStringLiteral(
        "frmAdd_Edit_PinNumbers.Add_AccountCode_SQL_Insert(PinNumber :PinNumber_Record)");
    g.inserted = {150, QStringLiteral("INSERT INTO PinNumbers Info: ") + holder, insertSource};
    g.insertFailed = {151, g.inserted.text, insertSource};
    g.updated = {154, QStringLiteral("UPDATE PinNumbers SET ") + holder,
                 QStringLiteral("frmAdd_Edit_PinNumbers.Edit_PinNumber_SQL_Update(PinNumber "
                                ":PinNumber_Record)")};
    g.updateFailed = {155, QStringLiteral("UPDATE PinNumbers SET Failed: ") + holder,
                      QStringLiteral("frmAdd_Edit_PinNumbers: Edit_PinNumber_SQL_Update(PinNumber "
                                     ":PinNumber_Record)")};
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& PinNumbers_Description() {
    static const Reference_Description description = make();
    return description;
}
