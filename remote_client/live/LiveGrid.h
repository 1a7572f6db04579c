#pragma once

#include <QHeaderView>
#include <QList>

class QTableView;
class Live_Calls_Model;

// Geometry every live grid shares: a 22-pixel header row and 18-pixel data
// rows, which is what the panel's rows-that-fit rule counts on.
namespace live_grid {
constexpr int Header_Height = 22;
constexpr int Row_Height = 18;
constexpr int Indicator_Width = 14;
}  // namespace live_grid

// The header row at its fixed height, or (vertical) the row indicator: a
// narrow blank column with a marker at the current row.
class Live_Grid_Header : public QHeaderView {
    Q_OBJECT
public:
    explicit Live_Grid_Header(Qt::Orientation orientation, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// Makes `grid` a live call grid over `model`: read-only, whole-row
// selection, header row, row indicator, fixed row height, the columns'
// design widths, names and alignment.
void Setup_Live_Grid(QTableView* grid, Live_Calls_Model* model);

// Each column's shown state, in column order.
QList<bool> Live_Grid_Visibility(const QTableView* grid);
void Set_Live_Grid_Visibility(QTableView* grid, const QList<bool>& visible);

// Shares the grid's width among its shown columns in the proportion of their
// design widths (column auto-width).
void Fit_Live_Columns(QTableView* grid);

// Makes the newest (last) row current and scrolls to it.
void Select_Newest_Row(QTableView* grid);
