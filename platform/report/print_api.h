#pragma once

#include <QString>

class QPageLayout;
class QPaintDevice;
class QPrinter;
class QWidget;

// The printer and its dialog (Qt Print Support), reached through the module
// kalvo_print, which is loaded the first time a report is printed, so a
// start never maps the library. The pages themselves are painted by the
// engine on the printer's paint device.
namespace report {

struct Print_Api {
    QPrinter* (*newPrinter)();  // the default printer, at high resolution
    void (*deletePrinter)(QPrinter* printer);
    void (*setUp)(QPrinter& printer, const QPageLayout& layout, const QString& jobName);
    // The printer dialog with pages 1 to pageCount; false when cancelled.
    bool (*choose)(QWidget* parent, QPrinter& printer, int pageCount);
    // The range chosen, within 1 to pageCount (all pages when none is chosen).
    void (*pageRange)(const QPrinter& printer, int pageCount, int* first, int* last);
    QPaintDevice* (*device)(QPrinter& printer);
    int (*resolution)(const QPrinter& printer);
    bool (*newPage)(QPrinter& printer);
    void (*abort)(QPrinter& printer);
};

// The module's functions, loaded on first use; null, with the reason in
// `error`, when the module cannot be loaded.
const Print_Api* printApi(QString* error);

}  // namespace report

#define KALVO_PRINT_MODULE "kalvo_print"
#define KALVO_PRINT_API "kalvo_print_api"
using Kalvo_Print_Api = const report::Print_Api*();
