#pragma once

#include <QString>

// How the dashboard's bar charts scale and order what they show, without
// widgets.

// A value axis from 0 with round ticks: every tick a whole multiple of a
// step of 1, 2, 2.5 or 5 times a power of ten, the last tick at or above
// the tallest value.
struct Value_Axis_Scale {
    double max = 1;
    double step = 1;
    int tickCount = 2;  // ticks, both ends counted
    int decimals = 0;   // the decimals a tick label needs
};

// The scale for values up to `top`, with at most `intervals` steps between
// 0 and the last tick. `whole`: the values are counts, so no step is below 1.
// A top of 0 or less (or not a number) gives 0 to 1.
Value_Axis_Scale Nice_Value_Axis(double top, int intervals = 8, bool whole = false);

// The order of the bar groups along the x-axis by their label: labels that
// are numbers by value and before the others; other labels compared part by
// part, runs of digits by their value and the rest without regard to case
// ("Line 2" before "Line 10"); equal ones by their text.
bool Chart_Label_Less(const QString& a, const QString& b);
