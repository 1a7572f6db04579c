/*
 * Turns a plain table view into a compact call list and supplies the operations its owner repeats
 * on it. Setup_Live_Grid comes first: it installs headers, model and delegate, and the other
 * functions then work on that view. Visibility should be settled before Fit_Live_Columns, which
 * divides the width among the columns shown at that moment. No state is kept here; it lives in the
 * view and its model.
 */
#include "remote_client/live/LiveGrid.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTableView>

#include "remote_client/live/LiveCallsModel.h"

Live_Grid_Header::Live_Grid_Header(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    setHighlightSections(false);
    if (orientation == Qt::Vertical) {
        setSectionResizeMode(QHeaderView::Fixed);
        // Lowered first, because the default minimum comes from the font and style and could keep
        // rows taller than Row_Height.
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
    // Before a model is set there is no selection model. Without a current row the index is
    // invalid and its row is -1, which matches no section.
    if (orientation() != Qt::Vertical || !selectionModel()) return;
    if (selectionModel()->currentIndex().row() != logicalIndex) return;
    // The current-row marker: a small solid triangle pointing at the row.
    const qreal h = 8, w = 5;
    const QPointF c = QRectF(rect).center();
    QPainterPath marker;
    marker.moveTo(c.x() - w / 2, c.y() - h / 2);
    marker.lineTo(c.x() + w / 2, c.y());
    marker.lineTo(c.x() - w / 2, c.y() + h / 2);
    marker.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(marker, palette().color(QPalette::WindowText));
    painter->restore();
}

namespace {

// Highlight colours stay on the selected row too: the newest call is always
// the selected one, and it is the call staff watch.
class Live_Grid_Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The base class puts the model's colour in the Text role, but selected cells are drawn
        // with HighlightedText, so it is copied there. Cells without a highlight return an invalid
        // variant and keep the palette's colour.
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.isValid())
            option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    }
};

}  // namespace

// The view's columns and selection model exist only once setModel has run, so the widths and the
// marker connection come after it. Setting another model later would bring a new selection model
// without that connection. The headers and the delegate are children of the grid; the model is
// not.
void Setup_Live_Grid(QTableView* grid, Live_Calls_Model* model) {
    grid->setHorizontalHeader(new Live_Grid_Header(Qt::Horizontal, grid));
    grid->setVerticalHeader(new Live_Grid_Header(Qt::Vertical, grid));
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSortingEnabled(false);
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->setAlternatingRowColors(true);
    grid->setIconSize(QSize(16, 16));
    grid->setItemDelegate(new Live_Grid_Delegate(grid));
    // A light selection, so the row's text colours and pictures stay readable.
    QPalette palette = grid->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, QColor(0xcc, 0xe4, 0xf7));
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    grid->setPalette(palette);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    const QList<Live_Column>& columns = model->columns();
    for (int c = 0; c < columns.size(); ++c) grid->setColumnWidth(c, columns[c].designWidth);
    // The marker moves with the current row.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged,
                     grid->verticalHeader(),
                     [header = grid->verticalHeader()] { header->viewport()->update(); });
}

QList<bool> Live_Grid_Visibility(const QTableView* grid) {
    QList<bool> visible;
    const int n = grid->model() ? grid->model()->columnCount() : 0;
    for (int c = 0; c < n; ++c) visible << !grid->isColumnHidden(c);
    return visible;
}

void Set_Live_Grid_Visibility(QTableView* grid, const QList<bool>& visible) {
    // Equal values mean the column is in the wrong state, since one says hidden and the other says
    // shown. Columns already right are not touched.
    for (int c = 0; c < visible.size(); ++c)
        if (grid->isColumnHidden(c) == visible[c]) grid->setColumnHidden(c, !visible[c]);
}

// Widths are rounded down and the last shown column takes what is left. With design widths 142, 66
// and 130 (338 in all) and 500 pixels, the first two get 210 and 97 and the last gets 193. No
// column goes below 12, so many columns in a narrow grid can add up to more than its width.
void Fit_Live_Columns(QTableView* grid) {
    const auto* model = qobject_cast<const Live_Calls_Model*>(grid->model());
    if (!model) return;
    const QList<Live_Column>& columns = model->columns();
    int total = 0, last = -1;
    for (int c = 0; c < columns.size(); ++c)
        if (!grid->isColumnHidden(c)) {
            total += columns[c].designWidth;
            last = c;
        }
    const int available = grid->viewport()->width();
    // With every column hidden, `total` is 0 and `last` is still -1, so neither the division nor
    // the final setColumnWidth may be reached.
    if (total <= 0 || available <= 0) return;
    int used = 0;
    for (int c = 0; c < last; ++c) {
        if (grid->isColumnHidden(c)) continue;
        const int width = qMax(12, columns[c].designWidth * available / total);
        grid->setColumnWidth(c, width);
        used += width;
    }
    grid->setColumnWidth(last, qMax(12, available - used));
}

void Select_Newest_Row(QTableView* grid) {
    QAbstractItemModel* model = grid->model();
    const int last = model->rowCount() - 1;
    if (last < 0) return;
    // Staying in the current column avoids a sideways scroll; a hidden one gives way to the next
    // shown column on its right.
    int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
    while (column < model->columnCount() - 1 && grid->isColumnHidden(column)) ++column;
    grid->selectionModel()->setCurrentIndex(
        model->index(last, column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollToBottom();
}
