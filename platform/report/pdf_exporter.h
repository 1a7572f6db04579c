#pragma once

#include <QPainter>
#include <QPdfWriter>
#include <memory>

#include "platform/report/exporter.h"

namespace report {

// Pages as a PDF file; the text stays text, so it can be searched and copied.
class PdfExporter final : public Exporter {
  public:
    // `creator` and `title` go to the document information.
    PdfExporter(QString creator, QString title);
    ~PdfExporter() override;

    bool begin(const ReportDocument& document, const QString& path) override;
    bool addPage(const Page& page) override;
    bool finish() override;
    QString errorString() const override { return error_; }

  private:
    QString creator_, title_, error_;
    const ReportDocument* doc_ = nullptr;
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QPainter> painter_;
    bool firstPage_ = true;
};

// The page layout of a document for a printer or a PDF writer: its paper,
// its orientation, no margins (the template's are part of the page).
QPageLayout pageLayoutOf(const PageSetup& setup);

}  // namespace report
