#pragma once

#include <QString>

class QAbstractItemModel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

// The look the two log windows share: a read-only grid with whole-row
// selection, and a Close button at the bottom right.
QTableView* Trail_Grid(const QString& objectName, QAbstractItemModel* model, QWidget* parent);
QPushButton* Trail_Close_Button(QWidget* parent, QVBoxLayout* layout);
void Trail_Fit_Columns(QTableView* grid);
