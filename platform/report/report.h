#pragma once

#include <functional>
#include <memory>

#include "platform/report/data_cursor.h"
#include "platform/report/layout_engine.h"
#include "platform/report/preview_options.h"
#include "platform/report/preview_services.h"
#include "platform/report/report_document.h"
#include "platform/report/report_template.h"

class QDialog;
class QWidget;

namespace report {

// Runs a dialog modally and returns its result: the program's own runner,
// so that a test can drive the preview and close it instead of blocking.
using ModalRunner = std::function<int(QDialog&)>;

// One report run as a window uses it, the only way to a preview:
//
//   report::Report rpt;
//   rpt.load(folder + "reports/Report_ExtOverview.fr3");   // throws TemplateError
//   rpt.setVariables([&](const QString& name) -> QVariant { ... });
//   rpt.setOptions(options);          // the program's clock and currency symbol
//   report::ResultCursor rows(result);
//   if (rpt.prepare(rows, progress)) rpt.showPreview(this, services, runModal, preview);
//
// or, for a long report read as it is laid out, prepareFirstPage() in place
// of prepare(): the preview then opens at the first page and the layout
// goes on while it is open (see showPreview).
//
// The cursor must outlive the preview, whose CSV export reads it again,
// with the fields the template's <dataExport> names written by its
// expressions (so a masked code stays masked in the file).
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
    // std::runtime_error (its text fit to show) when the temporary folder
    // cannot take the pages.
    bool prepare(DataCursor& cursor, const ProgressCallback& progress = {});
    // As prepare, but stops once the first page is finished (or the rows
    // end first); the rest is laid out by finishLayout() or by the preview.
    // `progress` is called on until the layout ends, also from the preview.
    bool prepareFirstPage(DataCursor& cursor, const ProgressCallback& progress = {});
    // Lays out what is left; false when progress stopped it (no document is
    // kept then). Throws what prepare() throws, and what the cursor throws
    // from a read (db::Error for a failed or cancelled fetch).
    bool finishLayout();
    // The same, calling `laidOut` with the document after every few hundred
    // rows and after the last, so a writer can take each page as soon as
    // it is finished (PdfExporter::addPageOf) while the rest is laid out;
    // what `laidOut` throws ends the layout as a failed read does.
    bool finishLayout(const std::function<void(const ReportDocument&)>& laidOut);
    // Takes `cursor` as the dataset for exportData() alone, laying out no
    // pages (document() stays null): a run that writes only the data.
    void prepareData(DataCursor& cursor);
    bool layoutFinished() const { return finished_; }
    // The pages laid out so far: the whole report once layoutFinished().
    std::shared_ptr<const ReportDocument> document() const { return doc_; }

    // Shows the prepared report's preview through `runModal` (QDialog::exec
    // when empty), with the caller's file dialogs, desktop and export
    // settings; returns when it closes. Does nothing before prepare().
    // A layout begun by prepareFirstPage() goes on while the preview is
    // open, a slice at a time between the preview's events; closing the
    // preview first stops it, leaving the pages laid out so far. A failure
    // of that layout closes the preview and is thrown from here.
    void showPreview(QWidget* parent, PreviewServices& services, const ModalRunner& runModal = {},
                     const PreviewOptions& options = {});

    // Writes the prepared report's dataset as the preview's CSV export does
    // (the <dataExport> fields by their expressions), after prepare() or
    // prepareData(). False with `error` set when the file cannot be written
    // or nothing is prepared.
    bool exportData(const QString& path, QString* error = nullptr);

private:
    class ExportCursor;
    // The rows a CSV file gets: the template's <dataExport> fields written by
    // their expressions over the dataset; null where the template names none
    // (the dataset is written as it is) or nothing is prepared.
    std::unique_ptr<ExportCursor> exportedRows();
    // Lays out a slice (a few tens of milliseconds) or, with `toEnd`, all
    // that is left; true while more remains.
    bool layoutMore(bool toEnd, const std::function<void(const ReportDocument&)>& laidOut = {});
    std::unique_ptr<LayoutEngine> engine_;
    bool finished_ = false;
    std::unique_ptr<ReportTemplate> tpl_;
    VariableSource variables_;
    LayoutOptions options_;
    std::shared_ptr<ReportDocument> doc_;
    DataCursor* dataset_ = nullptr;
};

}  // namespace report
