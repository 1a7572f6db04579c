#pragma once

#include <QString>
#include <functional>

#include "platform/report/report_document.h"

namespace report {

// Called after each page with the pages done and the total; false stops.
using ExportProgress = std::function<bool(int done, int total)>;

// A file format the laid-out pages stream into, one page at a time, so an
// export of any length holds one page in memory.
class Exporter {
public:
    virtual ~Exporter() = default;
    virtual bool begin(const ReportDocument& document, const QString& path) = 0;
    virtual bool addPage(const Page& page) = 0;
    // Page `index` (0-based) of `document`: read here by default; a writer
    // that builds pages on threads of its own may read it there.
    virtual bool addPageOf(const ReportDocument& document, int index) {
        return addPage(document.page(index));
    }
    virtual bool finish() = 0;
    // Drops what was written since begin(); a file that was at the path
    // before stays as it was.
    virtual void abort() = 0;
    // Why the last call failed.
    virtual QString errorString() const = 0;
};

enum class ExportResult { Done, Cancelled, Failed };

// Streams the pages `from` to `to` (1-based, inclusive; 0 for all) into the
// exporter. The exporters write beside the target and replace it only when
// the whole file is written: a cancelled or failed export leaves no partial
// file and any earlier file at the path as it was.
ExportResult exportDocument(const ReportDocument& document, Exporter& exporter, const QString& path,
                            const ExportProgress& progress = {}, QString* error = nullptr,
                            int from = 0, int to = 0);

}  // namespace report
