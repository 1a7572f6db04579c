/*
 * Gives the window registry two factories, each under the name of its window; a window is built
 * only when its factory is called.
 */
#include "remote_client/main/Main_Windows.h"

#include "remote_client/main/About.h"
#include "remote_client/main/Help.h"
#include "remote_client/startup/AppContext.h"

void Register_Main_Windows(AppContext& context) {
    context.Windows.add(QStringLiteral("TfrmAbout"),
                        [](AppContext& c, QWidget* p) { return new TfrmAbout(c, p); });
    context.Windows.add(QStringLiteral("TfrmHelp"),
                        [](AppContext& c, QWidget* p) { return new TfrmHelp(c, p); });
}
