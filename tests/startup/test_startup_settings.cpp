// The workstation's own files and the session values made at start.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>

#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Colors.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"
#include "tests/platform_os/file_size_limit.h"

namespace {

// Each test gets a new fixture, and so its own temporary folder and context. SetUp hands the
// folder to Init_Globals as the program's folder, which is where the settings functions then look
// for their files. The folder is deleted with the fixture.
class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override { startup::Init_Globals(context, folder.path()); }
    // ASSERT_TRUE leaves this helper only: after a failed open the test is marked as failed but
    // runs on. The file is closed on return, so its content is complete before the code under test
    // opens it.
    void write(const char* name, const QByteArray& content) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The marker text keeps a file that cannot be opened apart from an empty one, which would come
    // back as an empty array.
    QByteArray read(const char* name) const {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir folder;
    AppContext context;
};

TEST_F(SettingsFilesTest, ServerAddressFile) {
    struct Case {
        const char* what;
        // No value means that no file is written, while an empty array makes a file of zero bytes.
        std::optional<QByteArray> content;
        QString expected;
    };
    QByteArray garbage(4096, '\0');
    // A fixed formula gives the same bytes on every run: 11 for i = 0, 48 for i = 1, 14 for i = 7
    // (270 modulo 256). As 37 is odd, all 256 byte values occur, zeros and line ends among them.
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 37 + 11) % 256);
    const std::vector<Case> cases = {
        {"no file", std::nullopt, QStringLiteral("127.0.0.1")},
        {"the key", QByteArray("[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.0.0.7\r\n"),
         QStringLiteral("10.0.0.7")},
        {"other keys around it",
         QByteArray("[Other]\nIP_Address=1.1.1.1\n[ServerEngine_nxWinsockTransport]\nPort=1\nIP_"
                    "Address=192.168.1.20\n"),
         QStringLiteral("192.168.1.20")},
        {"section without the key", QByteArray("[ServerEngine_nxWinsockTransport]\nPort=16010\n"),
         QStringLiteral("127.0.0.1")},
        {"key in another section", QByteArray("[Elsewhere]\nIP_Address=10.9.9.9\n"),
         QStringLiteral("127.0.0.1")},
        {"empty file", QByteArray(), QStringLiteral("127.0.0.1")},
        {"binary garbage", garbage, QStringLiteral("127.0.0.1")},
        {"names in another letter case",
         QByteArray("[serverengine_nxwinsocktransport]\r\nip_address = 10.1.1.1\r\n"),
         QStringLiteral("10.1.1.1")},
        {"value used unchanged",
         QByteArray("[ServerEngine_nxWinsockTransport]\nIP_Address=not-an-address\n"),
         QStringLiteral("not-an-address")},
    };
    for (const Case& c : cases) {
        // The file of the case before must go, or a case without content would read that one.
        QFile::remove(folder.filePath(QStringLiteral("server_info.kvx")));
        if (c.content) write("server_info.kvx", *c.content);
        settings_files::Read_Server_IP(context);
        EXPECT_EQ(context.values.Server_IP, c.expected) << c.what;
    }
}

// The optional list beside the single address: the servers in order, each
// with its own port or the program's; entries that name no server are left
// out, and without any the single address serves as before.
TEST_F(SettingsFilesTest, ServerListBesideTheAddress) {
    struct Case {
        const char* what;
        QByteArray list;  // the IP_Address_List line; empty: none
        QString servers;  // what the session is given
    };
    // A name without a port gets 16010, the port set by Init_Globals. A bare IPv6 address such as
    // fd00::3 is full of colons but carries no port, so it is put in brackets before 16010 is
    // added. Ports 0, x, 70000 and 99999 drop the whole entry, not just the port.
    const Case cases[] = {
        {"no list", {}, QStringLiteral("10.0.0.7:16010")},
        {"blank list", "IP_Address_List=  \n", QStringLiteral("10.0.0.7:16010")},
        {"two servers, one port of its own", "IP_Address_List=db1, db2:5433\n",
         QStringLiteral("db1:16010, db2:5433")},
        {"IPv6 with and without a port", "IP_Address_List=[fd00::1]:5432,[fd00::2],fd00::3\n",
         QStringLiteral("[fd00::1]:5432, [fd00::2]:16010, [fd00::3]:16010")},
        {"empty pieces and bad ports left out", "IP_Address_List=,db1:0,db2:x,, db3:70000,db4\n",
         QStringLiteral("db4:16010")},
        {"nothing usable: the address", "IP_Address_List=db1:99999\n",
         QStringLiteral("10.0.0.7:16010")},
    };
    for (const Case& c : cases) {
        // The list line is appended to the same section as the address. An empty list adds
        // nothing, which is the plain single-address file.
        write("server_info.kvx",
              "[ServerEngine_nxWinsockTransport]\nIP_Address=10.0.0.7\n" + c.list);
        settings_files::Read_Server_IP(context);
        // The list never changes Server_IP, even where the servers described are quite different
        // ones.
        EXPECT_EQ(context.values.Server_IP, QStringLiteral("10.0.0.7")) << c.what;
        EXPECT_EQ(settings_files::Server_Description(context.values), c.servers) << c.what;
    }
}

// The first line is the currency symbol and the second the VAT percentage, which must be a whole
// number by itself: "14%" gives 0, not 14.
TEST_F(SettingsFilesTest, LocalSetupFile) {
    struct Case {
        const char* what;
        std::optional<QByteArray> content;
        QString currency;
        int vat;
    };
    // The two huge files test how much is read. 20 MiB behind the second line change nothing,
    // while a first line of 200 KiB comes back cut to 65536 characters with a VAT of 0, because
    // the 14 behind it is not reached.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, QString(), 0},
        {"both lines, blanks trimmed", QByteArray("  R \r\n 15 \r\nignored\n"), QStringLiteral("R"),
         15},
        {"second line 14%", QByteArray("R\n14%\n"), QStringLiteral("R"), 0},
        {"empty", QByteArray(), QString(), 0},
        {"one line only", QByteArray("USD"), QStringLiteral("USD"), 0},
        {"huge", QByteArray("R\n14\n") + QByteArray(20 * 1024 * 1024, 'z'), QStringLiteral("R"),
         14},
        {"huge first line", QByteArray(200 * 1024, 'R') + "\n14\n",
         QString(64 * 1024, QLatin1Char('R')), 0},
    };
    for (const Case& c : cases) {
        QFile::remove(folder.filePath(QStringLiteral("mylocal.kvx")));
        if (c.content) write("mylocal.kvx", *c.content);
        // Both values are cleared first, so that what an earlier case left behind cannot pass for
        // the result of this one.
        context.values.Currency_Symbol.clear();
        context.values.VAT_Percent = 0;
        settings_files::Read_Local_Setup_File(context);
        EXPECT_EQ(context.values.Currency_Symbol, c.currency) << c.what;
        EXPECT_EQ(context.values.VAT_Percent, c.vat) << c.what;
    }
}

// The record is two bytes, Live and then Graph, 1 for on. A missing file is a normal start and
// returns true with both off, a file that is too short returns false with both off, and bytes
// after the second are ignored.
TEST_F(SettingsFilesTest, DashboardChoiceFile) {
    struct Case {
        const char* what;
        std::optional<QByteArray> content;
        bool ok, live, graph;
    };
    // The lengths are given explicitly because a zero byte would otherwise end the literal:
    // "\x00\x01" would become an empty array.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, true, false, false},
        {"0 bytes", QByteArray(), false, false, false},
        {"1 byte", QByteArray("\x01", 1), false, false, false},
        {"live", QByteArray("\x01\x00", 2), true, true, false},
        {"graph", QByteArray("\x00\x01", 2), true, false, true},
        {"3 bytes: the first record", QByteArray("\x01\x01\x00", 3), true, true, true},
    };
    for (const Case& c : cases) {
        QFile::remove(folder.filePath(QStringLiteral("w_dashconfig.kvx")));
        if (c.content) write("w_dashconfig.kvx", *c.content);
        // Both choices start as true, so an expected false must have been set by the load, also
        // when the load fails.
        context.values.Dash_Config = {true, true};
        EXPECT_EQ(settings_files::Load_Dash_Config(context), c.ok) << c.what;
        EXPECT_EQ(context.values.Dash_Config.Live, c.live) << c.what;
        EXPECT_EQ(context.values.Dash_Config.Graph, c.graph) << c.what;
    }
    // An empty string means success, otherwise the result is the error text. The bytes are then
    // compared directly, so a mistake made alike in saving and loading cannot hide.
    EXPECT_EQ(settings_files::Save_Dash_Config(context, false, true), QString());
    EXPECT_EQ(read("w_dashconfig.kvx"), QByteArray("\x00\x01", 2));
}

// A full disk used to leave an empty file behind, silently.
TEST_F(SettingsFilesTest, DashboardChoiceOnAFullDiskKeepsTheOldOne) {
    write("w_dashconfig.kvx", QByteArray("\x01\x00", 2));
    QString error;
    {
        // The limit holds for this block only and is lifted before the file is read back and the
        // results are checked.
        FileSizeLimit full(1);
        // Without a working limit the save would succeed and the checks below would fail for the
        // wrong reason.
        ASSERT_TRUE(full.active());
        error = settings_files::Save_Dash_Config(context, false, true);
    }
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Unable to write to ") +
        QDir::toNativeSeparators(folder.filePath(QStringLiteral("w_dashconfig.kvx")))))
        << error.toStdString();
    // EFBIG is what a write beyond the process's file size limit reports, where a disk that is
    // really full would give ENOSPC. The message has to end with the system's reason.
    EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << error.toStdString();
    EXPECT_EQ(read("w_dashconfig.kvx"), QByteArray("\x01\x00", 2));
    // Hidden files are counted too, so a half-written temporary file left beside the old one would
    // show up here.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A pipe in place of a settings file used to stall the start for good; a
// device was read or overwritten. Now each is skipped at once, as missing.
TEST_F(SettingsFilesTest, PipesAndDevicesDoNotStallTheStart) {
    // Opening a pipe for reading normally waits until a writer opens it, and none ever does here,
    // so a plain open would hang the test.
    for (const char* name :
         {"server_info.kvx", "mylocal.kvx", "w_dashconfig.kvx", "workstation.kvx"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath(QString::fromLatin1(name))), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    settings_files::Read_Server_IP(context);
    settings_files::Read_Local_Setup_File(context);
    // This differs from a file that is not there, for which the load returns true.
    EXPECT_FALSE(settings_files::Load_Dash_Config(context));
    EXPECT_EQ(settings_files::Read_Workstation_Settings(context).User_Name,
              QStringLiteral("admin"));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(context.values.Server_IP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(context.values.Currency_Symbol, QString());
    EXPECT_FALSE(settings_files::Save_Dash_Config(context, true, false).isEmpty());
    // The refused save must also not put a regular file in the pipe's place.
    EXPECT_FALSE(QFileInfo(folder.filePath(QStringLiteral("w_dashconfig.kvx"))).isFile());

    // The pipe has to go first, since symlink fails on a name that is taken.
    QFile::remove(folder.filePath(QStringLiteral("w_dashconfig.kvx")));
    ASSERT_EQ(::symlink("/dev/zero",
                        QFile::encodeName(folder.filePath(QStringLiteral("w_dashconfig.kvx")))),
              0);
    // /dev/zero supplies zero bytes without end, and two of them would be a valid record with both
    // choices off. The false result shows that they were not accepted as one.
    EXPECT_FALSE(settings_files::Load_Dash_Config(context));
    EXPECT_FALSE(settings_files::Save_Dash_Config(context, true, false).isEmpty());
    // The link itself must survive as well: a save that replaced it with a new file would leave no
    // link target here.
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("w_dashconfig.kvx"))).symLinkTarget(),
              QStringLiteral("/dev/zero"));
}

TEST_F(SettingsFilesTest, WorkstationLoginDefaultsToAdmin) {
    EXPECT_EQ(settings_files::Read_Workstation_Settings(context).User_Name,
              QStringLiteral("admin"));
    // The blanks around the name are there on purpose. They must be trimmed, or the login would be
    // sent with them.
    write("workstation.kvx", "[Session]\nUser_Name= kalvo_ops \nPassFile=/secure/pgpass\n");
    const auto s = settings_files::Read_Workstation_Settings(context);
    EXPECT_EQ(s.User_Name, QStringLiteral("kalvo_ops"));
    EXPECT_EQ(s.PassFile, QStringLiteral("/secure/pgpass"));
}

TEST(SessionValues, VolumeSerialTagAndTitle) {
    // The upper 16 bits come first and then the lower 16, each as four capital hex digits with
    // leading zeros: 0x0000F00D gives 0000-F00D.
    EXPECT_EQ(startup::Format_Volume_Serial(0x1A2B3C4Du), QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(startup::Format_Volume_Serial(0x0000F00Du), QStringLiteral("0000-F00D"));
    EXPECT_EQ(startup::Format_Volume_Serial(0xFFFFFFFFu), QStringLiteral("FFFF-FFFF"));

    AppContext context;
    // The serial of the real root differs between machines, so only its form can be checked. A
    // root that does not exist gives all zeros instead of an error.
    const QString serial = startup::Find_Volume_Serial(context, QStringLiteral("/"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}$")).match(serial).hasMatch())
        << serial.toStdString();
    EXPECT_EQ(startup::Find_Volume_Serial(context, QStringLiteral("/no/such/root")),
              QStringLiteral("0000-0000"));

    const QRegularExpression tag(QStringLiteral("^#([0-9]+)-$"));
    // The tag is different from call to call, so 200 of them are sampled. The number must lie
    // between 1 and 99998, both included.
    for (int i = 0; i < 200; ++i) {
        const auto m = tag.match(startup::Generate_Session_Tag());
        ASSERT_TRUE(m.hasMatch());
        const int n = m.captured(1).toInt();
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 99998);
    }

    // The support name is added only when its switch is on. With the switch on and no name the
    // brackets still appear, empty.
    EXPECT_EQ(startup::Main_Title(context),
              QStringLiteral("Tavik Systems:  Kalvo Remote: Y2020.06-1"));
    context.Support_Record.Display_SupportName = true;
    EXPECT_EQ(startup::Main_Title(context),
              QStringLiteral("Tavik Systems:  Kalvo Remote: Y2020.06-1... []"));
    context.Support_Record.SupportName = QStringLiteral("Acme Support");
    EXPECT_EQ(startup::Main_Title(context),
              QStringLiteral("Tavik Systems:  Kalvo Remote: Y2020.06-1... [Acme Support]"));
}

// Fields are first given values that differ from the defaults, so the checks prove that
// Init_Globals resets a context already in use: Page1 goes from 2 back to 9, and PageID from 1 to
// 0.
TEST(SessionValues, InitGlobalsDefaults) {
    AppContext context;
    context.values.Password_Level = 9;
    context.values.Connect_Failed = true;
    context.MyCalls_Records[3].PageID = 1;
    context.Free_Slots.Page1 = 2;
    context.Edit_Mode = true;
    startup::Init_Globals(context, QStringLiteral("/opt/kalvo"));
    const Session_Values& v = context.values;
    // The folder is passed without a separator at its end and must get one, in either of the two
    // forms.
    EXPECT_TRUE(v.App_Folder.endsWith(QStringLiteral("kalvo/")) ||
                v.App_Folder.endsWith(QStringLiteral("kalvo\\")));
    EXPECT_EQ(v.Server_Alias, QStringLiteral("Kalvo"));
    EXPECT_EQ(v.Server_Name, QStringLiteral("Kalvo_Server"));
    EXPECT_EQ(v.Server_IP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(v.Server_Port, 16010);
    EXPECT_EQ(v.LiveDisplay_Rows, 10);
    EXPECT_FALSE(v.Connect_Failed);
    EXPECT_EQ(v.Password_Level, 0);
    EXPECT_FALSE(context.Edit_Mode);
    EXPECT_EQ(context.MyCalls_Records[3].PageID, 0);
    EXPECT_EQ(context.Free_Slots.Page1, 9);
}

TEST(SettingsColours, NamesNumbersAndBgrHex) {
    struct Case {
        const char* text;
        std::optional<QRgb> rgb;
    };
    // Numbers hold blue in the high byte and red in the low one, the reverse of QRgb. $000000FF
    // and 255 are therefore red, and 16711680, which is 0xFF0000, is blue. Names match in any
    // letter case, and text that is no colour gives no value instead of black.
    const std::vector<Case> cases = {
        {"clRed", qRgb(255, 0, 0)},       {"clred", qRgb(255, 0, 0)},
        {"clFuchsia", qRgb(255, 0, 255)}, {"clSkyBlue", qRgb(166, 202, 240)},
        {"$000000FF", qRgb(255, 0, 0)},   {"$00FF0000", qRgb(0, 0, 255)},
        {"255", qRgb(255, 0, 0)},         {"16711680", qRgb(0, 0, 255)},
        {"clNoSuchColour", std::nullopt}, {"", std::nullopt},
        {"$XYZ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto colour = Color_From_Text(QString::fromLatin1(c.text));
        // Agreement on whether there is a colour is asserted first, so the value below is read
        // only when there is one.
        ASSERT_EQ(colour.has_value(), c.rgb.has_value()) << c.text;
        if (c.rgb) {
            EXPECT_EQ(colour->rgb(), *c.rgb) << c.text;
        }
    }
}

}  // namespace
