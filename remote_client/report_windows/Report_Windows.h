#pragma once

#include <QList>
#include <QString>
#include <functional>

class AppContext;
class QWidget;
class TReport_Window;
struct Report_Definition;

// One report: its definition and the window that edits its choices.
struct Report_Window_Entry {
    const Report_Definition* definition = nullptr;
    std::function<TReport_Window*(AppContext&, QWidget*)> make;
};

// Every report, in the definitions' order, with its window: the one list
// the ribbon's windows, the report runner and the tests take them from.
const QList<Report_Window_Entry>& Report_Registry();
// The report of a runner name or a window class, in any case; null for none.
const Report_Window_Entry* Find_Report_Entry(const QString& name);

// Adds the report windows to the registry the ribbon opens them from.
void Register_Report_Windows(AppContext& context);
