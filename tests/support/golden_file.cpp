/*
 * Checks a text dump against a stored reference file, or rewrites that file when KALVO_REGENERATE
 * is set, even to an empty value.
 */
#include "tests/support/golden_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace testing_support {

void expectReference(const QString& dump, const QString& path) {
    if (qEnvironmentVariableIsSet("KALVO_REGENERATE")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        ASSERT_EQ(out.write(dump.toUtf8()), dump.toUtf8().size()) << path.toStdString();
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly))
        << "no reference " << path.toStdString()
        << "; run the test with KALVO_REGENERATE=1 to write it";
    const QStringList want = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QStringList got = dump.split(QLatin1Char('\n'));
    // Runs to the longer length so that a missing or extra tail fails too: three lines wanted and
    // two given compares "<end>" with the third.
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QString w = i < want.size() ? want[i] : QStringLiteral("<end>");
        const QString g = i < got.size() ? got[i] : QStringLiteral("<end>");
        // A failed ASSERT leaves this function but not the calling test.
        ASSERT_EQ(g.toStdString(), w.toStdString()) << path.toStdString() << ", line " << i + 1;
    }
}

}  // namespace testing_support
