/*
 * Prints a laid-out report through the table of functions that the print module hands out, so the
 * printer's own members are not called here. printApi() fetches the table, setUpPrinter() prepares
 * the printer, and printDocument() paints the chosen pages one after another with a single
 * painter.
 */
#include "platform/report/printing.h"

#include <QPainter>

#include "platform/os/module_loader.h"
#include "platform/report/page_painter.h"
#include "platform/report/pdf_exporter.h"
#include "platform/report/print_api.h"

namespace report {

const Print_Api* printApi(QString* error) {
    auto* api = os::moduleFunction<Kalvo_Print_Api>(QStringLiteral(KALVO_PRINT_MODULE),
                                                    KALVO_PRINT_API, error);
    return api ? api() : nullptr;
}

// Without the module the printer stays as it is and nothing is reported; printDocument() gives the
// reason.
void setUpPrinter(QPrinter& printer, const ReportDocument& doc) {
    if (const Print_Api* api = printApi(nullptr))
        api->setUp(printer, pageLayoutOf(doc.pageSetup), doc.title);
}

ExportResult printDocument(const ReportDocument& doc, QPrinter& printer,
                           const ExportProgress& progress, QString* error) {
    QString missing;
    const Print_Api* api = printApi(&missing);
    if (!api) {
        if (error) *error = missing;
        return ExportResult::Failed;
    }
    int first = 1, last = doc.pageCount();
    api->pageRange(printer, doc.pageCount(), &first, &last);
    QPainter painter;
    if (!painter.begin(api->device(printer))) {
        if (error) *error = QStringLiteral("The printer cannot be opened.");
        return ExportResult::Failed;
    }
    // Dots per inch over 25.4 mm per inch: 600 dpi gives about 23.6 pixels per mm.
    const double pixelsPerMm = api->resolution(printer) / 25.4;
    for (int p = first; p <= last; ++p) {
        // begin() has already opened the first sheet, so pages 3 to 5 need two calls.
        if (p > first && !api->newPage(printer)) {
            if (error) *error = QStringLiteral("The printer did not take the next page.");
            painter.end();
            return ExportResult::Failed;
        }
        paintPage(painter, doc, doc.page(p - 1), pixelsPerMm);
        if (progress && !progress(p - first + 1, last - first + 1)) {
            // Aborted before end(), which would otherwise complete the job.
            api->abort(printer);
            painter.end();
            return ExportResult::Cancelled;
        }
    }
    painter.end();
    return ExportResult::Done;
}

}  // namespace report
