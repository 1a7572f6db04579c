// The INI files behind the settings and the window placements: a full disk
// or a strange file in their place never costs the old content, and stored
// placements, however wild, put the window's title bar on a screen.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include "platform/settings/ini_file.h"
#include "platform/widgets/placement_store.h"
#include "tests/platform_os/file_size_limit.h"

namespace {

// Checks the INI functions and PlacementStore by what they leave on disk and on the window. put()
// and bytes() go round the code under test, so it never checks itself. The INI tests each have a
// temporary folder; the placement tests share one path in PlacementStore::folder(), which their
// fixture clears before and after each test. Where a write has to fail, the old file is put first,
// and the size limit lives in an inner block that ends before the checks.
QByteArray bytes(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns only from this helper: a failed open is recorded, but the calling test runs
// on. The content is on its way to disk once f is closed by its destructor.
void put(const QString& file, const QByteArray& content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(IniFiles, FullDiskKeepsTheOldFileAndNamesFileAndReason) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("server_info.kvx"));
    const QByteArray old("[ServerEngine_nxWinsockTransport]\r\nIP_Address=10.0.0.1\r\n");
    put(path, old);
    QString message;
    {
        // The old file is 56 bytes, already over this limit of 16, so it has to be written before
        // the limit starts.
        FileSizeLimit limit(16);
        ASSERT_TRUE(limit.active());
        try {
            ini::writeValue(path, QStringLiteral("ServerEngine_nxWinsockTransport"),
                            QStringLiteral("IP_Address"), QStringLiteral("192.168.100.200"));
        } catch (const ini::IniFileError& e) {
            // If nothing is thrown, message stays empty and both text checks below fail, so a
            // silent success is caught too.
            message = e.message();
        }
    }
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path)))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << message.toStdString();
    EXPECT_EQ(bytes(path), old);
    // Hidden files are counted as well, so a temporary file left behind under a dotted name would
    // make this 2.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(IniFiles, StrangeFilesAreNeitherReadNorReplaced) {
    QTemporaryDir folder;
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // The two big files start with a well-formed K=v, so getting the default back means the file
    // was refused, not that the key was absent. The last one is eight bytes over MaxFileSize,
    // padded with semicolons.
    const std::vector<Case> cases = {
        {"pipe", [](const QString& at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at), 0600), 0); }},
        {"link to a device",
         [](const QString& at) { ASSERT_EQ(::symlink("/dev/null", QFile::encodeName(at)), 0); }},
        {"3 GB sparse file",
         [](const QString& at) {
             QFile f(at);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[S]\nK=v\n");
             // Growing by resize() leaves a hole where the file system supports it. The cast comes
             // before the shift because 3 << 30 is 3221225472, too big for a 32-bit int.
             ASSERT_TRUE(f.resize(qint64(3) << 30));
         }},
        {"just over the limit",
         [](const QString& at) { put(at, "[S]\nK=v\n" + QByteArray(ini::MaxFileSize, ';')); }},
    };
    for (const Case& c : cases) {
        const QString at = folder.filePath(QString::fromLatin1(c.what));
        c.make(at);
        EXPECT_EQ(ini::readValue(at, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("-")),
                  QStringLiteral("-"))
            << c.what;
        EXPECT_FALSE(ini::readAll(at)) << c.what;
        EXPECT_THROW(
            ini::writeValue(at, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new")),
            ini::IniFileError)
            << c.what;
    }
    // A save that renames a new file over the path would have turned the link into a regular file,
    // and the pipe likewise.
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("link to a device"))).symLinkTarget(),
              QStringLiteral("/dev/null"));
    EXPECT_FALSE(QFileInfo(folder.filePath(QStringLiteral("pipe"))).isFile());
    EXPECT_EQ(QFileInfo(folder.filePath(QStringLiteral("3 GB sparse file"))).size(), qint64(3)
                                                                                         << 30);
}

// ---- window placement -------------------------------------------------------

class PlacementTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(path()); }
    void TearDown() override {
        QFile::remove(path());
        // QFile::remove() cannot delete a folder, and one test leaves a folder at this path.
        QDir(path()).removeRecursively();
    }
    static QString name() { return QStringLiteral("Screen_Test_%1.ini").arg(::getpid()); }
    static QString path() { return QDir(PlacementStore::folder()).filePath(name()); }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(PlacementTest, StoredNumbersAreCutBeforeUse) {
    constexpr int Max = PlacementStore::MaxCoordinate;
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // 1e300 and the twenty-digit number fit no int, so the cut has to come before the conversion.
    // Text that is no number gives no value rather than 0, which would be a real position. NaN
    // needs its own refusal, as it compares neither below nor above a limit.
    const std::vector<Case> cases = {
        {"120", 120},          {" -40 ", -40},        {"2147483647", Max},
        {"-2147483648", -Max}, {"1e300", Max},        {"99999999999999999999", Max},
        {"", std::nullopt},    {"abc", std::nullopt}, {"nan", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementStore::storedNumber(QString::fromLatin1(c.text), -Max, Max), c.value)
            << c.text;
}

// The title bar is the top strip of the frame; it must show on a screen.
TEST_F(PlacementTest, TitleBarStaysOnAScreen) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1024)};
    constexpr int Title = 30;
    struct Case {
        const char* what;
        QRect frame, expected;
    };
    // With a top of 1040 only 10 of the 30 title rows show, so the frame moves up to 1050 - 600 =
    // 450; with a top of 900 the title shows whole and the frame stays. A left of 9000 becomes
    // 1920 - 800 = 1120. A frame as wide as its screen goes to the left edge even though its title
    // shows at 160, while the 600 wide one across both screens is left alone.
    const std::vector<Case> cases = {
        {"on the first screen", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"on the second screen", {2000, 50, 800, 600}, {2000, 50, 800, 600}},
        {"across both", {1700, 100, 600, 400}, {1700, 100, 600, 400}},
        {"hanging off the bottom, title shows", {100, 900, 800, 600}, {100, 900, 800, 600}},
        {"title above the screen", {100, -20, 800, 600}, {100, 0, 800, 600}},
        {"title below the screen", {100, 1040, 800, 600}, {100, 450, 800, 600}},
        {"only a sliver of title showing", {-790, 100, 800, 600}, {0, 100, 800, 600}},
        {"far right of everything: the primary", {9000, 100, 800, 600}, {1120, 100, 800, 600}},
        {"bigger than its screen", {2000, 10, 3000, 3000}, {1920, 0, 1280, 1024}},
        {"wider than its screen, stored further right", {160, 80, 2000, 600}, {0, 80, 1920, 600}},
        {"as wide as its screen, stored further right", {160, 80, 1920, 600}, {0, 80, 1920, 600}},
        {"bigger, title off screen", {-500, -500, 3000, 3000}, {0, 0, 1920, 1050}},
        {"far out in every way",
         {-PlacementStore::MaxCoordinate, -PlacementStore::MaxCoordinate,
          PlacementStore::MaxCoordinate, PlacementStore::MaxCoordinate},
         {0, 0, 1920, 1050}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementStore::placeFrame(c.frame, screens, Title), c.expected) << c.what;
}

TEST_F(PlacementTest, WithoutAStoredPositionTheWindowManagerPlaces) {
    QWidget window;
    window.resize(400, 300);
    PlacementStore(name()).restore(&window);
    // Qt sets WA_Moved once a widget is given an explicit position; while it is unset, the window
    // manager chooses the place.
    EXPECT_FALSE(window.testAttribute(Qt::WA_Moved)) << "no position forced on the window";
    EXPECT_EQ(window.size(), QSize(400, 300));

    put(path(), "[Placement]\nWidth=500\nHeight=350\n");
    QWidget sized;
    PlacementStore(name()).restore(&sized);
    EXPECT_FALSE(sized.testAttribute(Qt::WA_Moved));
    EXPECT_EQ(sized.size(), QSize(500, 350));

    // A design size larger than the screen still fits, frame included.
    QFile::remove(path());
    QWidget large;
    large.resize(available().size() + QSize(400, 400));
    PlacementStore(name()).restore(&large);
    EXPECT_FALSE(large.testAttribute(Qt::WA_Moved));
    EXPECT_LE(large.width(), available().width());
    EXPECT_LT(large.height(), available().height()) << "room left for the title bar";
}

TEST_F(PlacementTest, WildStoredValuesLandOnTheScreen) {
    put(path(), "[Placement]\nLeft=2147483647\nTop=-2147483648\nWidth=2147483647\nHeight=-5\n");
    QWidget window;
    window.resize(400, 300);
    PlacementStore(name()).restore(&window);
    const QRect area = available();
    EXPECT_TRUE(window.testAttribute(Qt::WA_Moved));
    EXPECT_TRUE(area.contains(window.pos())) << window.x() << "," << window.y();
    EXPECT_LE(window.width(), area.width());
    EXPECT_GE(window.height(), 1);
    // QRect::right() is left + width - 1, so the true edge is one more: for 1920 pixels from 0,
    // right() is 1919 and the edge 1920.
    EXPECT_LE(window.x() + window.width(), area.right() + 1);
}

TEST_F(PlacementTest, PlacementAndChoicesComeBack) {
    const QRect area = available();
    {
        QWidget window;
        window.resize(420, 310);
        window.move(area.left() + 40, area.top() + 60);
        PlacementStore store(name());
        store.setValue(QStringLiteral("Range/From"), QStringLiteral("2026-12-01 00:00:00"));
        store.setValue(QStringLiteral("Options/PageBreak"), true);
        // A key without a section goes to General, so it does not clash with the Top of the
        // window's own placement: the window comes back at area.top() + 60 and this value as 7.
        store.setValue(QStringLiteral("Top"), 7);
        ASSERT_TRUE(store.save(&window)) << store.errorString().toStdString();
    }
    PlacementStore store(name());
    QWidget window;
    store.restore(&window);
    EXPECT_EQ(window.pos(), QPoint(area.left() + 40, area.top() + 60));
    EXPECT_EQ(window.size(), QSize(420, 310));
    EXPECT_EQ(store.value(QStringLiteral("Range/From")).toString(),
              QStringLiteral("2026-12-01 00:00:00"));
    EXPECT_TRUE(store.value(QStringLiteral("Options/PageBreak"), false).toBool());
    EXPECT_EQ(store.value(QStringLiteral("General/Top")).toInt(), 7);
    EXPECT_EQ(store.value(QStringLiteral("Range/To"), QStringLiteral("none")).toString(),
              QStringLiteral("none"));
}

TEST_F(PlacementTest, FailedSaveKeepsTheOldFileAndSaysWhy) {
    const QByteArray old("[Placement]\nLeft=10\nTop=20\nWidth=300\nHeight=200\n");
    put(path(), old);
    QWidget window;
    window.resize(640, 480);
    PlacementStore store(name());
    // Starts as true so that only the result of save() can make it false.
    bool saved = true;
    {
        FileSizeLimit limit(8);
        saved = store.save(&window);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(store.errorString().contains(QDir::toNativeSeparators(path())))
        << store.errorString().toStdString();
    EXPECT_TRUE(store.errorString().contains(QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(bytes(path()), old);

    // A folder in the file's place is neither read nor replaced.
    QFile::remove(path());
    ASSERT_TRUE(QDir().mkdir(path()));
    PlacementStore blocked(name());
    EXPECT_FALSE(blocked.errorString().isEmpty());
    EXPECT_FALSE(blocked.save(&window));
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

}  // namespace
