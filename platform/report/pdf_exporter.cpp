#include "platform/report/pdf_exporter.h"

#include "platform/report/page_painter.h"

namespace report {

QPageLayout pageLayoutOf(const PageSetup& setup) {
    const double shortSide = std::min(setup.width, setup.height);
    const double longSide = std::max(setup.width, setup.height);
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Millimeter);
    const auto orientation =
        setup.width > setup.height ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

PdfExporter::PdfExporter(QString creator, QString title)
    : creator_(std::move(creator)), title_(std::move(title)) {}

PdfExporter::~PdfExporter() {
    if (painter_ && painter_->isActive()) painter_->end();
}

bool PdfExporter::begin(const ReportDocument& document, const QString& path) {
    doc_ = &document;
    writer_ = std::make_unique<QPdfWriter>(path);
    writer_->setCreator(creator_);
    writer_->setTitle(title_);
    writer_->setResolution(600);
    writer_->setPageLayout(pageLayoutOf(document.pageSetup));
    painter_ = std::make_unique<QPainter>();
    firstPage_ = true;
    if (!painter_->begin(writer_.get())) {
        error_ = QStringLiteral("The file \"%1\" cannot be written.").arg(path);
        return false;
    }
    return true;
}

bool PdfExporter::addPage(const Page& page) {
    if (!firstPage_ && !writer_->newPage()) {
        error_ = QStringLiteral("The PDF file could not take another page.");
        return false;
    }
    firstPage_ = false;
    paintPage(*painter_, *doc_, page, writer_->resolution() / 25.4);
    return true;
}

bool PdfExporter::finish() {
    if (painter_ && painter_->isActive() && !painter_->end()) {
        error_ = QStringLiteral("The PDF file could not be completed.");
        return false;
    }
    return true;
}

}  // namespace report
