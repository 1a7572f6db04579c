#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    // Placement files, kept report choices and other per-user state go to a
    // home folder of this test program's own. The test programs run side by
    // side (and several checkouts' suites with them), and each opens the
    // same windows: with one shared folder one program's window, closing,
    // overwrote the file another program had just written and was about to
    // read back, and what a run left behind was the next run's start.
    const QString workDir = qEnvironmentVariable("KALVO_TEST_WORKDIR");
    QTemporaryDir home((workDir.isEmpty() ? QDir::tempPath() : workDir) +
                       QStringLiteral("/kalvo-test-home-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "cannot make the test's home folder: %s\n",
                     qPrintable(home.errorString()));
        return 1;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KalvoTests"));
    QApplication::setApplicationName(QStringLiteral("kalvo-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
