// A program on the start-up layer alone: the process-wide context, its
// session, logbook and window registry. It links the start-up library and
// what that needs; the check beside it proves that no widget library is
// among them.

#include <QCoreApplication>

#include "remote_client/startup/AppContext.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    AppContext context;
    context.values.App_Folder = QStringLiteral("/tmp/");
    // A name nobody registered opens nothing.
    if (context.Windows.has(QStringLiteral("TfrmExtensions"))) return 1;
    if (context.Windows.Open_Modal(context, QStringLiteral("TfrmExtensions"), nullptr)) return 2;
    if (context.session().isOpen()) return 3;
    return context.appFile(QStringLiteral("mylocal.kvx")) == QStringLiteral("/tmp/mylocal.kvx") ? 0
                                                                                                : 4;
}
