// server_info.kvx as the address tool reads and writes it: only the address
// line changes, everything else of the file stays byte for byte, and a
// failing write leaves the old file whole.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <optional>

#include "address_tool/ServerInfoFile.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
// GoogleTest picks this up by argument type, so a failed comparison of entries() prints as {a|b}.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

using namespace address_tool;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty folder of its own,
// which QTemporaryDir deletes at the end. Cases looped over inside one test do share the folder
// and must remove the file themselves.
class ServerInfoFileTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("server_info.kvx")); }
    // Opening with WriteOnly truncates, so a second call replaces the file. Without the Text flag
    // the bytes, "\r\n" included, go out unchanged. The ASSERT leaves only this helper; the
    // calling test runs on with its failure recorded.
    void write(const QByteArray& content) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The marker tells a file that is absent or cannot be opened from one that is merely empty.
    QByteArray content() const {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden entries are listed too, so a temporary file left behind under a dot name would also
    // show.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir folder;
};

TEST_F(ServerInfoFileTest, ReadsTheAddress) {
    struct Case {
        const char* what;
        // nullopt means that no file is made at all, while an empty QByteArray makes a file of
        // zero bytes.
        std::optional<QByteArray> content;
        QString expected;
    };
    // As 53 is odd, each run of 256 bytes holds every byte value once, zeros, line breaks and
    // brackets among them. The 2048 bytes are eight such runs, beginning 7, 60, 113. The pattern
    // is the same on each run of the test.
    QByteArray garbage(2048, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 53 + 7) % 256);
    const std::vector<Case> cases = {
        {"no file", std::nullopt, ""},
        {"the key", "[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.0.0.7\r\n", "10.0.0.7"},
        {"blanks and quotes", "[ServerEngine_nxWinsockTransport]\n  IP_Address =  \"10.0.0.8\" \n",
         "10.0.0.8"},
        {"names in other case", "[serverengine_nxwinsocktransport]\nip_address=10.0.0.9\n",
         "10.0.0.9"},
        {"byte order mark", "\xEF\xBB\xBF[ServerEngine_nxWinsockTransport]\nIP_Address=10.0.0.10",
         "10.0.0.10"},
        {"key in another section",
         "[Other]\nIP_Address=1.1.1.1\n[ServerEngine_nxWinsockTransport]\nPort=16010\n", ""},
        {"commented out", "[ServerEngine_nxWinsockTransport]\n;IP_Address=1.1.1.1\n", ""},
        {"value kept as stored", "[ServerEngine_nxWinsockTransport]\nIP_Address=192.168.01.5\n",
         "192.168.01.5"},
        {"empty file", QByteArray(), ""},
        {"not an INI file", garbage, ""},
    };
    for (const Case& c : cases) {
        // Without this, the file of the case before would still be there for a case that wants
        // none.
        QFile::remove(path());
        if (c.content) write(*c.content);
        EXPECT_EQ(Read_Server_IP(folder.path()), c.expected) << c.what;
    }

    // A folder where the file should be is unreadable as a file.
    QFile::remove(path());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("server_info.kvx")));
    // The reader reports the failed open as an empty address, not as an exception. QString
    // compares null and empty as equal, so this expects the same answer as for a missing file.
    EXPECT_EQ(Read_Server_IP(folder.path()), QString());
}

TEST_F(ServerInfoFileTest, WritesOnlyTheAddressLine) {
    struct Case {
        const char* what;
        std::optional<QByteArray> before;
        QByteArray after;
    };
    // New lines follow the line ending found in the file: "\n" where it uses that, "\r\n" where it
    // has no line break to go by. A last line without an ending, as in "[Other]\nB=2", is ended
    // first, then a blank line and the section follow. The bytes with a zero inside need the
    // explicit length 5, since a plain C string would stop at the zero.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.1.0.7\r\n"},
        {"key replaced, the rest untouched",
         "; kept comment\r\n[Before]\r\nIP_Address=9.9.9.9\r\nName = a, b ; c\r\n\r\n"
         "[ServerEngine_nxWinsockTransport]\r\nPort=16010\r\nIP_Address=127.0.0.1\r\nTimeout="
         "60000\r\n"
         "\r\n[After]\r\nX=\"quoted \\\\ value\"\r\n",
         "; kept comment\r\n[Before]\r\nIP_Address=9.9.9.9\r\nName = a, b ; c\r\n\r\n"
         "[ServerEngine_nxWinsockTransport]\r\nPort=16010\r\nIP_Address=10.1.0.7\r\nTimeout="
         "60000\r\n"
         "\r\n[After]\r\nX=\"quoted \\\\ value\"\r\n"},
        {"key in other case, later copies dropped",
         "[serverengine_nxwinsocktransport]\nip_address = 1.1.1.1\nA=1\nIP_Address=2.2.2.2\n",
         "[serverengine_nxwinsocktransport]\nIP_Address=10.1.0.7\nA=1\n"},
        {"section without the key: after its last line",
         "[ServerEngine_nxWinsockTransport]\nPort=16010\n\n[Other]\nB=2\n",
         "[ServerEngine_nxWinsockTransport]\nPort=16010\nIP_Address=10.1.0.7\n\n[Other]\nB=2\n"},
        {"no section: appended", "[Other]\nB=2",
         "[Other]\nB=2\n\n[ServerEngine_nxWinsockTransport]\nIP_Address=10.1.0.7\n"},
        {"empty file", QByteArray(),
         "[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.1.0.7\r\n"},
        {"not an INI file: kept as it was", QByteArray("\x01\x02\x00zz", 5),
         QByteArray("\x01\x02\x00zz", 5) +
             "\r\n\r\n[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.1.0.7\r\n"},
    };
    for (const Case& c : cases) {
        QFile::remove(path());
        if (c.before) write(*c.before);
        Write_Server_IP(folder.path(), QStringLiteral("10.1.0.7"));
        // The whole file is compared, so a change to any other line, blank or line ending fails
        // the case.
        EXPECT_EQ(content(), c.after) << c.what;
        EXPECT_EQ(Read_Server_IP(folder.path()), QStringLiteral("10.1.0.7")) << c.what;
        // Expecting exactly one name proves both that the file is there and that nothing else was
        // left beside it.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("server_info.kvx")})
            << c.what << ": no temporary left";
    }
}

// The workstation program reads the file through QSettings; what is written
// here must read back the same there, an empty address included.
TEST_F(ServerInfoFileTest, WorkstationReadsWhatIsWritten) {
    write("[Other]\nB=2\n[ServerEngine_nxWinsockTransport]\nPort=16010\n");
    // The second round writes an empty address over the one from the first, so it also covers
    // clearing a stored value.
    for (const QString& address : {QStringLiteral("192.168.0.5"), QString()}) {
        Write_Server_IP(folder.path(), address);
        QSettings ini(path(), QSettings::IniFormat);
        // The default "unset" would come back if the key were missing, which keeps that apart from
        // a key with an empty value.
        EXPECT_EQ(ini.value(QStringLiteral("ServerEngine_nxWinsockTransport/IP_Address"),
                            QStringLiteral("unset"))
                      .toString(),
                  address);
        // The new line goes into a section that already has a key and is the last of the file;
        // neither that key nor the section before may suffer.
        EXPECT_EQ(ini.value(QStringLiteral("ServerEngine_nxWinsockTransport/Port")).toString(),
                  QStringLiteral("16010"));
        EXPECT_EQ(ini.value(QStringLiteral("Other/B")).toString(), QStringLiteral("2"));
    }
}

TEST_F(ServerInfoFileTest, FailedWriteNamesFileAndReasonAndKeepsOldFile) {
    // A folder that cannot exist (below a plain file) fails even for root.
    write("x");
    // The parent of this path is the plain file written above, so no rights can make a folder of
    // it.
    const QString nowhere = path() + QStringLiteral("/sub");
    try {
        Write_Server_IP(nowhere, QStringLiteral("1.2.3.4"));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Unable to write to ") +
            QDir::toNativeSeparators(nowhere + QStringLiteral("/server_info.kvx"))))
            << e.message().toStdString();
        // The message has the path, then two carriage returns, then the reason. section(..., 1)
        // takes all that follows the first pair, and only its presence is checked, not its
        // wording.
        EXPECT_GT(e.message().section(QStringLiteral("\r\r"), 1).size(), 0) << "a reason";
    }

    // An existing file that cannot be read is not replaced by one holding
    // only the address.
    QFile::remove(path());
    // A folder takes the file's place, with a subfolder inside, so the check after the throw can
    // show that its contents were left alone as well.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("server_info.kvx/inside")));
    EXPECT_THROW(Write_Server_IP(folder.path(), QStringLiteral("1.2.3.4")), EIniFileError);
    EXPECT_TRUE(QDir(path() + QStringLiteral("/inside")).exists());
    ASSERT_TRUE(QDir(path()).removeRecursively());
}

TEST_F(ServerInfoFileTest, ReadOnlyFolderKeepsOldFile) {
    const QByteArray before("[ServerEngine_nxWinsockTransport]\nIP_Address=127.0.0.1\n");
    write(before);
    // Without the write right no file can be created in the folder, but the existing one can still
    // be opened. The throw expected below therefore also shows that the writer does not fall back
    // to changing the old file in place.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile probe(folder.filePath(QStringLiteral("probe")));
    // Some accounts, root for one, can write here regardless of the permissions. Trying it out
    // decides whether the check below makes sense.
    const bool barrier = !probe.open(QIODevice::WriteOnly);
    probe.close();
    // If the probe was created it has to go, or the listing at the end would find two names.
    probe.remove();
    if (barrier) {
        EXPECT_THROW(Write_Server_IP(folder.path(), QStringLiteral("1.2.3.4")), EIniFileError);
        EXPECT_EQ(content(), before);
    }
    // The rights must come back before the test ends, or QTemporaryDir could not delete the file
    // in the folder. The EXPECT checks above do not return early, so this line is reached even
    // when they fail.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("server_info.kvx")});
    // The skip comes last so that the rights are restored and the listing is checked in either
    // case.
    if (!barrier) GTEST_SKIP() << "running with rights that ignore folder permissions";
}

TEST_F(ServerInfoFileTest, LineBreakInValueRefused) {
    write("[ServerEngine_nxWinsockTransport]\nIP_Address=127.0.0.1\n");
    EXPECT_THROW(Write_Server_IP(folder.path(), QStringLiteral("1.2.3.4\n[Injected]")),
                 EIniFileError);
    EXPECT_EQ(content(), QByteArray("[ServerEngine_nxWinsockTransport]\nIP_Address=127.0.0.1\n"));
}

}  // namespace
