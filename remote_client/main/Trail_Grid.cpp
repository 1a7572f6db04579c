/*
 * Builds the parts a log window is put together from: a table view over a model the caller
 * supplies, a Close button in its own row, and column widths fitted to the contents.
 * Trail_Fit_Columns needs the model already set and filled, since it measures what the grid then
 * holds. The button is returned unconnected, so the caller decides what a click does.
 */
#include "remote_client/main/Trail_Grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QTableView* Trail_Grid(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
    auto* grid = new QTableView(parent);
    grid->setObjectName(objectName);
    // The view does not take ownership; the model must be kept alive elsewhere.
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setWordWrap(false);
    return grid;
}

QPushButton* Trail_Close_Button(QWidget* parent, QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), parent);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setMinimumWidth(90);
    row->addWidget(close);
    layout->addLayout(row);
    return close;
}

void Trail_Fit_Columns(QTableView* grid) {
    QHeaderView* header = grid->horizontalHeader();
    const int columns = grid->model()->columnCount();
    for (int c = 0; c < columns; ++c) {
        grid->resizeColumnToContents(c);
        // Caps a wide column: 600 pixels becomes 420, while 90 stays 90.
        header->resizeSection(c, qMin(header->sectionSize(c), 420));
    }
}
