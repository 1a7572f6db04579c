// The settings tables are read at start as "the first row": with more than
// one row it must be the same row at every start, the one with the lowest
// key, whatever order the server happens to store them in.

#include <gtest/gtest.h>

#include "remote_client/startup/Datamodule.h"
#include "tests/support/client_fixture.h"

using testing_support::ClientFixture;

TEST(DataModuleFirstRows, TheRowWithTheLowestKeyWinsWhateverTheStoredOrder) {
    ClientFixture f;
    db::Session& a = f.database.admin();
    // The higher keys are stored first, and the lower ones are then moved to
    // the end of the table by an update, so a read without an order meets
    // the wrong row first.
    a.execScript(QStringLiteral(
        "INSERT INTO HelpInfo (HelpInfoID, SupportName) VALUES (2, 'Second'), (1, 'First');"
        "UPDATE HelpInfo SET Contact = 'moved' WHERE HelpInfoID = 1;"
        "INSERT INTO SystemDetails (SystemDetailsID, CompanyName) VALUES (7, 'Later Ltd'), "
        "(3, 'Earlier Ltd');"
        "UPDATE SystemDetails SET Fax = 'moved' WHERE SystemDetailsID = 3;"
        "INSERT INTO LiveDisplaySettings (LiveDisplaySettingsID, Display_CallType, Highlight_Ring) "
        "VALUES (5, false, 99), (4, true, 20);"
        "UPDATE LiveDisplaySettings SET Highlight_RingColor = 'clRed' WHERE "
        "LiveDisplaySettingsID = 4;"
        // An older release row stored before the database's own.
        "DELETE FROM Version_Table;"
        "INSERT INTO Version_Table (Kalvo_Release, Kalvo_ReleaseNo) VALUES ('Y2019.01', 15), "
        "('Y2020.06', 16);"));
    ASSERT_EQ(a.exec(QStringLiteral("SELECT HelpInfoID FROM HelpInfo LIMIT 1")).toInt(0, 0), 2)
        << "the table does not store the rows in the order this test needs";

    TDataModule1 dm(f.context);
    dm.DataModuleCreate();
    EXPECT_FALSE(f.context.values.Connect_Failed);
    EXPECT_FALSE(f.context.values.Release_Too_Old) << "the older release row was read";
    EXPECT_EQ(f.context.Support_Record.SupportName, QStringLiteral("First"));
    EXPECT_EQ(f.context.Company_Record.CompanyName, QStringLiteral("Earlier Ltd"));
    EXPECT_TRUE(f.context.LiveDisplay_Settings.Display_CallType);
    EXPECT_EQ(f.context.LiveDisplay_Settings.Highlight_Ring, 20);
}
