// Layout over small datasets: the call-detail fixture compared with its
// committed reference dumps (KALVO_REGENERATE=1 rewrites them on purpose;
// the shipped templates have test_report_golden), group breaks, page split,
// masking, totals, the total page count, progress and cancelling.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/report/data_cursor.h"
#include "platform/report/layout_engine.h"
#include "platform/report/report.h"
#include "tests/support/golden_file.h"

using namespace report;

namespace {

// KALVO_SOURCE_DIR has to be defined as a string literal, since the compiler joins it to the path
// that follows.
QString fixture(const QString& name) {
    return QStringLiteral(KALVO_SOURCE_DIR "/tests/platform_report/fixtures/") + name;
}

// The reference dumps depend on these values. The locale settles decimal point, digit grouping and
// date wording, and the set clock keeps a printed date or time from changing between runs.
LayoutOptions fixedOptions() {
    LayoutOptions o;
    o.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    o.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    return o;
}

MemoryCursor overviewRows() {
    MemoryCursor rows({"Extension", "ExtensionName", "OutBound", "InBound", "Unanswered",
                       "COUNT(Extension)", "SUM(Duration)", "SUM(CallCost)", "SUM(CallCost_VAT)"});
    rows.addRow({"2001", "Anna Botha", 12, 3, 1, 16, 3661, 48.25, 55.01});
    rows.addRow({"2002", "Ben Cele", 0, 7, 2, 9, 620, 0.0, 0.0});
    rows.addRow({"2003", "Carla du Toit", 40, 22, 0, 62, 360000, 1234.5, 1407.33});
    rows.addRow({"2010", "Reception", 5, 150, 19, 174, 59, 2.675, 3.05});
    rows.addRow({"2011", QVariant(), 1, 0, 0, 1, 0, 0.1, 0.11});
    return rows;
}

const QStringList kDetailFields = {"CallDateTime", "CallType",        "Extension", "ExtensionName",
                                   "NumberOut",    "DestinationName", "PinCode",   "Duration",
                                   "CallCost",     "CallCost_VAT"};

// Calls of three extensions; the second has enough to run over a page.
MemoryCursor detailRows(int secondGroupCalls = 60) {
    MemoryCursor rows(kDetailFields);
    const char* types[] = {"O", "I", "OT", "IT", "U"};
    const QDateTime start(QDate(2024, 3, 1), QTime(8, 0, 0));
    // n is not reset between groups, so types, times and numbers run on across all rows. The first
    // group gets O, I, OT, IT, and the second begins with U.
    int n = 0;
    const auto add = [&](const char* ext, const char* name, int calls, const char* pin) {
        for (int i = 0; i < calls; ++i, ++n) {
            const QString type = QLatin1String(types[n % 5]);
            // Unanswered calls last 0 seconds, the others 30 to 929. For n = 2 that is 30 + 74 =
            // 104.
            const int seconds = type == QLatin1String("U") ? 0 : 30 + (n * 37) % 900;
            // O and OT carry a cost and the other types get 0. For n = 2 it is 0.5 + 2 * 1.25 =
            // 3.00.
            const double cost = type.startsWith(QLatin1Char('O')) ? 0.5 + (n % 7) * 1.25 : 0.0;
            rows.addRow({start.addSecs(n * 2777), type, ext, name,
                         QStringLiteral("0821%1").arg(100000 + n * 7919),
                         n % 3 ? "Cape Town" : "Mobile", pin, seconds, cost, cost * 1.15});
        }
    };
    add("2001", "Anna Botha", 4, "1111");
    add("2002", "Ben Cele", secondGroupCalls, "2222");
    // The third group has no code, so it adds neither a clear code nor one to mask.
    add("2003", "Carla du Toit", 2, "");
    return rows;
}

VariableSource windowVariables(const QString& pageSplit, const QString& level) {
    // Captures by value, because the returned function is called after the arguments of this call
    // may be gone.
    return [=](const QString& name) -> QVariant {
        // Lower-casing first lets a template spell a variable as it likes. A name not listed gets
        // an invalid QVariant, which stands for "no answer".
        const QString n = name.toLower();
        if (n == QLatin1String("companyname"))
            return QStringLiteral("Kalvo Test Company (Pty) Ltd");
        if (n == QLatin1String("datetimerange"))
            return QStringLiteral("Date Range Between 01/03/2024 00:00 and 31/03/2024 23:59");
        if (n == QLatin1String("page_split")) return pageSplit;
        if (n == QLatin1String("level")) return level;
        if (n == QLatin1String("options")) return QString();
        return {};
    };
}

// The template and the engine are local and end with this call, so the document handed back must
// not depend on them. Callers pass a cursor and keep it alive just for the call.
std::shared_ptr<ReportDocument> layOut(const QString& templateFile, DataCursor& rows,
                                       VariableSource variables) {
    ReportTemplate tpl = ReportTemplate::load(fixture(templateFile));
    LayoutEngine engine(tpl, fixedOptions(), std::move(variables));
    return engine.run(rows);
}

// The texts of a page, top to bottom.
QStringList texts(const Page& page) {
    QStringList out;
    // Keeps the order of page.items and does not sort, so a check on t2[0] tests the order in
    // which the layout placed the items.
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text) out << it.text;
    return out;
}

// Matches the whole text, with regard to case, and returns the first hit or null. The pointer goes
// into page.items, so the page must be held in a variable for as long as the result is used.
const PageItem* findText(const Page& page, const QString& text) {
    for (const PageItem& it : page.items)
        if (it.kind == PageItem::Kind::Text && it.text == text) return &it;
    return nullptr;
}

}  // namespace

TEST(ReportLayout, DetailMatchesItsReferenceWithAndWithoutPageSplit) {
    {
        MemoryCursor rows = detailRows();
        const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("0", "0"));
        // A run can end without a document, and the dump below would then dereference null.
        ASSERT_TRUE(doc);
        testing_support::expectReference(doc->dump(),
                                         fixture(QStringLiteral("call_detail.ref.txt")));
    }
    {
        MemoryCursor rows = detailRows();
        // Level 9 prints the codes in clear, so this second reference covers page split and
        // unmasked codes together, while the first has both turned off.
        const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("1", "9"));
        ASSERT_TRUE(doc);
        testing_support::expectReference(doc->dump(),
                                         fixture(QStringLiteral("call_detail_split.ref.txt")));
    }
}

TEST(ReportLayout, LongGroupRunsOnWithItsHeadingRepeatedAndNoOrphanHeader) {
    MemoryCursor rows = detailRows();
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("0", "0"));
    // The page-by-page checks below rest on the 66 rows filling exactly two pages.
    ASSERT_EQ(doc->pageCount(), 2);
    const Page p1 = doc->page(0), p2 = doc->page(1);
    // Page 1: the title, the first group whole, the second begun.
    EXPECT_TRUE(findText(p1, QStringLiteral("Extension Detail Report")));
    // Two labels mean two group headers: 2001 complete and 2002 begun. A third would mean that
    // 2003 also started here.
    EXPECT_EQ(texts(p1).count(QStringLiteral("Extension:")), 2);
    // Page 2: the second group's header again above its remaining calls, no title.
    EXPECT_FALSE(findText(p2, QStringLiteral("Extension Detail Report")));
    const QStringList t2 = texts(p2);
    ASSERT_GE(t2.size(), 3);
    EXPECT_EQ(t2[0], QStringLiteral("Extension:"));
    EXPECT_EQ(t2[1], QStringLiteral("2002"));
    // Line numbers run on within the group across the page break.
    const int onPage1 =
        int(texts(p1).filter(QRegularExpression(QStringLiteral("^Ben Cele$"))).size());
    EXPECT_EQ(onPage1, 1);
    // Positive integers in 8 pt type are taken as the line numbers. toInt() gives 0 for other
    // text, which the test for > 0 drops. Here each match overwrites the one before, leaving the
    // last on the page; the loop for page 2 breaks at its first.
    int lastLineOnPage1 = 0;
    for (const PageItem& it : p1.items)
        if (doc->styles[it.style].pointSize == 8 && it.text.toInt() > 0)
            lastLineOnPage1 = it.text.toInt();
    int firstLineOnPage2 = 0;
    for (const PageItem& it : p2.items)
        if (doc->styles[it.style].pointSize == 8 && it.text.toInt() > 0) {
            firstLineOnPage2 = it.text.toInt();
            break;
        }
    EXPECT_EQ(firstLineOnPage2, lastLineOnPage1 + 1);
    // Nothing runs into the page footer.
    const double footerTop = 297 - 5 - 7;
    for (const Page& p : {p1, p2}) {
        for (const PageItem& it : p.items) {
            // Items that start at or below the limit belong to the footer and are passed over.
            // Whatever starts above it must also end there, with 0.01 allowed for rounding.
            if (it.y < footerTop) {
                EXPECT_LE(it.y + it.h, footerTop + 0.01) << it.text.toStdString();
            }
        }
    }

    // A group whose header would land at the foot of a page moves whole.
    for (int calls = 40; calls < 60; ++calls) {
        MemoryCursor shorter = detailRows(calls);
        const auto d =
            layOut(QStringLiteral("call_detail.fr3"), shorter, windowVariables("0", "0"));
        for (int i = 0; i < d->pageCount(); ++i) {
            const Page p = d->page(i);
            for (const PageItem& it : p.items) {
                if (it.text != QLatin1String("Extension:")) continue;
                // The sum comes to y + 18, so a label at 267 mm just passes and one at 268 fails.
                // A header must leave room beneath it for a call of its group.
                EXPECT_LE(it.y - 1 + 14 + 5, footerTop + 0.01)
                    << "orphan header with " << calls << " calls";
            }
        }
    }
}

TEST(ReportLayout, PageSplitStartsEachGroupOnANewPageAndShowsTheMarker) {
    // " 1 " has to work like "1", so the value is trimmed before it is compared.
    for (const QString& split :
         {QStringLiteral("1"), QStringLiteral(" 1 "), QStringLiteral("0"), QString()}) {
        // 4 + 10 + 2 calls fit on one page, so more than one page can come only from the split.
        MemoryCursor rows = detailRows(10);
        const auto doc =
            layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables(split, "0"));
        const bool on = split.trimmed() == QLatin1String("1");
        int markers = 0;
        QList<int> groupPages;
        for (int i = 0; i < doc->pageCount(); ++i) {
            const Page p = doc->page(i);
            markers += int(texts(p).count(QStringLiteral("PAGE BREAK")));
            // Collects one page number per header found. Comparing the whole list therefore also
            // catches a header that is missing or printed twice. p.number counts from 1, while
            // doc->page() takes an index from 0.
            for (const QString& t : texts(p))
                if (t == QLatin1String("Extension:")) groupPages << p.number;
        }
        if (on) {
            EXPECT_EQ(groupPages, (QList<int>{1, 2, 3})) << split.toStdString();
            // Three markers for three groups: each group has its own, where a marker just between
            // groups would give two.
            EXPECT_EQ(markers, 3);
        } else {
            EXPECT_EQ(groupPages, (QList<int>{1, 1, 1})) << split.toStdString();
            EXPECT_EQ(markers, 0);
        }
    }
}

TEST(ReportLayout, TotalPagesIsFilledInOnEveryPage) {
    MemoryCursor rows = detailRows(200);
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("1", "0"));
    // The groups of 4 and 2 calls take a page each, so the 200 calls have to spread over at least
    // three.
    ASSERT_GE(doc->pageCount(), 5);
    for (int i = 0; i < doc->pageCount(); ++i) {
        const Page p = doc->page(i);
        // The total is known only after the last page is laid out, yet page 1 must show it too.
        // The match is on the whole item, so a leftover placeholder fails.
        EXPECT_TRUE(findText(p, QStringLiteral("%1 of %2").arg(i + 1).arg(doc->pageCount())))
            << "page " << i + 1 << ": " << texts(p).join(QStringLiteral(" | ")).toStdString();
    }
}

TEST(ReportLayout, GroupAndReportTotalsCountEachGroupOnItsOwn) {
    MemoryCursor rows(kDetailFields);
    const QDateTime t(QDate(2024, 3, 1), QTime(9, 0));
    // The total with VAT is left unrounded, 2.50 * 1.15 = 2.875, so that the sums below show where
    // rounding takes place.
    const auto call = [&](const char* ext, const char* type, int seconds, double cost) {
        rows.addRow({t, type, ext, "", "0821", "", "", seconds, cost, cost * 1.15});
    };
    call("2001", "O", 60, 1.00);
    call("2001", "OT", 61, 2.50);
    call("2001", "I", 62, 0);
    call("2001", "U", 0, 0);
    call("2002", "IT", 3600, 0);
    call("2002", "I", 1, 0);
    call("2002", "O", 10, 10.00);
    call("2002", "X", 5, 0);  // an unknown type counts in no class
    const auto doc = layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("1", "0"));
    // With page split on, each page holds one group, so a total found on p1 cannot come from the
    // other group.
    ASSERT_EQ(doc->pageCount(), 2);

    // Reads the value printed beside a label: the first text on the same line that starts less
    // than 30 mm to its right. EXPECT is used because ASSERT returns without a value, which a
    // lambda returning QString cannot do; the test of l then guards the loop, and a missing label
    // yields an empty string.
    const auto valueRight = [&](const Page& p, const QString& label) {
        const PageItem* l = findText(p, label);
        EXPECT_TRUE(l) << label.toStdString();
        for (const PageItem& it : p.items)
            if (l && it.kind == PageItem::Kind::Text && std::abs(it.y - l->y) < 0.01 &&
                it.x > l->x && it.x < l->x + 30)
                return it.text;
        return QString();
    };
    const Page p1 = doc->page(0), p2 = doc->page(1);
    EXPECT_EQ(valueRight(p1, QStringLiteral("Inbound:")), QStringLiteral("1"));
    EXPECT_EQ(valueRight(p1, QStringLiteral("Outbound:")), QStringLiteral("2"));
    EXPECT_EQ(valueRight(p1, QStringLiteral("Unanswered:")), QStringLiteral("1"));
    EXPECT_TRUE(findText(p1, QStringLiteral("00:03:03")));  // 60 + 61 + 62
    EXPECT_TRUE(findText(p1, QStringLiteral("3.50")));
    // The exact VAT is 0.525 and the exact total 4.025. Halves go up, giving 0.53 and 4.03;
    // rounding them to the even digit would print 0.52 and 4.02.
    EXPECT_TRUE(findText(p1, QStringLiteral("0.53")));  // VAT: 4.025 - 3.50
    EXPECT_TRUE(findText(p1, QStringLiteral("4.03")));
    EXPECT_EQ(valueRight(p2, QStringLiteral("Inbound:")), QStringLiteral("2"));
    EXPECT_EQ(valueRight(p2, QStringLiteral("Outbound:")), QStringLiteral("1"));
    EXPECT_EQ(valueRight(p2, QStringLiteral("Unanswered:")), QStringLiteral("0"));
    // 3600 + 1 + 10 + 5 = 3616 seconds. The call of type X is in no class count but still adds its
    // 5 seconds, and it is one of the 8 calls in the report.
    EXPECT_TRUE(findText(p2, QStringLiteral("01:00:16")));
    EXPECT_TRUE(findText(p2, QStringLiteral("10.00")));
    // The report summary totals every group.
    EXPECT_TRUE(findText(p2, QStringLiteral("Calls in the report: 8")));
    EXPECT_TRUE(findText(p2, QStringLiteral("15.53")));  // (3.50 + 10.00) * 1.15
}

TEST(ReportLayout, CodesAreMaskedByLevel) {
    // 99 and 1 stay masked, so the level is compared as a whole value: neither a digit 9 in it nor
    // a number above 5 is enough.
    const std::pair<const char*, bool> cases[] = {{"0", false}, {"1", false},  {"5", true},
                                                  {"9", true},  {"99", false}, {"", false}};
    for (const auto& [level, clear] : cases) {
        MemoryCursor rows = detailRows(2);
        const auto doc =
            layOut(QStringLiteral("call_detail.fr3"), rows, windowVariables("0", level));
        const QStringList t = texts(doc->page(0));
        // Both checks are needed: the code must be gone and the asterisks in its place, or the
        // other way round.
        EXPECT_EQ(t.contains(QStringLiteral("1111")), clear) << level;
        EXPECT_EQ(t.contains(QStringLiteral("*****")), !clear) << level;
    }
}

TEST(ReportLayout, EmptyDatasetPrintsTitleHeadingsAndZeroTotals) {
    // Takes over just the field names, so the template finds its columns but the cursor has no
    // row.
    MemoryCursor rows(overviewRows().fieldNames());
    ReportTemplate tpl =
        ReportTemplate::load(QStringLiteral(KALVO_SOURCE_DIR "/reports/Report_ExtOverview.fr3"));
    LayoutOptions options = fixedOptions();
    options.formatting.currencySymbol = QStringLiteral("R");
    const auto doc = LayoutEngine(tpl, options, windowVariables("0", "0")).run(rows);
    ASSERT_EQ(doc->pageCount(), 1);
    const QStringList t = texts(doc->page(0));
    for (const char* expected :
         {"Extension Overview Report", "Kalvo Test Company (Pty) Ltd", "Extension", "Cost",
          "Totals", "0", "00:00:00", "R0.00", "VAT", "1 of 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected)))
            << expected << " in " << t.join('|').toStdString();
}

TEST(ReportLayout, VariablesAreAskedOncePerNameWithoutRegardToCase) {
    QStringList asked;
    MemoryCursor rows = detailRows(3);
    const auto doc =
        layOut(QStringLiteral("call_detail.fr3"), rows, [&](const QString& name) -> QVariant {
            // Records the spelling the engine passes on. The counts below compare with regard to
            // case, so they also require that the template's own spelling arrives here.
            asked << name;
            if (name.compare(QLatin1String("LEVEL"), Qt::CaseInsensitive) == 0) return 9;
            return {};  // everything else unanswered
        });
    ASSERT_TRUE(doc);
    // Page_Split is written twice with one spelling, Level once; each is asked once.
    EXPECT_EQ(asked.count(QStringLiteral("Page_Split")), 1);
    EXPECT_EQ(asked.count(QStringLiteral("Level")), 1);
    const QStringList t = texts(doc->page(0));
    EXPECT_TRUE(t.contains(QStringLiteral("1111")));  // level 9 answered as a number
    // Page_Split got an invalid QVariant, which must count as off.
    EXPECT_FALSE(t.contains(QStringLiteral("PAGE BREAK")));
}

TEST(ReportLayout, ReportsProgressAndStopsWhenAsked) {
    MemoryCursor rows = detailRows(2000);
    ReportTemplate tpl = ReportTemplate::load(fixture(QStringLiteral("call_detail.fr3")));
    QList<LayoutProgress> seen;
    LayoutEngine engine(tpl, fixedOptions(), windowVariables("0", "0"));
    const auto doc = engine.run(rows, [&](const LayoutProgress& p) {
        seen << p;
        return true;
    });
    ASSERT_TRUE(doc);
    // Several calls are required, so a single report at the end of the run would fail.
    ASSERT_GE(seen.size(), 7);
    // 4 + 2000 + 2 rows. The last call must give the final figures, so that a progress display
    // ends at its full value.
    EXPECT_EQ(seen.last().rows, 2006);
    EXPECT_EQ(seen.last().totalRows, 2006);
    EXPECT_EQ(seen.last().pages, doc->pageCount());
    for (qsizetype i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].rows, seen[i - 1].rows);

    int calls = 0;
    Report rpt;
    rpt.load(fixture(QStringLiteral("call_detail.fr3")));
    // Returns true twice and false on the third call. The count staying at 3 shows that no further
    // call follows the refusal, and no partly built document may be left behind.
    EXPECT_FALSE(rpt.prepare(rows, [&](const LayoutProgress&) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(rpt.document());
}

TEST(ReportLayout, SpooledPagesReadBackAsTheyWereLaidOut) {
    PageStore store;
    Page page;
    page.number = 7;
    // 301 characters, more than a length held in one byte could express, with a last character
    // that takes two bytes in UTF-8.
    const QString longText = QString(300, QLatin1Char('x')) + QStringLiteral("ü");
    const auto text = [](QString s, float x, PageItem::Cell cell = PageItem::Cell::Text,
                         double number = 0) {
        PageItem it;
        it.text = std::move(s);
        it.x = x;
        it.y = 296.99f;
        it.w = 12.34f;
        it.h = 5;
        it.cell = cell;
        it.number = number;
        it.style = 3;
        return it;
    };
    page.items.push_back(text(QStringLiteral("Mirvo Pro® – Ünïcode"), 5));
    page.items.push_back(text(longText, 6));
    page.items.push_back(text(QStringLiteral("01:01:01"), 7, PageItem::Cell::Duration, 3661));
    page.items.push_back(text(QStringLiteral("1,234.57"), 8, PageItem::Cell::Money, 1234.57));
    // The mark holds the place of the total, and deferred tells the store to replace it. Because
    // the total is set after the page was appended, the text is completed when the page is read
    // back.
    PageItem total = text(QStringLiteral("%1 of ").arg(7) + QChar(kTotalPagesMark), 9);
    total.deferred = true;
    page.items.push_back(total);
    PageItem line;
    line.kind = PageItem::Kind::Line;
    line.x = 5;
    line.y = 420;
    line.w = 287;
    page.items.push_back(line);
    // An empty page goes in first, so page 7 sits at index 1: the store finds pages by position
    // and not by their number.
    store.append(Page{1, {}});
    store.append(page);
    store.setTotalPages(12);

    const Page back = store.page(1);
    EXPECT_EQ(back.number, 7);
    ASSERT_EQ(back.items.size(), page.items.size());
    for (size_t i = 0; i < page.items.size(); ++i) {
        const PageItem &a = page.items[i], &b = back.items[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.cell, b.cell);
        EXPECT_EQ(a.style, b.style);
        // Positions may lose up to half a hundredth of a millimetre in the store. The number
        // behind a cell must come back exactly, since it is compared without tolerance.
        EXPECT_NEAR(a.x, b.x, 0.005);
        EXPECT_NEAR(a.y, b.y, 0.005);
        EXPECT_NEAR(a.w, b.w, 0.005);
        EXPECT_EQ(a.number, b.number);
        if (!a.deferred) {
            EXPECT_EQ(a.text, b.text) << i;
        }
    }
    EXPECT_EQ(back.items[4].text, QStringLiteral("7 of 12"));
    EXPECT_TRUE(store.page(0).items.empty());
    // Reading past the end gives an empty page and must not add one, as the count afterwards
    // confirms.
    EXPECT_TRUE(store.page(2).items.empty());  // past the end
    EXPECT_EQ(store.count(), 2);
}
