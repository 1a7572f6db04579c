#pragma once

#include <QPageLayout>
#include <memory>

#include "platform/report/exporter.h"

namespace report {

// Pages as a PDF file; the text stays text, so it can be searched and copied.
// The page content is written here rather than through QPdfWriter, which
// places every glyph with a command of its own and is several times slower
// on long reports; the pages are placed exactly as paintPage places them.
// Pages are built and compressed on worker threads, a few ahead of the one
// being written, and written in their order. Pages may be added while the
// layout still runs: a text showing the total page count is then drawn as
// a form that finish() fills in, and the page looks as it would inline.
class PdfExporter final : public Exporter {
public:
    // `creator` and `title` go to the document information.
    PdfExporter(QString creator, QString title);
    // Optional further document information.
    void setAuthor(QString author) { author_ = std::move(author); }
    void setSubject(QString subject) { subject_ = std::move(subject); }
    // How many threads build and compress pages while the pages before them
    // are written: -1 (the default) as the machine allows, 0 none (each
    // page on the calling thread). The file is the same either way.
    void setPageThreads(int threads) { threads_ = threads; }
    ~PdfExporter() override;

    bool begin(const ReportDocument& document, const QString& path) override;
    bool addPage(const Page& page) override;
    // The page is read on the thread that builds it.
    bool addPageOf(const ReportDocument& document, int index) override;
    bool finish() override;
    void abort() override;
    QString errorString() const override { return error_; }

private:
    struct Writer;
    QString creator_, title_, author_, subject_, error_;
    int threads_ = -1;
    std::unique_ptr<Writer> writer_;
};

// The page layout of a document for a printer or a PDF writer: its paper,
// its orientation, no margins (the template's are part of the page).
QPageLayout pageLayoutOf(const PageSetup& setup);

}  // namespace report
