/*
 * Emits closeUp after the base class has hidden the list.
 */
#include "remote_client/reference/Lookup_Box.h"

void Lookup_Box::hidePopup() {
    QComboBox::hidePopup();
    emit closeUp();
}
