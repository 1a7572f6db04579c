#pragma once

#include <QComboBox>

// A drop-down fixed to the rows of a list, which tells when its list closes
// (a pick with the mouse or the list's keys), as opposed to a value changed
// with the keyboard on the closed box.
class Lookup_Box : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;
signals:
    void closeUp();
};
