#include "remote_client/dashboards/MyCalls_Queries.h"

Dashboard_Statement Picker_List_Statement(int type, const QString& parentKey) {
    Dashboard_Statement s;
    switch (type) {
        case 1:
            s.sql = QStringLiteral(
                "SELECT Order_index, DivisionsID, DivisionName, DivisionNumber "
                "FROM Divisions ORDER BY Order_index");
            break;
        case 2:
            s.sql = QStringLiteral(
                "SELECT Order_index, DepartmentID, Department_Name, "
                "Department_Number FROM Departments "
                "WHERE ($1 = '' OR DivisionID = $1) ORDER BY Order_index");
            s.params = {parentKey};
            break;
        case 3:
            s.sql = QStringLiteral(
                "SELECT ExtensionID, FirstName || ' ' || LastName AS ExtName, "
                "Number, FirstName || ' ' || LastName || ' - ' || Number AS "
                "ExtNameNumber FROM Extensions "
                "WHERE ($1 = '' OR DepartmentID = $1) ORDER BY Number");
            s.params = {parentKey};
            break;
        case 4:
            s.sql = QStringLiteral(
                "SELECT PinNumberID, FirstName || ' ' || LastName AS PinName, "
                "Number, DummyNumber, FirstName || ' ' || LastName || ' - ' || "
                "Number AS PinNameNumber FROM PinNumbers "
                "WHERE ($1 = '' OR DepartmentID = $1) ORDER BY Number");
            s.params = {parentKey};
            break;
    }
    return s;
}

QString Picker_List_Failure(int type) {
    switch (type) {
        case 1:
            return QStringLiteral("SQL Query Failed: Populate_DivisionList_SQLdata");
        case 2:
            return QStringLiteral("SQL Query Failed: Populate_DepartmentList_SQLdata");
        case 3:
            return QStringLiteral("SQL Query Failed: Populate_ExtensionList_SQLdata");
        case 4:
            return QStringLiteral("SQL Query Failed: Populate_PinNumberList_SQLdata");
    }
    return {};
}

Dashboard_Statement Save_Block_Display_Statement(int page, int block, const QString& workstation,
                                                 const QString& name, const QString& number,
                                                 const QString& identifier, int range, int type) {
    return {QStringLiteral("INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID, MyCallsType, "
                           "MyCallsID, MyCallsNumber, MyCallsName, RangeID) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"),
            {workstation, page, block, type, identifier, number, name, range}};
}

Dashboard_Statement Save_Block_SQL_Statement(const QString& workstation, int block,
                                             const QString& command, int range,
                                             const QString& where) {
    return {QStringLiteral("INSERT INTO MyCalls_SQL (UserBcc, BlockID, SQLCommand, SQLRange, "
                           "SQLWhere) VALUES ($1, $2, $3, $4, $5) ON CONFLICT (UserBcc, BlockID) "
                           "DO UPDATE SET SQLCommand = EXCLUDED.SQLCommand, SQLRange = "
                           "EXCLUDED.SQLRange, SQLWhere = EXCLUDED.SQLWhere"),
            {workstation, block, command, range, where}};
}

Dashboard_Statement Delete_Block_Display_Statement(const QString& workstation, int page,
                                                   int block) {
    return {QStringLiteral("DELETE FROM MyCallsDisplay WHERE UserBcc = $1 AND PageID = $2 AND "
                           "BlockID = $3"),
            {workstation, page, block}};
}

Dashboard_Statement Delete_Block_SQL_Statement(const QString& workstation, int block) {
    return {QStringLiteral("DELETE FROM MyCalls_SQL WHERE UserBcc = $1 AND BlockID = $2"),
            {workstation, block}};
}
