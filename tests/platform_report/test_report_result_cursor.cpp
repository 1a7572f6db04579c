// A statement's rows as a report dataset, on the real server: folded column
// names found without regard to case, aggregate aliases as field names,
// numbers, times and NULLs as the layout needs them; the CSV written from the
// server's text as from the values.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/report/csv_export.h"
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

namespace {
// The rows of `inner` with only their values: the CSV written from them is
// the file as every field's value writes it.
class ValuesOnly final : public DataCursor {
public:
    explicit ValuesOnly(DataCursor& inner) : inner_(inner) {}
    QStringList fieldNames() const override { return inner_.fieldNames(); }
    bool first() override { return inner_.first(); }
    bool next() override { return inner_.next(); }
    QVariant value(int field) const override { return inner_.value(field); }
    bool exactText(int field, QString* text) const override {
        return inner_.exactText(field, text);
    }

private:
    DataCursor& inner_;
};

QByteArray csvOf(DataCursor& rows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    QString error;
    EXPECT_TRUE(exportCsv(rows, path, &error)) << error.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}
}  // namespace

// Fields the CSV takes from the server's own text are written as their
// values would be: texts that look like formulas, need quotes or start or
// end beyond ASCII, numbers and times of every shape, NULLs.
TEST(ReportResultCursor, TheServersTextGivesTheCsvOfTheValues) {
    testing_support::TestDatabase database;
    const db::Result result = database.admin().exec(QStringLiteral(
        "SELECT t AS \"Text\", n AS \"Number\", i AS \"Count\", f AS \"Share\", "
        "  ts AS \"When\", d AS \"Day\", b AS \"Flag\", c AS \"Code\" "
        "FROM (VALUES "
        "  ('plain'::text, 1.50::numeric, 7::bigint, 0.25::float8, "
        "   '2026-12-01 08:00:00'::timestamp, '2026-12-01'::date, true, 'ab'::char(4)), "
        "  ('=SUM(A1)', -0.5, -12, 1e20, '2026-12-01 08:00:00.25', '0099-01-02', false, NULL), "
        "  ('-5', 'NaN', 0, 'Infinity', 'infinity', NULL, NULL, 'x'), "
        "  ('-5' || chr(10), 12345678901234567890.123, NULL, -0.1, '1999-01-01 00:00:00', "
        "   NULL, NULL, NULL), "
        "  (chr(9) || 'tab', 0, 1, 1.0 / 3, '0044-03-15 12:00:00 BC', NULL, NULL, NULL), "
        "  (' lead', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('a,b', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('say \"hi\"', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('two' || chr(13) || chr(10) || 'lines', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('@home', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('+27 11', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  (chr(160) || 'nbsp', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('ends ' || chr(8195), NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('Zoë', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  ('', NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
        "  (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)) "
        "  AS v(t, n, i, f, ts, d, b, c)"));
    ResultCursor rows(result);
    ValuesOnly values(rows);
    const QByteArray written = csvOf(rows);
    EXPECT_EQ(written, csvOf(values));
    // Spot checks that the comparison sees what matters.
    for (const char* line :
         {"'=SUM(A1),-0.5,-12,1e+20,2026-12-01 08:00:00,0099-01-02,false,",
          "\"-5\n\",12345678901234567890.123,,-0.1,1999-01-01 00:00:00,,,", "'\ttab,0,1,",
          "\" lead\",", "\"say \"\"hi\"\"\",", "\"\xC2\xA0nbsp\","})
        EXPECT_TRUE(written.contains(line)) << line;
}
