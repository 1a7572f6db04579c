// The address tool's window against a real server_info.kvx in a scratch
// folder: what it shows, what Apply writes, and what it does with bad files.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <optional>

#include "address_tool/Main.h"
#include "address_tool/UEditIPAddr.h"
#include "platform/widgets/placement_store.h"
#include "tests/platform_os/file_size_limit.h"
#include "tests/support/scripted_dialogs.h"

// Readable failure output for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(QStringLiteral("|")).toStdString() << '}';
}

using address_tool::CEditIPAddr;
using address_tool::TfrmMain;
using testing_support::ScriptedDialogs;

namespace {

const QString ApplyWarning = QStringLiteral(
    "You are about to save/change the server IP Address Location.\r\rDo you wish to continue ?");
const QString BadAddress = QStringLiteral("Bad IP address string given to component");

// IP_Address also stands in [Before], ahead of the section that counts, so a reader or writer that
// took the first match in the file would be caught. The spaces in "Key = some, value" would show a
// rewrite that tidies other lines.
const QByteArray OtherContent =
    "[Before]\r\nIP_Address=9.9.9.9\r\n\r\n[ServerEngine_nxWinsockTransport]\r\nPort=16010\r\n"
    "IP_Address=%1\r\nHeartbeat=25000\r\n\r\n[After]\r\nKey = some, value\r\n";

QByteArray withAddress(const QByteArray& address) {
    // replace() changes the array in place, so it works on a copy and the shared template keeps
    // its %1 for the next call.
    QByteArray content = OtherContent;
    return content.replace("%1", address);
}

class AddressWindowTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("server_info.kvx")); }
    // WriteOnly empties an existing file first, and f's destructor closes it, so the bytes are on
    // file before a window reads them. A failed ASSERT leaves only this helper; the test itself
    // goes on.
    void store(const QByteArray& content) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray stored() const {
        QFile f(path());
        // The marker tells a file that is missing or cannot be opened from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void open(const QString& where = {}) {
        // A second call stands for a new run of the tool: the earlier window is destroyed once the
        // new one is built. The recorded dialogs are not reset here, so a test that counts boxes
        // afterwards clears them first.
        window = std::make_unique<TfrmMain>(where.isEmpty() ? folder.path() : where, dialogs);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();  // a refused address is reported just after show
        // Both pointers belong to the window just made and must be looked up anew, since those
        // from an earlier open() die with their window.
        address = window->findChild<CEditIPAddr*>(QStringLiteral("edtIPAddress"));
        apply = window->findChild<QPushButton*>(QStringLiteral("btnApply"));
        ASSERT_TRUE(address && apply);
    }
    QStringList fields() const {
        QStringList out;
        for (int n = 1; n <= 4; ++n) out << address->Field(n)->text();
        return out;
    }
    // The user clicks into the first field and types over what is there.
    void enterAddress(const QString& digitsAndDots) {
        QTest::mouseClick(address->Field(1), Qt::LeftButton);
        address->Field(1)->selectAll();
        // The focus is asked for again at each character, because a dot or a third digit moves it
        // on to the next field.
        for (QChar c : digitsAndDots) QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    void pressApply(bool yes) {
        // The answer has to be in place before the click, because mouseClick() runs the button's
        // handler, question included, before it returns.
        dialogs.answer(yes);
        QTest::mouseClick(apply, Qt::LeftButton);
    }

    // Members are destroyed in reverse order, so the window goes before the dialogs it was given
    // and before the folder is removed.
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
    CEditIPAddr* address = nullptr;
    QPushButton* apply = nullptr;
};

TEST_F(AddressWindowTest, ShowsStoredAddressAndTexts) {
    store(withAddress("192.168.1.20"));
    open();
    EXPECT_EQ(fields(), (QStringList{"192", "168", "1", "20"}));
    EXPECT_EQ(window->Server_IP, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavik Systems: Kalvo"));
    // A missing label yields a text with its name, so the comparison fails with a readable message
    // instead of a null pointer ending the test program.
    auto label = [this](const char* name) {
        auto* l = window->findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    };
    EXPECT_EQ(label("lblHeading"), QStringLiteral("Kalvo Remote Server Address Config"));
    EXPECT_EQ(label("lblVersion"), QStringLiteral("Ver: Y2015.07-1"));
    EXPECT_EQ(label("lblServerIPAddress"), QStringLiteral("Server IP Address:"));
    EXPECT_TRUE(label("lblNotice").contains(QStringLiteral("Tavik Systems")));
    auto* logo = window->findChild<QLabel*>(QStringLiteral("imgLogo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->isVisible());
    EXPECT_FALSE(logo->pixmap().isNull());
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("btnExit"))->text(),
              QStringLiteral("   Exit   "));
    EXPECT_EQ(apply->text(), QStringLiteral("   Apply"));
    EXPECT_EQ(address->size(), QSize(145, 21));
    EXPECT_EQ(address->minimumWidth(), 125);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Apply waits until the user goes to the address.
    EXPECT_FALSE(apply->isVisible());
    QTest::keyClick(window.get(), Qt::Key_Tab);
    // The focus lies in one of the control's four fields and not on the control itself, hence the
    // test for an ancestor.
    EXPECT_TRUE(address->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(apply->isVisible());
}

TEST_F(AddressWindowTest, ApplyYesWritesOnlyTheAddress) {
    store(withAddress("192.168.1.20"));
    open();
    enterAddress(QStringLiteral("10.1.0.7"));
    ASSERT_TRUE(apply->isVisible());
    pressApply(true);

    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::Warning);
    EXPECT_TRUE(dialogs.shown()[0].yesNo);
    EXPECT_EQ(dialogs.shown()[0].text, ApplyWarning);
    // The whole file is compared byte for byte, which covers the other section's IP_Address, the
    // port, the line ends and the spacing.
    EXPECT_EQ(stored(), withAddress("10.1.0.7"));
    EXPECT_FALSE(apply->isVisible());
    EXPECT_EQ(window->Server_IP, QStringLiteral("192.168.1.20")) << "keeps the value read at show";
}

TEST_F(AddressWindowTest, ApplyNoRestoresAndWritesNothing) {
    store(withAddress("192.168.1.20"));
    open();
    enterAddress(QStringLiteral("10.1.0.7"));
    pressApply(false);
    EXPECT_EQ(dialogs.texts(), QStringList{ApplyWarning});
    EXPECT_EQ(fields(), (QStringList{"192", "168", "1", "20"}));
    EXPECT_EQ(stored(), withAddress("192.168.1.20"));
}

// The server list: shown as stored, written in the file's form beside the
// address, refused in one box when an entry is no server (nothing written),
// restored by No. A file without a list gets none unless one is typed.
TEST_F(AddressWindowTest, ServerListIsShownCheckedAndWritten) {
    // The list line goes in just ahead of Heartbeat and so directly below the address, inside the
    // same section.
    const QByteArray withList =
        withAddress("192.168.1.20")
            .replace("Heartbeat=25000", "IP_Address_List=db1, db2:5433\r\nHeartbeat=25000");
    store(withList);
    open();
    auto* list = window->findChild<QLineEdit*>(QStringLiteral("edtServerList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(), QStringLiteral("db1, db2:5433"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("lblServerList"))->text(),
              QStringLiteral("Server List:"));

    QTest::mouseClick(list, Qt::LeftButton);
    list->selectAll();
    // The typed text has a blank entry and uneven spaces. Saving drops the blank one, trims the
    // rest and joins them with ", ", keeping their order: "db2:5433, db1, [fd00::3]:6000".
    QTest::keyClicks(list, QStringLiteral("db2:5433,db1 , ,[fd00::3]:6000"));
    EXPECT_TRUE(apply->isVisible());
    pressApply(true);
    EXPECT_EQ(stored(),
              QByteArray(withList).replace("db1, db2:5433", "db2:5433, db1, [fd00::3]:6000"));

    // Clears the question of the first Apply, so the count below covers the second Apply alone:
    // its question, then the error.
    dialogs.clear();
    list->setText(QStringLiteral("db1, db2:port"));
    pressApply(true);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(dialogs.shown()[1].text.startsWith(QStringLiteral("\"db2:port\" is not a server")))
        << dialogs.shown()[1].text.toStdString();
    // One bad entry refuses the whole list: "db1" is valid, yet the file still holds the list
    // saved before.
    EXPECT_TRUE(stored().contains("IP_Address_List=db2:5433, db1, [fd00::3]:6000"));

    // No returns to the list read when the window opened, not to the one saved since, so "db1,
    // db2:5433" comes back although the file now begins with db2:5433.
    pressApply(false);
    EXPECT_EQ(list->text(), QStringLiteral("db1, db2:5433")) << "as read at show";

    // Without a list in the file, Apply writes the address line alone.
    store(withAddress("192.168.1.20"));
    open();
    enterAddress(QStringLiteral("10.1.0.7"));
    pressApply(true);
    EXPECT_EQ(stored(), withAddress("10.1.0.7"));
}

TEST_F(AddressWindowTest, MissingFileGivesEmptyFieldsAndEmptyAddress) {
    // No store() comes first, so there is no file at all, and that is not reported as an error.
    open();
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    QTest::mouseClick(address->Field(1), Qt::LeftButton);
    pressApply(true);
    // Apply creates the file with just the section and an empty address, using CR LF line ends.
    EXPECT_EQ(stored(), QByteArray("[ServerEngine_nxWinsockTransport]\r\nIP_Address=\r\n"));
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));

    // Partly filled fields are saved with zeros for the empty ones.
    enterAddress(QStringLiteral("192168"));
    // "192" and "168" each move on at their third digit, which leaves the focus in the empty third
    // field. Right passes over it, the 5 lands in the fourth, and the third is saved as 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
    pressApply(true);
    EXPECT_EQ(stored(),
              QByteArray("[ServerEngine_nxWinsockTransport]\r\nIP_Address=192.168.0.5\r\n"));
}

TEST_F(AddressWindowTest, RefusedStoredAddressLeavesWorkingWindow) {
    // The addresses fail in different ways: a leading zero, too few parts, too many, overlong
    // parts, letters, and a value above 255.
    for (const char* bad :
         {"192.168.01.5", "1.2.3", "1.2.3.4.5", "1234567890.123456", "a.b.c.d", "300.1.1.1"}) {
        SCOPED_TRACE(bad);
        // The dialogs outlive each window, so without this the boxes of the previous address would
        // be counted again.
        dialogs.clear();
        store(withAddress(bad));
        open();
        EXPECT_EQ(dialogs.texts(), QStringList{BadAddress});
        // value(0) gives a default entry when no box was shown, so the check can run even after
        // the one above has failed.
        EXPECT_EQ(dialogs.shown().value(0).kind, ScriptedDialogs::Kind::Error);
        EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavik Systems: Kalvo"));

        // No goes back to the empty fields shown at start, without a second box.
        enterAddress(QStringLiteral("1.2.3.4"));
        pressApply(false);
        EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
        // The two boxes are the refusal at opening and Apply's question; restoring the empty
        // fields adds none.
        EXPECT_EQ(dialogs.shown().size(), 2);

        enterAddress(QStringLiteral("10.0.0.1"));
        pressApply(true);
        EXPECT_EQ(stored(), withAddress("10.0.0.1"));
    }
}

TEST_F(AddressWindowTest, UnreadableOrForeignFile) {
    // Not an INI file: nothing to show; Apply adds the section and keeps the bytes.
    const QByteArray garbage(
        "\x7f"
        "ELF\x02\x01\x00\x00 binary\n\xff\xfe",
        18);
    // The length of 18 is given because the content has zero bytes, at which a constructor without
    // a length would stop copying.
    store(garbage);
    open();
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(dialogs.shown().isEmpty());
    enterAddress(QStringLiteral("10.0.0.2"));
    pressApply(true);
    EXPECT_TRUE(stored().startsWith(garbage));
    // The added lines end in a bare LF, as the content's own line does, whereas a newly created
    // file gets CR LF. What separates the old bytes from the section is left open by the two
    // checks.
    EXPECT_TRUE(stored().endsWith("[ServerEngine_nxWinsockTransport]\nIP_Address=10.0.0.2\n"));

    // Unreadable (a folder in its place): empty fields, and Apply reports the
    // file instead of replacing it.
    QFile::remove(path());
    // The plain file had to go before a folder could take its name. The inner "keep" folder shows
    // afterwards that Apply neither removed nor replaced what stands there.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("server_info.kvx/keep")));
    dialogs.clear();
    open();
    EXPECT_EQ(fields(), (QStringList{"", "", "", ""}));
    enterAddress(QStringLiteral("10.0.0.3"));
    pressApply(true);
    // Apply's question and the error make two, so opening the window on the unreadable path showed
    // no box.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(dialogs.shown()[1].text.contains(QDir::toNativeSeparators(path())));
    EXPECT_TRUE(QDir(path() + QStringLiteral("/keep")).exists());
    EXPECT_TRUE(apply->isVisible()) << "nothing saved: Apply stays";
}

TEST_F(AddressWindowTest, FailedWriteReportsFileAndReason) {
    // A program folder that is gone (a plain file stands in its place).
    store("x");
    // A path below a plain file can be neither opened nor created, so the write fails whatever
    // rights the user running the tests has.
    const QString gone = path() + QStringLiteral("/bin");
    open(gone);
    enterAddress(QStringLiteral("10.0.0.4"));
    pressApply(true);
    ASSERT_EQ(dialogs.shown().size(), 2);
    const QString error = dialogs.shown()[1].text;
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Unable to write to ") +
                         QDir::toNativeSeparators(gone + QStringLiteral("/server_info.kvx"))))
        << error.toStdString();
    // The message is the path line, two carriage returns, then the reason. section() from index 1
    // takes what follows the first pair and is empty when there is none.
    EXPECT_FALSE(error.section(QStringLiteral("\r\r"), 1).isEmpty()) << "the reason";
    EXPECT_TRUE(apply->isVisible());
    EXPECT_EQ(stored(), QByteArray("x"));
}

// On a full disk Apply used to report nothing and leave an empty file.
TEST_F(AddressWindowTest, ApplyOnAFullDiskShowsTheErrorAndKeepsTheFile) {
    const QByteArray before = withAddress("127.0.0.1");
    store(before);
    open();
    enterAddress(QStringLiteral("10.0.0.4"));
    {
        // The content is longer than 32 bytes, so writing it out breaks off part way. The braces
        // lift the limit again before the file is checked and Apply is repeated.
        FileSizeLimit full(32);
        // Without a working limit the write would succeed and the checks below would mean nothing,
        // so the test stops here.
        ASSERT_TRUE(full.active());
        pressApply(true);
    }
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::Error);
    const QString error = dialogs.shown()[1].text;
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path())))
        << error.toStdString();
    // EFBIG is the system's error for passing the file size limit, so the box must end with the
    // system's own reason.
    EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << error.toStdString();
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(apply->isVisible()) << "nothing saved: Apply stays";
    // Hidden files are listed too, so a temporary file left by the failed write would be found
    // even under a dot name.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("server_info.kvx")});

    // With room again the same Apply goes through.
    pressApply(true);
    // Nothing is typed again, so this also shows that the fields kept the new address after the
    // failure. Comparing as QString lets a mismatch print as text.
    EXPECT_EQ(QString::fromLatin1(stored()), QString::fromLatin1(withAddress("10.0.0.4")));
}

// The placement file is written at close; a failure there is shown too.
TEST_F(AddressWindowTest, FailedPlacementSaveIsReported) {
    const QString placement = PlacementStore(QStringLiteral("w_address_tool.ini")).filePath();
    QFile::remove(placement);
    // A folder under the placement file's name makes the save at close fail. mkdir() creates one
    // level only, so the folder around it must already exist.
    ASSERT_TRUE(QDir().mkdir(placement));
    open();
    window->close();
    // The folder is removed before the checks, so that a failing one cannot leave it behind to
    // disturb later tests.
    ASSERT_TRUE(QDir(placement).removeRecursively());
    // last() must not be called on an empty list, so the test ends here if no box was shown.
    ASSERT_FALSE(dialogs.shown().isEmpty());
    EXPECT_EQ(dialogs.shown().last().kind, ScriptedDialogs::Kind::Error);
    EXPECT_TRUE(dialogs.shown().last().text.contains(QDir::toNativeSeparators(placement)))
        << dialogs.shown().last().text.toStdString();
}

TEST_F(AddressWindowTest, PlacementKeptBetweenRuns) {
    // Removing an earlier placement makes sure that the file found below was written by this
    // test's close().
    QFile::remove(PlacementStore(QStringLiteral("w_address_tool.ini")).filePath());
    open();
    window->resize(520, 300);
    window->move(40, 50);
    window->close();
    EXPECT_TRUE(QFile::exists(
        QDir(PlacementStore::folder()).filePath(QStringLiteral("w_address_tool.ini"))));
    // The second window is built after close() has saved, so it can only get 520 by 300 from the
    // placement file. The position is not compared.
    open();
    EXPECT_EQ(window->size(), QSize(520, 300));
}

}  // namespace
