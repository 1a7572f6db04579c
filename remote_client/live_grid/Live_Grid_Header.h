#pragma once

#include <QHeaderView>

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
