// The Extension Overview report end to end: "Run Report" to the first page
// ready for the preview, and on to the PDF written. Prints two lines of
// milliseconds (median of the runs): "first-page <ms>" and "pdf <ms>".
//
// Run by scripts/bench: bench_report_run PROGRAM_FOLDER PORT DATABASE USER RUNS [KEEP_PDF]

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "platform/report/exporter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/report_document.h"
#include "remote_client/report_windows/Report_Date_Range.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/SettingsFiles.h"
#include "remote_client/startup/Startup.h"

namespace {
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_report_run PROGRAM_FOLDER PORT DATABASE USER RUNS\n");
        return 2;
    }
    QApplication app(argc, argv);
    AppContext context;
    startup::Init_Globals(context, QString::fromLocal8Bit(argv[1]));
    context.values.Session_Tag = startup::Generate_Session_Tag();
    db::ConnectOptions options;
    options.port = QByteArray(argv[2]).toInt();
    options.database = QString::fromLocal8Bit(argv[3]);
    options.user = QString::fromLocal8Bit(argv[4]);
    context.session().open(options);
    // The currency symbol and VAT of the workstation, as the program reads them.
    settings_files::Read_Local_Setup_File(context);
    const int runs = QByteArray(argv[5]).toInt();

    QTemporaryDir out;
    std::vector<double> firstPage, pdf;
    QElapsedTimer clock;
    context.Show_Modal = [&](QDialog&) {
        firstPage.push_back(clock.nsecsElapsed() / 1e6);
        return 0;
    };
    for (int i = 0; i < runs; ++i) {
        TfrmReport_ExtOverview window(context);
        window.dateRange()->setRange(
            {QStringLiteral("2009-01-01 00:00"), QStringLiteral("2099-12-31 23:59")});
        clock.start();
        window.btnRunClick();
        auto document = window.lastDocument();
        if (!document) return 1;
        report::PdfExporter exporter(QStringLiteral("Mirvo Pro®"), document->title);
        const QString path =
            argc > 6 ? QString::fromLocal8Bit(argv[6]) : out.filePath(QStringLiteral("r.pdf"));
        if (report::exportDocument(*document, exporter, path) != report::ExportResult::Done)
            return 1;
        pdf.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("first-page %.1f\npdf %.1f\n", median(firstPage), median(pdf));
    return 0;
}
