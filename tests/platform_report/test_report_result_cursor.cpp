// A statement's rows as a report dataset, on the real server: folded column
// names found without regard to case, aggregate aliases as field names,
// numbers, times and NULLs as the layout needs them.
#include <gtest/gtest.h>

#include "platform/report/layout_engine.h"
#include "platform/report/result_cursor.h"
#include "tests/support/test_database.h"

using namespace report;

TEST(ReportResultCursor, LaysOutTheRowsOfAStatement) {
    testing_support::TestDatabase database;
    // Unquoted aliases arrive folded to lower case; the aggregate ones
    // are quoted as the report statements write them.
    const db::Result result = database.admin().exec(QStringLiteral(
        "SELECT e AS Extension, n AS ExtensionName, o AS OutBound, i AS InBound, u AS Unanswered, "
        "  o + i + u AS \"COUNT(Extension)\", d AS \"SUM(Duration)\", c AS \"SUM(CallCost)\", "
        "  c * 1.15 AS \"SUM(CallCost_VAT)\" "
        "FROM (VALUES ('2001', 'Anna Botha', 12::bigint, 3::bigint, 1::bigint, 3661::bigint, "
        "48.25::numeric), "
        "             ('2002', NULL, 0, 7, 2, 360000, 1234.5)) AS t(e, n, o, i, u, d, c) ORDER BY "
        "e"));
    ResultCursor rows(result);
    EXPECT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.fieldIndex(QStringLiteral("Extension")), 0);
    EXPECT_EQ(rows.fieldIndex(QStringLiteral("count(extension)")), 5);
    EXPECT_EQ(rows.fieldIndex(QStringLiteral("NoSuchField")), -1);

    ReportTemplate tpl =
        ReportTemplate::load(QStringLiteral(KALVO_SOURCE_DIR "/reports/Report_ExtOverview.fr3"));
    LayoutOptions options;
    options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const auto doc = LayoutEngine(tpl, options, {}).run(rows);
    ASSERT_TRUE(doc);
    const Page page = doc->page(0);
    QStringList texts;
    for (const PageItem& it : page.items) texts << it.text;
    for (const char* expected : {"2001", "Anna Botha", "01:01:01", "48.25", "2002", "100:00:00",
                                 "1,234.50", "1,282.75", "1,475.16", "101:01:01"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << texts.join('|').toStdString();
    // Counts from the server are numbers for the spreadsheet.
    const auto count = std::find_if(page.items.begin(), page.items.end(), [](const PageItem& it) {
        return it.text == QLatin1String("16");
    });
    ASSERT_NE(count, page.items.end());
    EXPECT_EQ(count->cell, PageItem::Cell::Number);
    EXPECT_EQ(count->number, 16);
}
