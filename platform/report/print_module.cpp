// The module kalvo_print: the printer and its dialog, for the report engine.

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "platform/report/print_api.h"

#ifdef _WIN32
#define KALVO_MODULE_EXPORT __declspec(dllexport)
#else
#define KALVO_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// The printer is made and deleted inside this module, so both ends of its life use the same
// runtime heap. HighResolution makes device pixels fine, so callers must scale by resolution().
QPrinter* newPrinter() {
    return new QPrinter(QPrinter::HighResolution);
}

void deletePrinter(QPrinter* printer) {
    delete printer;
}

// The whole sheet is the painting area: the template's margins are part of
// the page.
void setUp(QPrinter& printer, const QPageLayout& layout, const QString& jobName) {
    printer.setPageLayout(layout);
    printer.setFullPage(true);
    printer.setDocName(jobName);
}

// The dialog stores the user's choice in the printer itself, which is where pageRange() reads it
// afterwards.
bool choose(QWidget* parent, QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount);
    dialog.setFromTo(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return dialog.exec() == QDialog::Accepted;
}

// Gives a 1-based, inclusive range. In a report of 10 pages, a choice of 8 to 20 becomes 8 to 10,
// and 3 with no end (0) becomes 3 to 10.
void pageRange(const QPrinter& printer, int pageCount, int* first, int* last) {
    *first = 1;
    *last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        *first = std::max(1, printer.fromPage());
        *last = std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount);
    }
}

QPaintDevice* device(QPrinter& printer) {
    return &printer;
}

int resolution(const QPrinter& printer) {
    return printer.resolution();
}

bool newPage(QPrinter& printer) {
    return printer.newPage();
}

void abortJob(QPrinter& printer) {
    printer.abort();
}

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up by its plain text. The table is
// filled by position: the order here must follow the members of Print_Api.
extern "C" KALVO_MODULE_EXPORT const report::Print_Api* kalvo_print_api() {
    static const report::Print_Api api{&newPrinter, &deletePrinter, &setUp,   &choose,  &pageRange,
                                       &device,     &resolution,    &newPage, &abortJob};
    return &api;
}
