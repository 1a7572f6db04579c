#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "remote_client/dashboards/Dashboard_Queries.h"
#include "remote_client/startup/Records.h"

// What the call-centre tabs read and show, without widgets: their range
// choices, the member counts, the texts of a member's row and the tab totals.

// "Today" to "This-Year-to-date", then "Last-Month", "Last-Year", "Custom".
const QStringList& Centre_Range_Names();
constexpr int Centre_Custom_Range = 10;

// The limits of a range choice of the call-centre selector; the choices 0 to
// 7 follow the other dashboard selectors. "Custom" runs from `from` to `to`,
// both included, and is empty when `from` is after `to`.
Range_Where Centre_Range_Where(int index, const QDate& today, const QDateTime& from = {},
                               const QDateTime& to = {}, int firstParam = 1);
// The message a custom range is refused with, or empty when it can be counted.
QString Custom_Range_Refusal(const QDateTime& from, const QDateTime& to);
// The pickers' starting values: the first of the month 00:00:00, today 23:59:59.
QDateTime Custom_Range_Default_From(const QDate& today);
QDateTime Custom_Range_Default_To(const QDate& today);

// A member's counts over a range.
struct Member_Figures {
    qint64 Inbound = 0;
    qint64 Outbound = 0;
    qint64 UnAnswered = 0;
    qint64 TalkSeconds = 0;

    qint64 total() const { return Inbound + Outbound + UnAnswered; }
    bool operator==(const Member_Figures&) const = default;
};

// One member's counts: OutBound, InBound, UnAnswered, ExtDuration as one row.
// The range must name its limits from $1.
Dashboard_Statement Count_Member_Statement(const QString& number, const Range_Where& range);
// A missing or non-numeric value counts 0.
Member_Figures Read_Member_Figures(const db::Result& result, int row = 0);
// Runs the one member's count and waits for it; throws db::Error.
Member_Figures Count_Member(db::Session& session, const QString& number, const Range_Where& range);

// The counts of every member of a tab in one statement: the numbers go as one
// array parameter, one row per number with calls (Extension first).
Dashboard_Statement Centre_Count_Statement(const QStringList& numbers, const Range_Where& range);
// The figures by number; a number without calls is not in the map.
QHash<QString, Member_Figures> Read_Centre_Figures(const db::Result& result);

// A member's count cells as the grid shows them: "Incoming", "Unanswered",
// "Outgoing", "Talk Time", "Ave Talk Time", "Service Level".
QStringList Member_Figure_Texts(const Member_Figures& figures);
// The six cells of a member whose last recount failed.
QStringList Failed_Figure_Texts();
// "###.##": up to two decimals, no trailing zeros, no leading zero.
QString Format_Service_Level(double level);

// The totals of a tab's members.
struct Centre_Totals {
    qint64 total = 0;
    qint64 incoming = 0;
    qint64 outgoing = 0;
    qint64 missed = 0;
};
Centre_Totals Sum_Centre_Page(const QList<MyCallCenterMember_Record>& members);

// Removes the first member with the number; later members move up. False
// when there is none.
bool Remove_Centre_Member(QList<MyCallCenterMember_Record>& members, const QString& number);
// The index of the member with the number, or -1.
int Find_Centre_Member(const QList<MyCallCenterMember_Record>& members, const QString& number);

// The members of tab `tab` of the workstation `workstation`: ExtensionID,
// FirstName, LastName, Number, in the tab's order.
Dashboard_Statement Centre_Members_Statement(int tab, const QString& workstation);
// Removes the first of the workstation's rows of the tab with `number`;
// returns its Number, so no row back means nothing was removed.
Dashboard_Statement Remove_Centre_Member_Statement(int tab, const QString& workstation,
                                                   const QString& number);
// The extensions a member is picked from: ExtensionID, FIRSTLast_Name, Number,
// DepartmentName, FIRSTLastNumber, by whole name.
Dashboard_Statement Centre_Extension_List_Statement();
// One extension's FirstName, LastName, Number.
Dashboard_Statement Centre_Extension_Statement(const QString& extensionID);
// The member `member` as a new row of tab `page`, its counts 0.
Dashboard_Statement Add_Centre_Member_Statement(const QString& workstation, int page,
                                                const MyCallCenterMember_Record& member);
