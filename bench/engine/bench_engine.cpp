// The report engine's inner loops, each beside its floor:
//
//   bench_engine timestamps
//     server timestamp texts read by the result layer vs QDateTime::fromString
//   bench_engine rows HOST PORT DATABASE USER [RUNS [STAGE [KEPT]]]
//     the Extension Detailed dataset (every call) laid out with its shipped
//     template: us per row beside reading every value's text; the PDF of it
//     (pages/s); its XLSX beside a bare libxlsxwriter program writing the
//     same cells with one format per property set. STAGE (layout, pdf or
//     xlsx) runs only that export after the layout; KEPT names a file for
//     the PDF (or the XLSX), to compare exports.
//
// The program's time zone setting applies (read once, see os::keepLocalTimeZone);
// the timestamps figure is taken with the process's own TZ, so run it with and
// without TZ=:/etc/localtime to see both. The password comes from libpq's
// password file. Medians of RUNS (5) runs.

#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "bench/bench_median.h"
#include "platform/db/result.h"
#include "platform/db/session.h"
#if __has_include("platform/db/timestamp_text.h")
#include "platform/db/timestamp_text.h"
#include "platform/os/system_info.h"
// Defined only where the fixed reader's header exists. Without it the bench still builds:
// `timestamps` returns 1 and `rows` leaves the time zone call out.
#define HAVE_TIMESTAMP_TEXT 1
#endif
#include "platform/report/exporter.h"
#include "platform/report/layout_engine.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/result_cursor.h"
#include "platform/report/xlsx_exporter.h"

using namespace report;

namespace {

// Runs `f` once and gives the wall-clock time in milliseconds, fractions kept because the clock is
// read in nanoseconds.
template <typename F>
double timedMs(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

#ifdef HAVE_TIMESTAMP_TEXT
// Both readers take the same million texts, five runs each, alternating within a run so that a
// slow spell of the machine touches both.
int timestamps() {
    // A year of call times, one every 31.5 s, half of them with fractions.
    std::vector<QByteArray> texts;
    QDateTime at(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < 1000000; ++i) {
        // The product needs 64 bits: the last step, 999999 * 31500, is about 31.5 thousand million
        // ms. That is some 364.6 days, so the times stay within the one year.
        QByteArray t = at.addMSecs(qint64(i) * 31500)
                           .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                           .toLatin1();
        // The remainder keeps the fraction at six digits, from 100000 to 999999; i = 1 appends
        // ".100001".
        if (i % 2) t += "." + QByteArray::number(100000 + i % 900000);
        texts.push_back(t);
    }
    std::vector<double> general, fixed;
    qint64 sink = 0;
    for (int run = 0; run < 5; ++run) {
        general.push_back(timedMs([&] {
            for (const QByteArray& t : texts) {
                QString value = QString::fromLatin1(t);
                // The date and time fill the first 19 characters, so a zone offset can start at
                // index 19 at the earliest. The texts built here have none: the search is part of
                // the timed work but cuts nothing.
                const int zone = value.indexOf(QLatin1Char('+'), 19);
                if (zone > 0) value.truncate(zone);
                sink += QDateTime::fromString(value, Qt::ISODateWithMs).toMSecsSinceEpoch();
            }
        }));
        fixed.push_back(timedMs([&] {
            for (const QByteArray& t : texts)
                sink += db::timestampFromText(t.constData(), int(t.size())).toMSecsSinceEpoch();
        }));
    }
    // Milliseconds a run to nanoseconds a value: 250 ms over the million texts is 250 ns.
    const double g = median(general) * 1e6 / double(texts.size());
    const double f = median(fixed) * 1e6 / double(texts.size());
    std::printf(
        "timestamps: fixed reader %.0f ns, QDateTime::fromString %.0f ns a value (%.2fx) [%lld]\n",
        f, g, f / g, static_cast<long long>(sink % 7));
    return 0;
}
#else
int timestamps() {
    return 1;
}
#endif

// The cells an XLSX of the document holds, gathered as the exporter
// gathers them, for the bare floor.
struct Cell {
    // The sheet row counts on across pages; it does not restart with each page.
    int row, col;
    bool number;
    // Set for number cells only. Durations are held in days, the unit a spreadsheet counts time
    // in.
    double value;
    QByteArray text;
    int format;  // bold | align << 1 | number format << 3
};

// Turns each page's non-empty texts into sheet cells: sorted by height, grouped into rows, then by
// column within the row. The cells come out in ascending row order, which bareXlsx depends on.
std::vector<Cell> cellsOf(const ReportDocument& doc) {
    std::vector<Cell> cells;
    int row = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        // Held for the whole pass, because `texts` and `byColumn` point into its items. The cells
        // take copies of what they need, so nothing points there afterwards.
        const Page page = doc.page(p);
        std::vector<const PageItem*> texts;
        for (const PageItem& it : page.items)
            if (it.kind == PageItem::Kind::Text && !it.text.isEmpty()) texts.push_back(&it);
        std::stable_sort(texts.begin(), texts.end(),
                         [](const PageItem* a, const PageItem* b) { return a->y < b->y; });
        // Each pass makes one sheet row; `i` moves on in the inner loop. The first text is at
        // distance 0 from `top`, so a pass takes at least one text and the loop ends.
        for (size_t i = 0; i < texts.size(); ++row) {
            const float top = texts[i]->y;
            std::map<int, std::vector<const PageItem*>> byColumn;
            // The distance is measured from the row's first text, not from the previous one, so
            // small steps do not chain: heights 10.0, 10.8 and 11.5 give two rows, the third text
            // starting the second.
            for (; i < texts.size() && texts[i]->y - top <= 1.0f; ++i)
                byColumn[doc.columnOf(texts[i]->x)].push_back(texts[i]);
            for (auto& [column, items] : byColumn) {
                std::sort(items.begin(), items.end(),
                          [](const PageItem* a, const PageItem* b) { return a->x < b->x; });
                // Where several texts share a cell, the leftmost one decides its style.
                const PageItem& it = *items.front();
                const ObjectStyle& s = doc.styles[it.style];
                const int h = s.align & Qt::AlignRight ? 2 : s.align & Qt::AlignHCenter ? 1 : 0;
                Cell c{row, column, false, 0, {}, 0};
                // A number stays a number only when it is alone in its cell; joined with a
                // neighbour it has to become text.
                if (items.size() == 1 && it.cell != PageItem::Cell::Text) {
                    c.number = true;
                    // Seconds to days: 5400 / 86400 = 0.0625, which "[hh]:mm:ss" shows as
                    // 01:30:00.
                    c.value = it.cell == PageItem::Cell::Duration ? it.number / 86400.0 : it.number;
                    // A bold, right-aligned money cell gets 1 | 2 << 1 | 2 << 3 = 21, the highest
                    // code made here and inside the 24 entries of bareXlsx's table.
                    c.format = (s.bold ? 1 : 0) | (h << 1) |
                               ((it.cell == PageItem::Cell::Duration ? 1
                                 : it.cell == PageItem::Cell::Money  ? 2
                                                                     : 0)
                                << 3);
                } else {
                    QStringList parts;
                    for (const PageItem* q : items) parts << q->text;
                    c.text = parts.join(QLatin1Char(' ')).toUtf8();
                    c.format = (s.bold ? 1 : 0) | (h << 1);
                }
                cells.push_back(std::move(c));
            }
        }
    }
    return cells;
}

// Writes the gathered cells with direct library calls, the floor for the exporter's time. Formats
// are made once per code and shared by the cells.
void bareXlsx(const std::vector<Cell>& cells, const QString& path) {
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row in memory, so cells must arrive in row
    // order; one for an earlier row would be lost.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.toLocal8Bit().constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Report");
    lxw_format* formats[24] = {};
    // Entry 0 stays null: a cell with code 0 is written without a format.
    for (int k = 1; k < 24; ++k) {
        formats[k] = workbook_add_format(wb);
        if (k & 1) format_set_bold(formats[k]);
        if (((k >> 1) & 3) == 2) format_set_align(formats[k], LXW_ALIGN_RIGHT);
        if (((k >> 1) & 3) == 1) format_set_align(formats[k], LXW_ALIGN_CENTER);
        if ((k >> 3) == 1) format_set_num_format(formats[k], "[hh]:mm:ss");
        if ((k >> 3) == 2) format_set_num_format(formats[k], "\"R\" #,##0.00");
    }
    for (const Cell& c : cells) {
        lxw_format* f = c.format ? formats[c.format] : nullptr;
        if (c.number)
            worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.value, f);
        else
            worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.text.constData(), f);
    }
    // Closing is what assembles the file, and it frees the workbook with its formats, so it
    // belongs in the timed work.
    workbook_close(wb);
}

// Reads argv[2] to argv[5] unchecked; main calls it only when they are present. The query runs
// once, untimed, and the layout runs share its result.
int rows(char** argv, int argc) {
#ifdef HAVE_TIMESTAMP_TEXT
    os::keepLocalTimeZone();  // as the program's data module does before reading rows
#endif
    db::Session session;
    db::ConnectOptions connect;
    connect.host = QString::fromLocal8Bit(argv[2]);
    connect.port = atoi(argv[3]);
    connect.database = QString::fromLocal8Bit(argv[4]);
    connect.user = QString::fromLocal8Bit(argv[5]);
    connect.requestTimeoutMs = 600000;
    // At least one run, also for a RUNS that is not a number: `doc` is set only inside the layout
    // loop and is used after it.
    const int runs = argc > 6 ? std::max(1, atoi(argv[6])) : 5;
    const QString only = argc > 7 ? QString::fromLocal8Bit(argv[7]) : QString();
    const QString kept = argc > 8 ? QString::fromLocal8Bit(argv[8]) : QString();
    // With no STAGE every export runs. "layout" matches neither export, so the program then stops
    // after the layout figures.
    const auto stage = [&](const char* name) {
        return only.isEmpty() || only == QLatin1String(name);
    };
    session.open(connect);
    // The call's ID settles ties between calls of the same extension and time, so the row order is
    // the same from run to run.
    const db::Result result = session.exec(QStringLiteral(
        "SELECT CallDateTime, CallType, Extension, ExtensionName, NumberOut, AreaName, Duration, "
        "CallCost, CallCost_VAT, DestinationName FROM TelephoneCalls "
        "ORDER BY Extension, CallDateTime, TelephoneCallID"));
    const qint64 n = result.rows();
    ReportTemplate tpl =
        ReportTemplate::load(QStringLiteral(KALVO_BENCH_REPORTS "/Report_ExtDetail.fr3"));
    LayoutOptions options;
    // Locale and clock are fixed so that the machine's settings and the day of the run do not
    // change the document through them.
    options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    options.now = QDateTime(QDate(2026, 12, 21), QTime(9, 0));
    const VariableSource variables = [](const QString& name) -> QVariant {
        if (name.compare(QLatin1String("CompanyName"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Bench Ltd");
        if (name.compare(QLatin1String("Level"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("9");
        return {};
    };

    std::vector<double> layout, floor;
    std::shared_ptr<ReportDocument> doc;
    for (int run = 0; run < runs; ++run) {
        layout.push_back(timedMs([&] {
            // A fresh cursor for each run, so that every layout starts from the first row.
            ResultCursor cursor(result);
            doc = LayoutEngine(tpl, options, variables).run(cursor);
        }));
        qint64 sink = 0;
        floor.push_back(timedMs([&] {
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < result.columns(); ++c) sink += result.text(r, c).size();
        }));
        // The sum of sizes is used here so that the reads above cannot be dropped as having no
        // effect.
        if (sink < 0) return 1;
    }
    const double us = median(layout) * 1000 / double(n), floorUs = median(floor) * 1000 / double(n);
    std::printf(
        "layout: %lld rows, %d pages: %.2f us a row; reading every value's text %.2f us (%.1fx)\n",
        static_cast<long long>(n), doc->pageCount(), us, floorUs, us / floorUs);

    QTemporaryDir dir;
    std::vector<double> pdf, xlsx, bare;
    // Gathered once, outside the clock: the bare figure covers writing the cells, not finding
    // them.
    const std::vector<Cell> cells = stage("xlsx") ? cellsOf(*doc) : std::vector<Cell>();
    for (int run = 0; run < runs; ++run) {
        if (stage("pdf"))
            pdf.push_back(timedMs([&] {
                PdfExporter e(QStringLiteral("bench"), doc->title);
                exportDocument(*doc, e,
                               kept.isEmpty() ? dir.filePath(QStringLiteral("r.pdf")) : kept);
            }));
        if (stage("xlsx"))
            xlsx.push_back(timedMs([&] {
                XlsxExporter e;
                exportDocument(*doc, e,
                               kept.isEmpty() ? dir.filePath(QStringLiteral("r.xlsx")) : kept);
            }));
        if (stage("xlsx"))
            bare.push_back(
                timedMs([&] { bareXlsx(cells, dir.filePath(QStringLiteral("b.xlsx"))); }));
    }
    // Pages over milliseconds, times 1000: 200 pages in 500 ms is 400 pages/s.
    if (stage("pdf"))
        std::printf("PDF: %.0f ms = %.0f pages/s\n", median(pdf),
                    doc->pageCount() / median(pdf) * 1000);
    if (stage("xlsx"))
        std::printf("XLSX: %.0f ms; bare libxlsxwriter, the same %zu cells: %.0f ms (%.2fx)\n",
                    median(xlsx), cells.size(), median(bare), median(xlsx) / median(bare));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("timestamps")) return timestamps();
    // USER is argv[5], so `rows` needs more than five arguments, the program's name included; with
    // fewer the usage text is printed.
    if (mode == QLatin1String("rows") && argc > 5) return rows(argv, argc);
    std::fprintf(
        stderr,
        "usage: bench_engine timestamps | rows HOST PORT DATABASE USER [RUNS [STAGE [KEPT]]]\n");
    return 2;
}
