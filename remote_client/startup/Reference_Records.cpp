/*
 * Supplies the blank value of each reference and budget record, and resets a set of current
 * records through the same functions, so a record cleared alone equals one cleared with the rest.
 */
#include "remote_client/startup/Reference_Records.h"

Extension_Record Clear_Extension_Record() {
    return {};
}

// The one blank that differs from a default-constructed record: Markup_Name is filled in while
// MarkUpID stays 0.
Department_Record Clear_Department_Record() {
    Department_Record r;
    r.Markup_Name = QStringLiteral("Standard Rate");
    return r;
}

Division_Record Clear_Division_Record() {
    return {};
}
AccountCode_Record Clear_AccountCode_Record() {
    return {};
}
PinNumber_Record Clear_PinNumber_Record() {
    return {};
}
Destination_Record Clear_Destination_Record() {
    return {};
}
TrunkLine_Record Clear_TrunkLine_Record() {
    return {};
}
ExtBudget_Record Clear_ExtBudget_Record() {
    return {};
}

PinBudget_Record Clear_PinBudget_Record() {
    PinBudget_Record r;
    r.COS_Open = 1;
    r.COS_Close = 1;
    return r;
}

// Resets the nine typed records; AlertRule and BillFormat keep their contents.
void Current_Records::clear() {
    Extension = Clear_Extension_Record();
    Department = Clear_Department_Record();
    Division = Clear_Division_Record();
    AccountCode = Clear_AccountCode_Record();
    PinNumber = Clear_PinNumber_Record();
    Destination = Clear_Destination_Record();
    TrunkLine = Clear_TrunkLine_Record();
    ExtBudget = Clear_ExtBudget_Record();
    PinBudget = Clear_PinBudget_Record();
}
