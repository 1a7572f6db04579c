/*
 * Sizes and paints both headers of a live grid. The orientation given to the constructor decides
 * the rest: horizontal is the caption row, vertical the narrow indicator with a triangle at the
 * current row. The triangle's place is read from the selection model at paint time, so a move of
 * the current row shows only after a repaint.
 */
#include "remote_client/live_grid/Live_Grid_Header.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>

Live_Grid_Header::Live_Grid_Header(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setHighlightSections(false);
    if (orientation == Qt::Vertical) {
        setSectionResizeMode(QHeaderView::Fixed);
        setMinimumSectionSize(1);
        setDefaultSectionSize(live_grid::Row_Height);
        setSectionsClickable(false);
    } else {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setMinimumSectionSize(12);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

QSize Live_Grid_Header::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    if (orientation() == Qt::Horizontal)
        s.setHeight(live_grid::Header_Height);
    else
        s.setWidth(live_grid::Indicator_Width);
    return s;
}

void Live_Grid_Header::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The style's header drawing may leave the painter clipped to nothing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (orientation() != Qt::Vertical || !selectionModel()) return;
    // With no current cell the row is -1, which matches no section.
    if (selectionModel()->currentIndex().row() != logicalIndex) return;
    // The current-row marker: a small solid triangle pointing at the row.
    const qreal h = 8, w = 5;
    const QPointF c = QRectF(rect).center();
    QPainterPath marker;
    // In a 14 by 18 section at the origin the corners are (4.5, 5), (9.5, 9) and (4.5, 13).
    marker.moveTo(c.x() - w / 2, c.y() - h / 2);
    marker.lineTo(c.x() + w / 2, c.y());
    marker.lineTo(c.x() - w / 2, c.y() + h / 2);
    marker.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(marker, palette().color(QPalette::WindowText));
    painter->restore();
}
