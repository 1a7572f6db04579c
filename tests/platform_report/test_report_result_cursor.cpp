// A statement's rows as a report dataset, on the real server: folded column
// names found without regard to case, aggregate aliases as field names,
// numbers, times and NULLs as the layout needs them; the CSV written from the
// server's text as from the values, and from the rows of a COPY, its
// escapes undone, as from the statement's own result.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/report/copy_cursor.h"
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

namespace {
// Every row's values and exact texts, for comparing two cursors.
QList<QVariantList> valuesOf(DataCursor& rows, QStringList* exact) {
    QList<QVariantList> all;
    const int fields = int(rows.fieldNames().size());
    for (bool more = rows.first(); more; more = rows.next()) {
        QVariantList row;
        for (int f = 0; f < fields; ++f) {
            row << rows.value(f);
            QString text;
            if (rows.exactText(f, &text)) *exact << QStringLiteral("%1:%2").arg(f).arg(text);
        }
        all << row;
    }
    return all;
}

// The CSV, values and exact texts of `sql` read whole and read through a
// COPY are the same.
void expectCopiedAsRead(db::Session& session, const QString& sql, const db::Params& params = {}) {
    ResultCursor whole(session.exec(sql, params));
    CopyCursor copied(session, sql, params);
    EXPECT_EQ(copied.fieldNames(), whole.fieldNames());
    EXPECT_EQ(csvOf(copied), csvOf(whole));
    QStringList wholeExact, copiedExact;
    const QList<QVariantList> wholeValues = valuesOf(whole, &wholeExact);
    EXPECT_EQ(valuesOf(copied, &copiedExact), wholeValues);
    EXPECT_EQ(copiedExact, wholeExact);
}
}  // namespace

// COPY writes tabs, newlines, backslashes and other control characters as
// escapes and NULL as \N; undone, every text is the one the statement gave,
// and a text that reads "\N" is no NULL.
TEST(ReportResultCursor, TheCopiedRowsGiveTheCsvOfTheStatementsOwnRows) {
    testing_support::TestDatabase database;
    expectCopiedAsRead(
        database.admin(),
        QStringLiteral(
            "SELECT t AS \"Text\", n AS \"Number\", i AS \"Count\", ts AS \"When\", d AS \"Day\", "
            "  b AS \"Flag\", c AS \"Code\", a AS \"List\", v AS \"Name\" "
            "FROM (VALUES "
            "  ('a' || chr(9) || 'b', 1.50::numeric, 7::bigint, '2026-12-01 08:00:00'::timestamp, "
            "   '2026-12-01'::date, true, 'ab'::char(4), "
            "   ARRAY['a b', 'c\"d', NULL, 'e' || chr(92) || 'f'], 'x'::varchar(10)), "
            "  ('one' || chr(10) || 'two' || chr(13) || chr(10) || 'three', -0.5, -12, "
            "   '2026-12-01 08:00:00.25', '0099-01-02', false, NULL, NULL, 'tab' || chr(9)), "
            "  (chr(92) || 'N', 'NaN', 0, 'infinity', NULL, NULL, chr(92) || 'N', "
            "   ARRAY[chr(92) || 'N'], chr(92) || 'N'), "
            "  ('C:' || chr(92) || 'dir' || chr(92) || chr(92) || 'n', 12345678901234567890.123, "
            "   NULL, '0044-03-15 12:00:00 BC', NULL, NULL, NULL, NULL, chr(92)), "
            "  (chr(92) || '.', 0, 1, NULL, NULL, NULL, NULL, NULL, chr(92) || chr(92)), "
            "  (chr(1) || chr(8) || chr(11) || chr(12) || 'ctl' || chr(127) || chr(27), NULL, "
            "   NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
            "  ('say \"hi\", then ''bye''', NULL, NULL, NULL, NULL, NULL, NULL, NULL, ','), "
            "  ('=SUM(A1)' || chr(9), NULL, NULL, NULL, NULL, NULL, NULL, NULL, ' lead'), "
            "  ('Zoë ' || chr(26085) || chr(26412) || ' ' || chr(128512), NULL, NULL, NULL, "
            "   NULL, NULL, NULL, NULL, chr(160) || 'nbsp'), "
            "  ('', NULL, NULL, NULL, NULL, NULL, '', NULL, ''), "
            "  (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)) "
            "  AS r(t, n, i, ts, d, b, c, a, v)"));
    // No rows, and one column.
    expectCopiedAsRead(database.admin(),
                       QStringLiteral("SELECT g AS \"Line\" FROM generate_series(1, 0) AS g"));
}

// COPY takes no parameters: each becomes its value as a literal of its type,
// whatever the value holds, and $n in the statement's literals and comments
// stays as it is.
TEST(ReportResultCursor, TheCopiedRowsTakeTheStatementsParametersAsValues) {
    testing_support::TestDatabase database;
    const QString sql = QStringLiteral(
        "SELECT $1::text AS quoted, $2::int + 1 AS plus, $3::timestamp AS at, "
        "  $4::text IS NULL AS none, '$1 stays' AS literal, v AS \"Value\" -- not $2\n"
        "FROM unnest($5::text[]) AS v WHERE v <> $6 ORDER BY v -- ends with a comment");
    const db::Params params{QStringLiteral("it's a \\ 'quote'); DROP TABLE calls; -- \"$2\""),
                            41,
                            QDateTime(QDate(2026, 12, 1), QTime(8, 30, 15)),
                            QVariant(),
                            QStringList{QStringLiteral("a'b"), QStringLiteral("c\\d"),
                                        QStringLiteral("e"), QStringLiteral("Zoë")},
                            QStringLiteral("e")};
    expectCopiedAsRead(database.admin(), sql, params);
    CopyCursor copied(database.admin(), sql, params);
    ASSERT_TRUE(copied.first());
    EXPECT_EQ(copied.value(0).toString(), params[0].toString());
    EXPECT_EQ(copied.value(1).toInt(), 42);
    EXPECT_EQ(copied.value(4).toString(), QStringLiteral("$1 stays"));
    int rows = 1;
    while (copied.next()) ++rows;
    EXPECT_EQ(rows, 3);
}
