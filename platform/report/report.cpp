#include "platform/report/report.h"

#include "platform/report/page_painter.h"

namespace report {

Report::Report() = default;
Report::~Report() = default;

void Report::load(const QString& path) {
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::load(path));
    doc_.reset();
}

void Report::loadFromData(const QByteArray& xml, const QString& fileName) {
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::parse(xml, fileName));
    doc_.reset();
}

bool Report::prepare(DataCursor& cursor, const ProgressCallback& progress) {
    doc_.reset();
    dataset_ = nullptr;
    if (!tpl_) throw TemplateError(QString(), 0, QStringLiteral("no template is loaded"));
    LayoutEngine engine(*tpl_, options_, variables_);
    doc_ = engine.run(cursor, progress);
    if (!doc_) return false;
    dataset_ = &cursor;
    return true;
}

void Report::showPreview(QWidget* parent, PreviewServices& services, const ModalRunner& runModal,
                         const PreviewOptions& options) {
    if (!doc_) return;
    installFontSubstitutes();
    PreviewDialog dialog(doc_, dataset_, services, options, parent);
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
}

}  // namespace report
