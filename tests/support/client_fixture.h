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
    // Copies every shipped template into the program folder's reports/, as an
    // installation has them.
    void installReports() const;
    // Inserts one call through the administrator's session: `columns` and
    // `values` are the statement's lists for `params`; "Column=value;..." in
    // `more` adds further columns, each value a text parameter.
    void insertCall(QString columns, QString values, db::Params params, const QString& more = {});
    // Session values of a start before the data module runs, aimed at the test database.
    void initGlobals();
    // Opens the workstation's session on the test database directly, as the workstation login.
    void connect();
    // The password level `level` for the program and, when the workstation's
    // session is open, for that session on the server too (recorded by the
    // superuser, so a window test needs no passwords; the password window's
    // own login is tested on its own).
    void holdLevel(int level);
    // The audit trail as "ItemID|ItemName|AuditSource", oldest first.
    QStringList auditRows();
};

}  // namespace testing_support
