// One report end to end (the Extension Overview unless another is named):
// "Run Report" clicked to the preview dialog handed to the modal runner
// (the first page shown), to the preview's last page laid out, and on to
// the PDF written. Prints milliseconds (median of the runs), the process's
// peak memory over those runs, and the layout alone over the same rows laid
// out again: "first-page <ms>", "layout-end <ms>", "pdf <ms>", "pages <n>",
// "rows <n>", "peak-rss-kib <n>", "layout-us-row <us>".
//
// Run by scripts/bench:
//   bench_report_run [--whole] PROGRAM_FOLDER PORT DATABASE USER RUNS [REPORT [KEEP_PDF]]
// REPORT: ExtOverview, ExtDetail, ExtTop, PinTop, DepDetailed, BusyHour, TrunkUsage,
// CompanyTop (the longest calls, N = 50).
//
// Around the first run the session logs its statements (as a superuser) and
// sends "SELECT 'kalvo-bench-begin'" before and "SELECT 'kalvo-bench-end'"
// after, so that the server log shows which statements the run sent (the
// bench replays them through psql).
// --whole: one run as a headless run would do it, nothing else (no markers,
// no second layout, no output), for timing the whole process from outside.
// BENCH_REPORT_FROM / BENCH_REPORT_TO ("yyyy-MM-dd hh:mm") narrow the range
// (default 2009-01-01 00:00 to 2099-12-31 23:59); BENCH_REPORT_NO_PDF=1
// stops each run at the preview's last page laid out (no PDF, no second
// layout: "pdf" and "layout-us-row" print 0); BENCH_REPORT_REPLICA_PORT
// reads from a standby on that port.

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#if __has_include(<sys/resource.h>)
#include <sys/resource.h>
#endif

#include "bench/bench_median.h"
#include "platform/report/exporter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/preview_dialog.h"
#include "platform/report/report.h"
#include "platform/report/report_document.h"
#include "platform/report/result_cursor.h"
#include "remote_client/main/Modal_Windows.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Settings_Files.h"
#include "remote_client/startup/Startup.h"

namespace {
// The report's range: every call unless the bench names one.
Report_Date_Range benchRange() {
    const QString from = qEnvironmentVariable("BENCH_REPORT_FROM");
    const QString to = qEnvironmentVariable("BENCH_REPORT_TO");
    return {from.isEmpty() ? QStringLiteral("2009-01-01 00:00") : from,
            to.isEmpty() ? QStringLiteral("2099-12-31 23:59") : to};
}

long peakRssKib() {
#if __has_include(<sys/resource.h>)
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
#else
    return 0;
#endif
}

std::unique_ptr<TReport_Window> makeReport(const QString& name, AppContext& context) {
    if (name == QLatin1String("ExtDetail")) return std::make_unique<TfrmReport_ExtDetail>(context);
    if (name == QLatin1String("ExtTop")) return std::make_unique<TfrmReport_ExtSummary>(context);
    if (name == QLatin1String("PinTop")) return std::make_unique<TfrmReport_TopPin>(context);
    if (name == QLatin1String("DepDetailed"))
        return std::make_unique<TfrmReport_DepDetailed>(context);
    if (name == QLatin1String("BusyHour")) return std::make_unique<TfrmReport_BusyHour>(context);
    if (name == QLatin1String("TrunkUsage"))
        return std::make_unique<TfrmReport_TrunkUsage>(context);
    if (name == QLatin1String("CompanyTop")) return std::make_unique<TfrmReport_TopReport>(context);
    if (name == QLatin1String("ExtOverview"))
        return std::make_unique<TfrmReport_ExtOverview>(context);
    return nullptr;
}

// The report's own layout over rows already read: the template, variables
// and workstation options of the window's run. Microseconds a row.
double layoutMicrosecondsPerRow(AppContext& context, TReport_Window& window) {
    const db::Result& rows = window.lastRows();
    if (rows.rows() == 0) return 0;
    report::Report rpt;
    rpt.load(Report_Template_Path(context, window.info().templateFile));
    rpt.setVariables([&window](const QString& name) { return window.Report_Variable(name); });
    report::LayoutOptions options = rpt.options();
    Apply_Workstation_Layout(context, options);
    rpt.setOptions(options);
    report::ResultCursor cursor(rows);
    QElapsedTimer clock;
    clock.start();
    rpt.prepare(cursor);
    return clock.nsecsElapsed() / 1e3 / rows.rows();
}

}  // namespace

int main(int argc, char** argv) {
    const bool whole = argc > 1 && QByteArray(argv[1]) == "--whole";
    if (whole) {
        --argc;
        ++argv;
    }
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: bench_report_run [--whole] PROGRAM_FOLDER PORT DATABASE USER RUNS "
                     "[REPORT [KEEP_PDF]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    AppContext context;
    Use_Modal_Windows(context);
    startup::Init_Globals(context, QString::fromLocal8Bit(argv[1]));
    context.values.Session_Tag = startup::Generate_Session_Tag();
    db::ConnectOptions options;
    options.port = QByteArray(argv[2]).toInt();
    options.database = QString::fromLocal8Bit(argv[3]);
    options.user = QString::fromLocal8Bit(argv[4]);
    context.session().open(options);
    // BENCH_REPORT_REPLICA_PORT: the reads go to a streaming standby there,
    // as the [Reports] setting sends them (writes stay on PORT).
    if (const int replica = qEnvironmentVariableIntValue("BENCH_REPORT_REPLICA_PORT")) {
        db::ConnectOptions reports = options;
        reports.port = replica;
        context.Set_Report_Server(reports);
    }
    // The currency symbol and VAT of the workstation, as the program reads them.
    settings_files::Read_Local_Setup_File(context);
    const int runs = whole ? 1 : QByteArray(argv[5]).toInt();

    const QString report =
        argc > 6 ? QString::fromLocal8Bit(argv[6]) : QStringLiteral("ExtOverview");
    context.values.Password_Level = 9;
    const bool noPdf = qEnvironmentVariable("BENCH_REPORT_NO_PDF") == QLatin1String("1");
    QTemporaryDir out;
    int pages = 0;
    std::vector<double> firstPage, layoutEnd, pdf;
    QElapsedTimer clock;
    context.Show_Modal = [&](QDialog& d) {
        firstPage.push_back(clock.nsecsElapsed() / 1e6);
        // The preview lays out what is left while it is open; its exports
        // wait for that end, as this one does.
        if (auto* preview = qobject_cast<report::PreviewDialog*>(&d)) preview->waitForLayout();
        layoutEnd.push_back(clock.nsecsElapsed() / 1e6);
        return 0;
    };
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<TReport_Window> made = makeReport(report, context);
        if (!made) return 2;
        TReport_Window& window = *made;
        window.dateRange()->setRange(benchRange());
        if (i == 0 && !whole) {
            // A superuser's session can have its statements logged; any other
            // only gets the markers.
            try {
                context.session().exec(QStringLiteral("SET log_statement = 'all'"));
            } catch (const db::Error&) {
            }
            context.session().exec(QStringLiteral("SELECT 'kalvo-bench-begin'"));
        }
        clock.start();
        window.btnRunClick();
        auto document = window.lastDocument();
        if (!document) return 1;
        pages = document->pageCount();
        if (!noPdf) {
            report::PdfExporter exporter(QStringLiteral("Mirvo Pro®"), document->title);
            const QString path =
                argc > 7 ? QString::fromLocal8Bit(argv[7]) : out.filePath(QStringLiteral("r.pdf"));
            if (report::exportDocument(*document, exporter, path) != report::ExportResult::Done)
                return 1;
        }
        pdf.push_back(noPdf ? 0 : clock.nsecsElapsed() / 1e6);
        if (i == 0 && !whole) {
            context.session().exec(QStringLiteral("SELECT 'kalvo-bench-end'"));
            context.session().exec(QStringLiteral("RESET log_statement"));
        }
    }
    if (whole) return 0;
    const long peak = peakRssKib();
    const double firstMs = median(firstPage), layoutEndMs = median(layoutEnd), pdfMs = median(pdf);
    if (noPdf) {
        std::printf(
            "first-page %.1f\nlayout-end %.1f\npdf 0\npages %d\nrows 0\npeak-rss-kib %ld\n"
            "layout-us-row 0\n",
            firstMs, layoutEndMs, pages, peak);
        return 0;
    }
    context.Show_Modal = [](QDialog&) { return 0; };
    // Once more with the rows kept, for the layout alone (after the memory
    // figure: the kept rows are not the run's).
    std::unique_ptr<TReport_Window> again = makeReport(report, context);
    again->dateRange()->setRange(benchRange());
    again->setKeepRows(true);
    again->btnRunClick();
    const double layout = layoutMicrosecondsPerRow(context, *again);
    std::printf(
        "first-page %.1f\nlayout-end %.1f\npdf %.1f\npages %d\nrows %d\npeak-rss-kib %ld\n"
        "layout-us-row %.2f\n",
        firstMs, layoutEndMs, pdfMs, pages, again->lastRows().rows(), peak, layout);
    return 0;
}
