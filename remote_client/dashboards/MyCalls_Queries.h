#pragma once

#include <QString>

#include "remote_client/dashboards/Dashboard_Queries.h"

// What the MyCalls blocks read and write, without widgets: the four picker
// lists and the rows that keep a workstation's blocks (MyCallsDisplay for
// the block, MyCalls_SQL for its count statement).

// The picker list of `type` (1 divisions, 2 departments, 3 extensions, 4 PIN
// numbers). Departments are those of the division `parentKey`, extensions and
// PIN numbers those of the department `parentKey`; an empty key lists all.
// A type outside 1..4 gives an empty statement.
Dashboard_Statement Picker_List_Statement(int type, const QString& parentKey = {});
// The exception text a failed read of that list is logged with.
QString Picker_List_Failure(int type);

// A new block of the workstation `workstation`.
Dashboard_Statement Save_Block_Display_Statement(int page, int block, const QString& workstation,
                                                 const QString& name, const QString& number,
                                                 const QString& identifier, int range, int type);
// The block's count statement, replacing the one kept for the same block.
Dashboard_Statement Save_Block_SQL_Statement(const QString& workstation, int block,
                                             const QString& command, int range,
                                             const QString& where);
// The block's rows, removed.
Dashboard_Statement Delete_Block_Display_Statement(const QString& workstation, int page, int block);
Dashboard_Statement Delete_Block_SQL_Statement(const QString& workstation, int block);
