#pragma once

#include <QString>

#include "platform/report/exporter.h"

class QPrinter;

namespace report {

// Prepares a printer for the document: its paper and orientation, the
// whole sheet as the painting area (the template's margins are part of the
// page), the report's title as the job name.
void setUpPrinter(QPrinter& printer, const ReportDocument& document);

// Prints the printer's chosen page range (all pages when none is chosen).
ExportResult printDocument(const ReportDocument& document, QPrinter& printer,
                           const ExportProgress& progress = {}, QString* error = nullptr);

}  // namespace report
