#pragma once

#include <QTemporaryDir>
#include <memory>

#include "remote_client/startup/AppContext.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_database.h"

namespace testing_support {

// A workstation pointed at a fresh test database: its own program folder
// (for the settings files), session defaults set, the workstation login (a
// workstation's rights only, so a missing grant fails the test) in
// workstation.kvx, the dialogs answered by a script.
class ClientFixture {
public:
    ClientFixture();

    TestDatabase database;
    QTemporaryDir folder;
    AppContext context;
    ScriptedDialogs dialogs;

    QString appFolder() const { return folder.path() + QLatin1Char('/'); }
    // Writes a file of the program folder.
    void writeFile(const QString& name, const QByteArray& content) const;
    // Session values of a start before the data module runs, aimed at the test database.
    void initGlobals();
    // Opens the workstation's session on the test database directly, as the workstation login.
    void connect();
    // The audit trail as "ItemID|ItemName|AuditSource", oldest first.
    QStringList auditRows();
};

}  // namespace testing_support
