// Layout, painting and export of long reports: times, rates and peak
// memory. The rows are computed on the fly, so the figures are the
// engine's own and not those of a dataset held in memory.
//
//   bench_report [pages [layout|pdf|xlsx [kept-file]]]   (default 10000 pages, every stage)
//
// With a file name the stage's PDF or XLSX is kept there: for looking at the
// pages, and for the spreadsheet floor, which writes the same cells again.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_median.h"
#include "platform/report/layout_engine.h"
#include "platform/report/page_painter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/xlsx_exporter.h"

using namespace report;

namespace {

// Calls of extensions 400 at a time, made up from the row number.
class GeneratedCursor final : public DataCursor {
public:
    explicit GeneratedCursor(qint64 rows) : rows_(rows) {}
    // A name's position here is the field number that value() switches on: CallDateTime is 0,
    // CallCost_VAT is 9. The two have to change together.
    QStringList fieldNames() const override {
        return {"CallDateTime",    "CallType", "Extension", "ExtensionName", "NumberOut",
                "DestinationName", "PinCode",  "Duration",  "CallCost",      "CallCost_VAT"};
    }
    bool first() override {
        row_ = 0;
        return rows_ > 0;
    }
    // Moves first and tests afterwards: over 3 rows first() is true, next() is true twice and then
    // false, with row_ at 3.
    bool next() override { return ++row_ < rows_; }
    // Each value follows from row_ alone, so fields can be read in any order and more than once,
    // and a second cursor of the same size delivers the same rows.
    QVariant value(int field) const override {
        static const char* types[] = {"O", "I", "OT", "IT", "U"};
        const qint64 r = row_;
        switch (field) {
            case 0:
                return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(r * 37);
            case 1:
                return QString::fromLatin1(types[r % 5]);
            case 2:
                // Whole-number division: rows 0 to 399 are 2001, rows 400 to 799 are 2002. The
                // numbers never fall, so the rows of one extension lie together.
                return QString::number(2001 + r / 400);
            case 3:
                return QStringLiteral("Extension holder %1").arg(r / 400);
            case 4:
                // Six digits follow the prefix, scattered instead of rising: row 1 gives
                // 0821107919. 7919 shares no factor with 900000, so a number returns only after
                // 900000 rows.
                return QStringLiteral("0821%1").arg(100000 + (r * 7919) % 900000);
            case 5:
                return r % 3 ? QStringLiteral("Cape Town") : QStringLiteral("Mobile");
            case 6:
                return QStringLiteral("4455");
            case 7:
                return qint64(r % 1800);
            case 8:
                return 0.25 * double(r % 40);
            case 9:
                // The cost of field 8 with 15 % on top: row 39 gives 9.75 there and 11.2125 here.
                return 0.2875 * double(r % 40);
            default:
                return {};
        }
    }
    qint64 rowCount() const override { return rows_; }

private:
    qint64 rows_;
    qint64 row_ = 0;
};

// Peak resident memory since the last reset, in MB (Linux; -1 elsewhere).
double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Files under /proc report a size of 0, so the text is read whole and then split. "VmHWM:
    // 204800 kB" loses its six-character label, then its unit, and comes out as 200 MB.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Reads as peakMb() does, but takes VmRSS, the memory resident at this moment: the level to hold
// the later peaks against.
double currentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Writing 5 sets the kernel's high-water mark back to the memory resident now, not to 0, so a
// stage's peak still includes what is held from before. Without the reset a stage could show the
// peak of an earlier, hungrier one.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Names match in any letter case; an unknown one gives an invalid QVariant.
VariableSource variables() {
    return [](const QString& name) -> QVariant {
        if (name.compare(QLatin1String("CompanyName"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Bench Ltd");
        if (name.compare(QLatin1String("Level"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("9");
        return {};
    };
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // atoi turns text that is no number into 0, which becomes 1 here, so the row estimate below
    // never starts from zero pages.
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString kept = argc > 3 && !only.isEmpty() ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString keptPdf = only == QLatin1String("pdf") ? kept : QString();
    const QString keptXlsx = only == QLatin1String("xlsx") ? kept : QString();
    // "layout" matches neither check below, so naming it leaves just the layout and the preview,
    // which run whatever is named.
    const auto stage = [&](const char* name) {
        return only.isEmpty() || only == QLatin1String(name);
    };
    ReportTemplate tpl = ReportTemplate::load(QStringLiteral(KALVO_BENCH_TEMPLATE));
    LayoutOptions options;
    options.formatting.locale = QLocale(QLocale::English, QLocale::UnitedStates);

    // Rows per page of this template, measured on a short run.
    GeneratedCursor probe(5000);
    const auto small = LayoutEngine(tpl, options, variables()).run(probe);
    // If the 5000 probe rows fill 125 pages, 10000 pages need 400000 rows. The division is done in
    // double, so no fraction is lost before the end.
    const qint64 rows = qint64(double(pages) * 5000.0 / small->pageCount());
    std::printf("template %s, %lld rows for about %d pages\n",
                qPrintable(QFileInfo(KALVO_BENCH_TEMPLATE).fileName()),
                static_cast<long long>(rows), pages);
    std::printf("memory before layout: %.0f MB resident\n", currentMb());

    resetPeak();
    QElapsedTimer t;
    t.start();
    GeneratedCursor cursor(rows);
    const auto doc = LayoutEngine(tpl, options, variables()).run(cursor);
    const double layoutMs = double(t.nsecsElapsed()) / 1e6;
    // Pages per millisecond times 1000 is pages per second; milliseconds times 1000 over the rows
    // is microseconds a row.
    std::printf(
        "layout: %d pages in %.0f ms (%.0f pages/s, %.2f us/row), peak %.0f MB, spool %.0f MB on "
        "disk\n",
        doc->pageCount(), layoutMs, doc->pageCount() / layoutMs * 1000,
        layoutMs * 1000 / double(rows), peakMb(), double(doc->store().bytes()) / 1e6);

    // First page ready: read page 1 back and paint it at 100 %.
    QImage screen(QSize(794, 1123), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> firstPage;
    for (int i = 0; i < 15; ++i) {
        t.restart();
        // Steps of 997 spread the 15 reads over the document: with 10000 pages they are 0, 997,
        // 1994 and so on, wrapping at the end. The remainder keeps the index valid for short
        // documents too.
        const Page p = doc->page((i * 997) % doc->pageCount());
        screen.fill(Qt::white);
        QPainter painter(&screen);
        // Pixels per millimetre at 96 dpi, about 3.78: an A4 page of 210 by 297 mm just fills the
        // 794 by 1123 image.
        paintPage(painter, *doc, p, 96 / 25.4);
        painter.end();
        firstPage.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("preview: one page read and painted at 100 %%: median %.2f ms\n",
                median(firstPage));

    QTemporaryDir dir;
    if (stage("pdf")) {
        resetPeak();
        // The clock starts before the exporter is made, so its set-up counts as part of the stage.
        t.restart();
        PdfExporter pdf(QStringLiteral("Mirvo Pro®"), doc->title);
        const QString pdfPath =
            keptPdf.isEmpty() ? dir.filePath(QStringLiteral("bench.pdf")) : keptPdf;
        if (exportDocument(*doc, pdf, pdfPath) != ExportResult::Done) return 1;
        const double pdfMs = double(t.nsecsElapsed()) / 1e6;
        std::printf("PDF: %d pages in %.0f ms = %.0f pages/s, %.1f MB file, peak %.0f MB\n",
                    doc->pageCount(), pdfMs, doc->pageCount() / pdfMs * 1000,
                    double(QFileInfo(pdfPath).size()) / 1e6, peakMb());
        if (keptPdf.isEmpty()) QFile::remove(pdfPath);
    }

    if (stage("xlsx")) {
        // The laid-out document is still held here, so this peak is document and export together.
        resetPeak();
        t.restart();
        XlsxExporter xlsx;
        const QString xlsxPath =
            keptXlsx.isEmpty() ? dir.filePath(QStringLiteral("bench.xlsx")) : keptXlsx;
        if (exportDocument(*doc, xlsx, xlsxPath) != ExportResult::Done) return 1;
        const double xlsxMs = double(t.nsecsElapsed()) / 1e6;
        std::printf(
            "XLSX: %lld data lines (%d pages) in %.0f ms = %.0f lines/s, %.1f MB file, peak %.0f "
            "MB\n",
            static_cast<long long>(rows), doc->pageCount(), xlsxMs, double(rows) / xlsxMs * 1000,
            double(QFileInfo(xlsxPath).size()) / 1e6, peakMb());
    }
    return 0;
}
