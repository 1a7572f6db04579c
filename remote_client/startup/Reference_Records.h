#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantHash>

#include "platform/db/money.h"

// The current reference and budget rows the main window holds: a list window
// fills one, its add/edit dialog reads it (Edit_Mode tells it whether it
// edits an existing row).

struct Extension_Record {
    QString ExtensionID;
    QString FirstName;
    QString LastName;
    QString Number;
    QString DepartmentID;
    QString DepartmentName;
    bool Ext_Budgets = false;
};

struct Department_Record {
    QString DepartmentID;
    QString Department_Number;
    QString Department_Name;
    QString DivisionID;
    QString Division_Name;
    bool Export_PMS = false;
    int MarkUpID = 0;
    QString Markup_Name;
};

struct Division_Record {
    QString DivisionsID;
    QString DivisionNumber;
    QString DivisionName;
};

struct AccountCode_Record {
    QString AccountCodeID;
    QString Code;
    QString FirstName;
    QString LastName;
    QString Address;
};

struct PinNumber_Record {
    QString PinNumberID;
    QString Number;
    QString FirstName;
    QString LastName;
    QString DepartmentID;
    QString DepartmentName;
    bool Acc_Budgets = false;
};

struct Destination_Record {
    int DestinationID = 0;
    QString DestinationName;
    QString PhoneNumber;
    QString CategoryDesc;
    QString CategoryID;
    QString ShownNumber;
    bool PrivateNumber = false;
    int PrivateDigits = 0;
};

struct TrunkLine_Record {
    QString TrunkNumber;
    QString TrunkName;
    QString TrunkGroup;
    QString Cost_ProviderName;
};

// Amounts are exact hundredths, as the numeric(12,2) columns hold them.
struct ExtBudget_Record {
    QString BudgetID;
    QString Name;
    QString Number;
    db::Money Used;
    db::Money Balance;
    db::Money Budget;
    int ResetID = 0;
    QString ResetType;
    int ResetHow = 0;
    int ResetWhen = 0;
    int ResetTime = 0;
    QDateTime LastDateTime;
};

struct PinBudget_Record : ExtBudget_Record {
    int COS_Open = 1;
    int COS_Close = 1;
};

Extension_Record Clear_Extension_Record();
Department_Record Clear_Department_Record();
Division_Record Clear_Division_Record();
AccountCode_Record Clear_AccountCode_Record();
PinNumber_Record Clear_PinNumber_Record();
Destination_Record Clear_Destination_Record();
TrunkLine_Record Clear_TrunkLine_Record();
ExtBudget_Record Clear_ExtBudget_Record();
PinBudget_Record Clear_PinBudget_Record();

// One current record of each kind.
struct Current_Records {
    Extension_Record Extension;
    Department_Record Department;
    Division_Record Division;
    AccountCode_Record AccountCode;
    PinNumber_Record PinNumber;
    Destination_Record Destination;
    TrunkLine_Record TrunkLine;
    ExtBudget_Record ExtBudget;
    PinBudget_Record PinBudget;
    void clear();
    // An alert rule, by column name (the rule window's values as they are).
    QVariantHash AlertRule;
    // A carrier's bill format, by column name, as the formats window edits it.
    QVariantHash BillFormat;
};
