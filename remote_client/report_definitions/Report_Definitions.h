#pragma once

#include <QList>

#include "remote_client/report_definitions/Report_Definition.h"

// Every report, in the order the windows are registered and the runner's
// help lists them: the one list of reports.
const QList<Report_Definition>& Report_Definitions();
// The report of a runner name or a window class, in any case; null for none.
const Report_Definition* Find_Report_Definition(const QString& name);

// The printouts of the reference lists ("Print List"): the account codes'
// ("account-code-list") and the call directory's ("destination-list").
// Their one statement takes no choices; the failure texts are the
// statement's (failLogText) and the template's (templateFailLogText).
const QList<Report_Definition>& Printed_Lists();
const Report_Definition& Printed_List(const QString& runnerName);

// The families, each described in its own file.
QList<Report_Definition> Extension_Reports();   // overview, detail, top
QList<Report_Definition> Department_Reports();  // summary, detail, overview
QList<Report_Definition> Pin_Reports();         // overview, detail, top
QList<Report_Definition> Account_Reports();     // overview, detail
QList<Report_Definition> Trunk_Reports();       // usage, detail, busy hour
QList<Report_Definition> Company_Reports();     // top, call directory
QList<Report_Definition> Bill_Reports();        // a carrier's bill held against the calls

// The Company Top report's types, 1 to 5 in this order: the caption and
// name of each "Report Type:" button and the runner's name for it.
struct Company_Top_Type {
    QString caption;
    QString button;
    QString name;
};
const QList<Company_Top_Type>& Company_Top_Types();

// The report a window class shows; std::logic_error for a class no report
// has (a programming error).
const Report_Definition& Report_Definition_Of(const QString& windowClass);
