// The data module's start against the real server: each connection stage's
// failure shows its own message and nothing else, the release check, and the
// loaders' results and failure semantics.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "remote_client/startup/Datamodule.h"
#include "remote_client/startup/Start_Connection.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

namespace {

// The caller picks the address, so a case can plant one that no connection could use, such as
// "10..0.1!".
QString serverInfo(const QString& address) {
    return QStringLiteral("[ServerEngine_nxWinsockTransport]\nIP_Address=%1\n").arg(address);
}

// Reads through the admin session, so it still works after a failed start has left the client's
// session closed. The table name is pasted into the SQL because a bound parameter cannot stand for
// a table; pass fixed names only.
int count(ClientFixture& f, const char* table) {
    return f.database.admin()
        .exec(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table)))
        .toInt(0, 0);
}

// Rows go in before DataModuleCreate because the loaders run inside that call. Rows for FFFF-0000
// are decoys: the data module must load those of ABCD-1234 and leave the others alone.
TEST(DataModule, ConnectsAndLoadsTheSettingsTables) {
    ClientFixture f;
    db::Session& a = f.database.admin();
    // Doubled quotes are SQL escaping, so the stored name is Acme 'Support' with single quotes, as
    // checked below.
    a.exec(QStringLiteral(
        "INSERT INTO HelpInfo (SupportName, Contact, Mobile, Telephone, Fax, eMail, WebSite, "
        "Display_SupportName) VALUES ('Acme ''Support''', 'Jo', '082', '011', '012', 'a@b.c', "
        "'acme.example', true)"));
    a.exec(QStringLiteral(
        "INSERT INTO SystemDetails (CompanyName, Address) VALUES ('Widgets Ltd', '1 Main Rd')"));
    // Display_Number is left out on purpose and must read as false. Colours come in two notations,
    // names and a $ hex number; $0000FF00 has just its green byte set and must give QColor(0, 255,
    // 0).
    a.exec(QStringLiteral(
        "INSERT INTO LiveDisplaySettings (Display_DateTime, Display_Cost, Display_PinNum, "
        "Highlight_Cost, Highlight_CostColor, Highlight_Duration, Highlight_DurationColor, "
        "Highlight_Ring, Highlight_RingColor) VALUES (true, true, true, 12.50, 'clRed', 300, "
        "'clBlue', 20, '$0000FF00')"));
    a.exec(QStringLiteral(
        "INSERT INTO LiveDisplayWidths (UserBcc, Column0_Width, Column14_Width, Column22_Width) "
        "VALUES ('ABCD-1234', 140, 95, 7), ('FFFF-0000', 1, 2, 3)"));
    // Blocks 3 and 12 are the two rows to accept. Block 21 is out of range although it names page
    // 1, and block 4 belongs to another workstation.
    a.exec(QStringLiteral(
        "INSERT INTO MyCallsDisplay (UserBcc, PageID, BlockID, MyCallsType, MyCallsID, "
        "MyCallsNumber, MyCallsName, RangeID) VALUES "
        "('ABCD-1234', 1, 3, 3, 'EXT1', '7064', 'Jo Soap', 2), "
        "('ABCD-1234', 2, 12, 4, 'PIN1', '1234', 'Pin Holder', 0), "
        "('ABCD-1234', 1, 21, 1, 'DIV', '1', 'Out of range', 0), "
        "('FFFF-0000', 1, 4, 1, 'DIV', '1', 'Another workstation', 0)"));
    // Block 25 is out of range too, and the load has to get past it without failing the start.
    a.exec(
        QStringLiteral("INSERT INTO MyCalls_SQL (UserBcc, BlockID, SQLCommand, SQLRange, SQLWhere) "
                       "VALUES ('ABCD-1234', 3, 'SELECT ...', 2, 'AND Extension = ''7064'''), "
                       "('ABCD-1234', 25, 'x', 0, 'y'), ('FFFF-0000', 5, 'x', 0, 'y')"));
    // The explicit length of 2 is needed: the literal begins with a zero byte, so a length taken
    // from the string would be 0. The pair must read back as Live false and Graph true.
    f.writeFile(QStringLiteral("w_dashconfig.kvx"), QByteArray("\x00\x01", 2));

    TDataModule1 dm(f.context);
    // Called without a begun connection, so the data module makes its own.
    dm.DataModuleCreate();
    const Session_Values& v = f.context.values;
    EXPECT_FALSE(v.Connect_Failed);
    EXPECT_FALSE(v.Release_Too_Old);
    EXPECT_TRUE(f.dialogs.shown().isEmpty())
        << f.dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.context.session().isOpen());

    EXPECT_EQ(f.context.Support_Record.SupportName, QStringLiteral("Acme 'Support'"));
    EXPECT_EQ(f.context.Support_Record.WebSite, QStringLiteral("acme.example"));
    EXPECT_TRUE(f.context.Support_Record.Display_SupportName);
    EXPECT_EQ(f.context.Company_Record.CompanyName, QStringLiteral("Widgets Ltd"));
    const LiveDisplay_Record& live = f.context.LiveDisplay_Settings;
    EXPECT_TRUE(live.Display_DateTime);
    EXPECT_TRUE(live.Display_Cost);
    EXPECT_TRUE(live.Display_PinNum);
    EXPECT_FALSE(live.Display_Number);
    EXPECT_DOUBLE_EQ(live.Highlight_Cost, 12.5);
    EXPECT_EQ(live.Highlight_CostColor, QColor(Qt::red));
    EXPECT_EQ(live.Highlight_Duration, 300);
    EXPECT_EQ(live.Highlight_DurationColor, QColor(Qt::blue));
    EXPECT_EQ(live.Highlight_RingColor, QColor(0, 255, 0));

    EXPECT_TRUE(f.context.LiveDisplay_ColumnWidths.Widths_Present);
    EXPECT_EQ(f.context.LiveDisplay_ColumnWidths.Column_Width[0], 140);
    EXPECT_EQ(f.context.LiveDisplay_ColumnWidths.Column_Width[14], 95);
    EXPECT_EQ(f.context.LiveDisplay_ColumnWidths.Column_Width[22], 7);

    EXPECT_EQ(f.context.MyCalls_Records[3].MyCallsName, QStringLiteral("Jo Soap"));
    EXPECT_EQ(f.context.MyCalls_Records[3].RangeID, 2);
    EXPECT_EQ(f.context.MyCalls_Records[12].PageID, 2);
    // Page 0 is the untouched start value; had the FFFF-0000 row been loaded, this would be 1.
    EXPECT_EQ(f.context.MyCalls_Records[4].PageID, 0) << "another workstation's block";
    // Each page holds one accepted block, so both end with 8 free. Had block 21 taken a slot, page
    // 1 would show one fewer than page 2.
    EXPECT_EQ(f.context.Free_Slots.Page1, 8);
    EXPECT_EQ(f.context.Free_Slots.Page2, 8);
    EXPECT_TRUE(f.context.MyCalls_SQLCMD_Records[3].Loaded);
    EXPECT_EQ(f.context.MyCalls_SQLCMD_Records[3].SQLWhere,
              QStringLiteral("AND Extension = '7064'"));
    EXPECT_FALSE(f.context.MyCalls_SQLCMD_Records[5].Loaded) << "another workstation's row";

    EXPECT_FALSE(v.Dash_Config.Live);
    EXPECT_TRUE(v.Dash_Config.Graph);
}

// Empty tables are no failure: the start succeeds and the records keep their initial values.
// Widths_Present is what tells a workstation without a row from one whose row was read.
TEST(DataModule, EmptySettingsTablesLeaveStartValues) {
    ClientFixture f;
    TDataModule1 dm(f.context);
    dm.DataModuleCreate();
    EXPECT_FALSE(f.context.values.Connect_Failed);
    EXPECT_TRUE(f.context.Support_Record.SupportName.isEmpty());
    EXPECT_FALSE(f.context.LiveDisplay_Settings.Display_DateTime);
    EXPECT_EQ(f.context.LiveDisplay_Settings.Highlight_Cost, 0);
    EXPECT_EQ(f.context.LiveDisplay_Settings.Highlight_CostColor, QColor(Qt::black));
    EXPECT_FALSE(f.context.LiveDisplay_ColumnWidths.Widths_Present)
        << "no row for this workstation";
}

// Seven cases run twice, once per way of connecting, which makes 14 starts. Texts are compared
// exactly, carriage returns included.
TEST(DataModule, EachFailedStageShowsItsMessageAndNothingElse) {
    const QString stageAB = QStringLiteral("Cant locate or connect to network server.");
    const QString stageC = QStringLiteral(
        "Failed to connect to data source ?\r\rPossible, TCP/IP connection problem.");
    const QString stageD = QStringLiteral("Unknown connection to database server.");
    const QString stageE = QStringLiteral(
        "Problem Reading Database version release files.\r\rIf this problem continues, please "
        "consult your software "
        "administrator.");
    // Listening without a port number lets the system choose a free one. Closing the probe then
    // leaves a local port with no listener, so a connection there is refused quickly instead of
    // timing out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 deadPort = probe.serverPort();
    probe.close();

    // The arrange step changes a fresh fixture before any connection is begun, and the message is
    // the one dialog text expected afterwards.
    struct Case {
        const char* what;
        std::function<void(ClientFixture&)> arrange;
        QString message;
    };
    const std::vector<Case> cases = {
        {"malformed address",
         [](ClientFixture& f) {
             f.writeFile(QStringLiteral("server_info.kvx"),
                         serverInfo(QStringLiteral("10..0.1!")).toUtf8());
         },
         stageAB},
        {"server stopped", [&](ClientFixture& f) { f.context.values.Server_Port = deadPort; },
         stageAB},
        {"wrong password",
         [](ClientFixture& f) {
             // A role belongs to the whole server and not to one database, so one left by an
             // earlier pass would make CREATE ROLE fail.
             f.database.admin().exec(QStringLiteral("DROP ROLE IF EXISTS kalvo_dm_wrong"));
             f.database.admin().exec(
                 QStringLiteral("CREATE ROLE kalvo_dm_wrong LOGIN PASSWORD 'right'"));
             // The fields are host, port, database, user and password. The stars match anything,
             // so this login is offered "wrong" where the role has "right".
             f.writeFile(QStringLiteral("pgpass"), "*:*:*:kalvo_dm_wrong:wrong\n");
             // On Unix, libpq ignores a password file that group or others can read; the case
             // would then test a missing password and not a wrong one.
             QFile(f.folder.filePath(QStringLiteral("pgpass")))
                 .setPermissions(QFile::ReadOwner | QFile::WriteOwner);
             f.writeFile(QStringLiteral("workstation.kvx"),
                         QStringLiteral("[Session]\nUser_Name=kalvo_dm_wrong\nPassFile=%1\n")
                             .arg(f.folder.filePath(QStringLiteral("pgpass")))
                             .toUtf8());
         },
         stageC},
        {"missing database",
         [](ClientFixture& f) { f.context.values.Server_Alias = QStringLiteral("NoSuchKalvo"); },
         stageD},
        {"missing release table",
         [](ClientFixture& f) {
             // From here on the connection itself succeeds and a later read fails, yet the session
             // must still end closed.
             f.database.admin().exec(QStringLiteral("DROP TABLE Version_Table"));
         },
         stageE},
        {"widths table unreadable",
         [](ClientFixture& f) {
             // Unlike HelpInfo and SystemDetails, whose loss is passed over in
             // GuardedLoadersFailSilently, losing this table fails the whole start.
             f.database.admin().exec(QStringLiteral("DROP TABLE LiveDisplayWidths"));
         },
         stageE},
        {"MyCalls table unreadable",
         [](ClientFixture& f) {
             f.database.admin().exec(QStringLiteral("DROP TABLE MyCalls_SQL"));
         },
         stageE},
    };
    // Made by the data module itself, and begun by the program before its
    // window (the thread's failure taken up by the data module).
    for (const bool begun : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(begun ? "begun early" : "made by the data module");
            // A new fixture for every run, since the cases drop tables and change settings that
            // would spoil the next one.
            ClientFixture f;
            c.arrange(f);
            std::unique_ptr<Start_Connection> start;
            // Must follow arrange: the request is built from the context, and one built earlier
            // would not match the values the data module finds. Being declared after the fixture,
            // the connection is also destroyed before it.
            if (begun) start = std::make_unique<Start_Connection>(Start_Request_For(f.context));
            TDataModule1 dm(f.context);
            dm.DataModuleCreate(start.get());
            if (start) {
                // Taken is true even though the connection failed: the data module accepts the
                // begun attempt's failure as its own and does not try again.
                EXPECT_TRUE(start->taken()) << c.what;
            }
            EXPECT_TRUE(f.context.values.Connect_Failed) << c.what;
            EXPECT_FALSE(f.context.session().isOpen()) << c.what;
            // An assertion that stops the test, because the next lines index the first dialog.
            ASSERT_EQ(f.dialogs.shown().size(), 1) << c.what;
            EXPECT_EQ(f.dialogs.shown()[0].kind, DialogService::Kind::Error) << c.what;
            EXPECT_FALSE(f.dialogs.shown()[0].yesNo) << c.what;
            EXPECT_EQ(f.dialogs.shown()[0].text, c.message) << c.what;
            // The failure is reported on screen alone: neither the session log nor the exceptions
            // table gets a row.
            EXPECT_EQ(count(f, "Remote_SessionLog"), 0) << c.what;
            EXPECT_EQ(count(f, "Exceptions"), 0) << c.what;
        }
}

// The workstation login's connections to the test database.
int workstationConnections(ClientFixture& f) {
    // The activity view covers the whole server, so both the database and the login are needed to
    // leave out other tests' connections and the admin's own.
    return f.database.admin()
        .exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND "
                             "usename = $2"),
              {f.database.name(), f.database.server().workstationUser})
        .toInt(0, 0);
}

// The connection begun before the window is the run's session: one server
// process, the loaders' rows read there. Begun for other values than the
// data module finds, it is given up and the start connects for the values.
TEST(DataModule, TakesUpTheConnectionBegunForItsValuesOnly) {
    {
        ClientFixture f;
        f.database.admin().exec(
            QStringLiteral("INSERT INTO HelpInfo (SupportName) VALUES ('Begun early')"));
        Start_Connection start(Start_Request_For(f.context));
        TDataModule1 dm(f.context);
        dm.DataModuleCreate(&start);
        EXPECT_TRUE(start.taken());
        EXPECT_FALSE(f.context.values.Connect_Failed);
        EXPECT_EQ(f.context.Support_Record.SupportName, QStringLiteral("Begun early"));
        ASSERT_TRUE(f.context.session().isOpen());
        // A data module that connected again beside the begun connection would make this 2.
        EXPECT_EQ(workstationConnections(f), 1);
        // Shows that the session in use is logged in as the workstation and not as the admin.
        EXPECT_EQ(f.context.session().exec(QStringLiteral("SELECT current_user")).text(0, 0),
                  f.database.server().workstationUser);
    }
    {
        ClientFixture f;
        Start_Connection start(Start_Request_For(f.context));
        // Changed after the request was built, so the begun connection is for the test database
        // while the context now names another. The mismatch must make the data module refuse it.
        f.context.values.Server_Alias = QStringLiteral("NoSuchKalvo");
        TDataModule1 dm(f.context);
        dm.DataModuleCreate(&start);
        EXPECT_FALSE(start.taken());
        EXPECT_TRUE(f.context.values.Connect_Failed);
        EXPECT_EQ(f.dialogs.texts(),
                  QStringList{QStringLiteral("Unknown connection to database server.")});
        // The server drops a closed connection from its view a little later, hence the polling for
        // up to 10 seconds. The start object is still alive here, so the closing cannot come from
        // its destructor.
        EXPECT_TRUE(QTest::qWaitFor([&] { return workstationConnections(f) == 0; }, 10000))
            << "the connection begun for the test database is closed";
    }
}

// A start that ends before its data module runs (a second copy, a failure)
// does not wait for a server that never answers.
TEST(DataModule, ABegunConnectionGivenUpEndsAtOnce) {
    ClientFixture f;
    // The system completes the TCP connection on the listener's behalf, so the client gets through
    // and then waits for a reply that never comes.
    QTcpServer silent;  // takes connections and never says a word
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    f.context.values.Server_Port = silent.serverPort();
    auto start = std::make_unique<Start_Connection>(Start_Request_For(f.context));
    // Gives the thread time to reach that wait; the check after it proves it has not already ended
    // by itself.
    QTest::qWait(200);
    EXPECT_TRUE(start->isRunning());
    QElapsedTimer clock;
    clock.start();
    // The destructor has to break off the wait and end the thread, so its duration is what the
    // clock measures.
    start.reset();
    EXPECT_LT(clock.elapsed(), 2000);
}

// Being too old is not a connection failure: 15 sets Release_Too_Old without Connect_Failed or a
// dialog, and the loaders are skipped. 16 is the lowest release that passes.
TEST(DataModule, ReleaseSixteenPassesFifteenIsTooOld) {
    for (int release : {15, 16, 17}) {
        ClientFixture f;
        f.database.admin().exec(
            QStringLiteral("UPDATE Version_Table SET Kalvo_ReleaseNo = $1::int"), {release});
        // With this row in place, an empty SupportName can only mean that the loader did not run
        // or did not deliver, not that there was nothing to read.
        f.database.admin().exec(
            QStringLiteral("INSERT INTO HelpInfo (SupportName) VALUES ('Loaded')"));
        TDataModule1 dm(f.context);
        dm.DataModuleCreate();
        EXPECT_FALSE(f.context.values.Connect_Failed) << release;
        EXPECT_TRUE(f.dialogs.shown().isEmpty()) << release;
        EXPECT_EQ(f.context.values.Release_Too_Old, release < 16) << release;
        EXPECT_EQ(f.context.Support_Record.SupportName.isEmpty(), release < 16)
            << "nothing loaded when too old";
    }
}

// Losing these tables or meeting a bad colour must leave the start successful and show no dialog.
TEST(DataModule, GuardedLoadersFailSilently) {
    ClientFixture f;
    db::Session& a = f.database.admin();
    a.exec(QStringLiteral("DROP TABLE HelpInfo"));
    a.exec(QStringLiteral("DROP TABLE SystemDetails"));
    // An unknown colour stops the live settings there: what came before stays.
    a.exec(QStringLiteral(
        "INSERT INTO LiveDisplaySettings (Display_DateTime, Highlight_Cost, Highlight_CostColor, "
        "Highlight_Duration, Highlight_DurationColor) VALUES (true, 5, 'clRed', 60, "
        "'clNotAColour')"));
    TDataModule1 dm(f.context);
    dm.DataModuleCreate();
    EXPECT_FALSE(f.context.values.Connect_Failed);
    EXPECT_TRUE(f.dialogs.shown().isEmpty());
    const LiveDisplay_Record& live = f.context.LiveDisplay_Settings;
    EXPECT_TRUE(live.Display_DateTime);
    EXPECT_EQ(live.Highlight_CostColor, QColor(Qt::red));
    EXPECT_EQ(live.Highlight_Duration, 60);
    // The fields are filled in order: clRed and 60 were stored before clNotAColour stopped the
    // loader, so this colour keeps its black start value.
    EXPECT_EQ(live.Highlight_DurationColor, QColor(Qt::black));
    EXPECT_EQ(live.Highlight_Ring, 0);
}

TEST(DataModule, RecordCountForTheStatusBar) {
    ClientFixture f;
    // The count needs just an open session, so the fixture connects directly and no data module is
    // made.
    f.connect();
    // The series gives 37 calls, one minute apart going back from now.
    f.database.admin().exec(
        QStringLiteral("INSERT INTO TelephoneCalls (CallDateTime, CallType, Extension) "
                       "SELECT now() - g * interval '1 minute', 'O', '7064' "
                       "FROM generate_series(1, 37) g"));
    EXPECT_EQ(Get_Database_Records(f.context), 37);
    // Renaming the table makes the same query fail. The caller then gets 0, as for an empty table,
    // and the difference shows only in the Exceptions row read below.
    f.database.renameTable(QStringLiteral("TelephoneCalls"), QStringLiteral("TelephoneCalls_gone"));
    EXPECT_EQ(Get_Database_Records(f.context), 0);
    const db::Result e =
        f.database.admin().exec(QStringLiteral("SELECT Source, ExceptionType FROM Exceptions"));
    ASSERT_EQ(e.rows(), 1);
    EXPECT_EQ(e.text(0, 0), QStringLiteral("frmMain"));
    EXPECT_EQ(e.text(0, 1), QStringLiteral("Get_Database_Records() Failed to generate sql query"));
}

}  // namespace
