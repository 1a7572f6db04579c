/*
 * Prints a laid-out report by painting its chosen pages one after another on a printer that
 * setUpPrinter has prepared beforehand.
 */
#include "platform/report/printing.h"

#include <QPainter>
#include <QPrinter>

#include "platform/report/page_painter.h"
#include "platform/report/pdf_exporter.h"

namespace report {

void setUpPrinter(QPrinter& printer, const ReportDocument& doc) {
    printer.setPageLayout(pageLayoutOf(doc.pageSetup));
    printer.setFullPage(true);
    printer.setDocName(doc.title);
}

ExportResult printDocument(const ReportDocument& doc, QPrinter& printer,
                           const ExportProgress& progress, QString* error) {
    const int total = doc.pageCount();
    // Of 10 pages, a chosen range of 3 to 20 prints 3 to 10; a range without an end runs to the
    // last page.
    int first = 1, last = total;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(total, printer.toPage() > 0 ? printer.toPage() : total);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error) *error = QStringLiteral("The printer cannot be opened.");
        return ExportResult::Failed;
    }
    // An inch has 25.4 mm, so 600 dpi gives about 23.6 pixels per mm.
    const double pixelsPerMm = printer.resolution() / 25.4;
    for (int p = first; p <= last; ++p) {
        // begin has already opened the first page, so newPage is called only between pages.
        if (p > first && !printer.newPage()) {
            if (error) *error = QStringLiteral("The printer did not take the next page.");
            painter.end();
            return ExportResult::Failed;
        }
        paintPage(painter, doc, doc.page(p - 1), pixelsPerMm);
        if (progress && !progress(p - first + 1, last - first + 1)) {
            // Aborted before the painter ends, as ending it would complete the job.
            printer.abort();
            painter.end();
            return ExportResult::Cancelled;
        }
    }
    painter.end();
    return ExportResult::Done;
}

}  // namespace report
