#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/db/money.h"

// What the budget windows share without widgets: the fixed lists of the
// reset rule (their indexes are what Budgets stores), the rule's readable
// text, and the amounts the Budget, Used and Balance columns can hold.
namespace budgets {

// The half-hour slots of the daily and weekly reset time: "00:00 am" ...
// "11:30 am", "12:00 pm" ... "23:30 pm".
QStringList Half_Hour_Slots();
// Sunday first; the eighth, empty entry is part of the stored list.
QStringList Weekdays();
// "1st of Month" ... "30th of Month".
QStringList Month_Days();
QStringList Months();

constexpr int Default_Slot = 17;  // "08:30 am"
constexpr int Default_Weekday = 1;
constexpr int Default_Month_Day = 0;
constexpr int Default_Month = 0;

// ResetHow: the period of an automatic reset.
enum Reset_Period { No_Period = 0, Daily = 2, Weekly = 3, Monthly = 4, Yearly = 5 };
// ResetID 0 is a manual reset, 1 an automatic one; other stored values check
// neither button.
enum class Reset_Mode { Neither, Manual, Automatic };

// The reset rule as the assignment window shows it: which buttons are
// checked and what each list selects.
struct Reset_Choice {
    Reset_Mode mode = Reset_Mode::Neither;
    int period = No_Period;
    int dailySlot = Default_Slot;
    int weekday = Default_Weekday;
    int weeklySlot = Default_Slot;
    int monthDay = Default_Month_Day;
    int month = Default_Month;
    bool operator==(const Reset_Choice&) const = default;
};

// The reset rule as Budgets stores it.
struct Reset_Columns {
    int ResetID = 0;
    int ResetHow = No_Period;
    int ResetWhen = 0;
    int ResetTime = 0;
    QString ResetType;
    bool operator==(const Reset_Columns&) const = default;
};

// The choice a stored rule shows. A stored index outside its list selects
// that list's default, so every saved text names an entry of the list.
Reset_Choice Choice_From_Columns(int ResetID, int ResetHow, int ResetWhen, int ResetTime);
// The columns a choice saves, ResetType included: "Manual", "Automatic -
// Daily 08:30 am", "Automatic - Weekly Wednsday - 13:30 pm", "Automatic -
// Montlh 21st of Month", "Automatic - Yearly March"; empty for an automatic
// rule without a period (and for neither mode).
Reset_Columns Columns_From_Choice(const Reset_Choice& choice);

// The largest amount a numeric(12,2) column of Budgets holds, either sign.
constexpr db::Money Largest_Amount = db::Money::fromCents(999'999'999'999);
bool Amount_Fits(db::Money amount);

// An amount as the workstation shows money: "R1,235.50", "-R1,235.50" (the
// report engine's money text), built from the exact hundredths.
QString Money_Text(db::Money amount, const QString& currencySymbol);
// An amount as the amount box shows it: "R 0.00", "-R 0.00", no grouping.
QString Amount_Field_Text(db::Money amount, const QString& currencySymbol);
// What the user typed in the amount box, with or without the symbol: "12.5",
// "R 12.50", "-R 3", " -3.10 ". None for anything else.
std::optional<db::Money> Parse_Amount_Field(const QString& text, const QString& currencySymbol);

}  // namespace budgets
