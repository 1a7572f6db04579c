#include "remote_client/live_grid/Setup_Live_Grid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>

namespace {

// Highlight colours stay on the selected row too: the newest call is always
// the selected one, and it is the call staff watch.
class Live_Grid_Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant foreground = index.data(Qt::ForegroundRole);
        if (foreground.isValid())
            option->palette.setBrush(QPalette::HighlightedText, qvariant_cast<QBrush>(foreground));
    }
};

}  // namespace

void Setup_Live_Grid(QTableView* grid, QAbstractItemModel* model,
                     const QList<Live_Column>& columns) {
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
    for (int c = 0; c < visible.size(); ++c)
        if (grid->isColumnHidden(c) == visible[c]) grid->setColumnHidden(c, !visible[c]);
}

bool Live_Grid_Scrolls_Sideways(const QTableView* grid) {
    if (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return false;
    if (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) return true;
    // The view's own sum: the indicator column as the view sizes it, the frame.
    const QHeaderView* indicator = grid->verticalHeader();
    const int indicatorWidth =
        indicator->isHidden() ? 0 : qMax(indicator->minimumWidth(), indicator->sizeHint().width());
    const int available = grid->width() - 2 * grid->frameWidth() - indicatorWidth;
    return grid->horizontalHeader()->length() > available;
}

void Select_Newest_Row(QTableView* grid) {
    QAbstractItemModel* model = grid->model();
    const int last = model->rowCount() - 1;
    if (last < 0) return;
    int column = grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
    while (column < model->columnCount() - 1 && grid->isColumnHidden(column)) ++column;
    // Making a cell current scrolls its column into view; the user's
    // sideways position is put back, only the rows follow the newest call.
    QScrollBar* sideways = grid->horizontalScrollBar();
    const int across = sideways->value();
    grid->selectionModel()->setCurrentIndex(
        model->index(last, column),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollToBottom();
    sideways->setValue(across);
}
