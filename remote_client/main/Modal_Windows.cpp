/*
 * Installs the modal runner, which blocks in QDialog::exec and returns its result.
 */
#include "remote_client/main/Modal_Windows.h"

#include <QDialog>

#include "remote_client/startup/AppContext.h"

void Use_Modal_Windows(AppContext& context) {
    context.Show_Modal = [](QDialog& dialog) { return dialog.exec(); };
}
