#pragma once

#include <QList>

#include "remote_client/live_grid/Live_Column.h"
#include "remote_client/live_grid/Live_Grid_Header.h"

class QAbstractItemModel;
class QTableView;

// Makes `grid` a live call grid over `model`, whose columns are `columns`:
// read-only, whole-row selection, header row, row indicator, fixed row
// height, the columns' design widths, names and alignment.
void Setup_Live_Grid(QTableView* grid, QAbstractItemModel* model,
                     const QList<Live_Column>& columns);

// Each column's shown state, in column order.
QList<bool> Live_Grid_Visibility(const QTableView* grid);
void Set_Live_Grid_Visibility(QTableView* grid, const QList<bool>& visible);

// True when the shown columns are wider than the grid leaves them, so the
// grid shows a horizontal scroll bar (with every row fitting, there is no
// vertical one to take width).
bool Live_Grid_Scrolls_Sideways(const QTableView* grid);

// Makes the newest (last) row current and scrolls down to it. The
// horizontal position stays where the user left it.
void Select_Newest_Row(QTableView* grid);
