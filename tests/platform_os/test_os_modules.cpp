// The parts the programs load on first use: found beside the program in a
// build, each entry resolved once, and a missing module or entry one plain
// reason naming what is missing and where it was looked for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "platform/os/module_loader.h"
#include "platform/report/xlsx_writer_api.h"

namespace {

TEST(ProgramModules, FoundBesideTheProgramOrInTheInstalledLayout) {
    const QDir program(QCoreApplication::applicationDirPath());
    const QStringList folders = os::moduleFolders();
    ASSERT_EQ(folders.size(), 2);
    EXPECT_EQ(folders[0], QDir::cleanPath(program.filePath(QStringLiteral("modules"))));
    EXPECT_EQ(folders[1], QDir::cleanPath(program.filePath(QStringLiteral("../lib/kalvo-remote"))));

    // The build puts every module beside the tests' programs.
    QString error;
    auto* api = os::moduleFunction<Kalvo_Xlsx_Api>(QStringLiteral(KALVO_XLSX_MODULE),
                                                   KALVO_XLSX_API, &error);
    ASSERT_NE(api, nullptr) << qPrintable(error);
    EXPECT_TRUE(error.isEmpty());
    const report::Xlsx_Writer_Api* table = api();
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED),
                 lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    // Asked again, the same loaded module answers.
    EXPECT_EQ(os::moduleEntry(QStringLiteral(KALVO_XLSX_MODULE), KALVO_XLSX_API).address,
              reinterpret_cast<void*>(api));
    for (const auto& [module, entry] : {std::pair{"kalvo_smtp", "kalvo_smtp_transfer"},
                                        std::pair{"kalvo_charts", "kalvo_charts_new_bar_chart"},
                                        std::pair{"kalvo_print", "kalvo_print_api"}})
        EXPECT_NE(os::moduleEntry(QString::fromLatin1(module), entry).address, nullptr) << module;
}

TEST(ProgramModules, WhatIsMissingIsNamed) {
    const os::ModuleEntry absent = os::moduleEntry(QStringLiteral("kalvo_absent"), "anything");
    EXPECT_EQ(absent.address, nullptr);
    EXPECT_TRUE(absent.error.contains(QStringLiteral("kalvo_absent"))) << qPrintable(absent.error);
    for (const QString& folder : os::moduleFolders())
        EXPECT_TRUE(absent.error.contains(folder)) << qPrintable(absent.error);
    // Asked again, the same answer, without a second search turning it up.
    EXPECT_EQ(os::moduleEntry(QStringLiteral("kalvo_absent"), "anything").error, absent.error);

    const os::ModuleEntry entry =
        os::moduleEntry(QStringLiteral(KALVO_XLSX_MODULE), "no_such_entry");
    EXPECT_EQ(entry.address, nullptr);
    EXPECT_TRUE(entry.error.contains(QStringLiteral("no_such_entry"))) << qPrintable(entry.error);
    EXPECT_TRUE(entry.error.contains(QStringLiteral(KALVO_XLSX_MODULE))) << qPrintable(entry.error);
}

}  // namespace
