/*
 * Takes an exporter through a range of pages in order: begin, the pages one by one, then finish. A
 * failed call, or a progress callback that answers false, leads to abort and ends the run.
 */
#include "platform/report/exporter.h"

namespace report {

ExportResult exportDocument(const ReportDocument& doc, Exporter& exporter, const QString& path,
                            const ExportProgress& progress, QString* error, int from, int to) {
    const int total = doc.pageCount();
    const int first = from > 0 ? from : 1;
    const int last = to > 0 ? std::min(to, total) : total;
    const auto failed = [&] {
        // Read before abort(), since errorString() speaks of the last call.
        if (error) *error = exporter.errorString();
        exporter.abort();
        return ExportResult::Failed;
    };
    if (!exporter.begin(doc, path)) return failed();
    for (int p = first; p <= last; ++p) {
        if (!exporter.addPageOf(doc, p - 1)) return failed();
        // Pages 3 to 5 report 1, 2 and 3 of 3.
        if (progress && !progress(p - first + 1, last - first + 1)) {
            exporter.abort();
            return ExportResult::Cancelled;
        }
    }
    if (!exporter.finish()) return failed();
    return ExportResult::Done;
}

}  // namespace report
