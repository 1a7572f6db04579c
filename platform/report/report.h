#pragma once

#include <memory>

#include "platform/report/data_cursor.h"
#include "platform/report/document.h"
#include "platform/report/layout.h"
#include "platform/report/preview_dialog.h"
#include "platform/report/preview_services.h"
#include "platform/report/report_template.h"

class QWidget;

namespace report {

// One report run as a window uses it:
//
//   report::Report rpt;
//   rpt.load(folder + "reports/Report_ExtOverview.fr3");   // throws TemplateError
//   rpt.setVariables([&](const QString& name) -> QVariant { ... });
//   report::ResultCursor rows(result);
//   if (rpt.prepare(rows, progress)) rpt.showPreview(this, services);
//
// The cursor must outlive the preview, whose CSV export reads it again.
class Report {
public:
    Report();
    ~Report();

    // Both throw TemplateError and leave the report as it was.
    void load(const QString& path);
    void loadFromData(const QByteArray& xml, const QString& fileName);
    bool isLoaded() const { return tpl_ != nullptr; }
    const ReportTemplate& reportTemplate() const { return *tpl_; }

    void setVariables(VariableSource variables) { variables_ = std::move(variables); }
    void setOptions(LayoutOptions options) { options_ = std::move(options); }
    const LayoutOptions& options() const { return options_; }

    // Lays the report out over `cursor`, replacing any earlier result.
    // False when `progress` stopped it (no document is kept then). Throws
    // TemplateError for names the dataset leaves unresolvable, and
    // std::runtime_error when the temporary folder cannot take the pages.
    bool prepare(DataCursor& cursor, const ProgressCallback& progress = {});
    std::shared_ptr<const ReportDocument> document() const { return doc_; }

    // Shows the modal preview of the prepared report; returns when it closes.
    void showPreview(QWidget* parent, PreviewServices& services,
                     const PreviewOptions& options = {});
    // The same with the desktop's own dialogs.
    void showPreview(QWidget* parent, const PreviewOptions& options = {});

private:
    std::unique_ptr<ReportTemplate> tpl_;
    VariableSource variables_;
    LayoutOptions options_;
    std::shared_ptr<ReportDocument> doc_;
    DataCursor* dataset_ = nullptr;
};

}  // namespace report
