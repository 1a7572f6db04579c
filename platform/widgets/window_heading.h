#pragma once

class QLabel;
class QString;
class QWidget;

// The large blue heading at the top of the program's windows, named
// "lblHeading". The label belongs to `parent`.
QLabel* Window_Heading(const QString& text, QWidget* parent);
