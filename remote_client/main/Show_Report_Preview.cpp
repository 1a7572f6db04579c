/*
 * Gives every preview the same workstation settings, PDF details and message boxes.
 * Show_Report_Preview gathers the options and, if the caller brings no services, makes its own for
 * the length of the call. Those services read the export folder when built and write it back when
 * destroyed.
 */
#include "remote_client/main/Show_Report_Preview.h"

#include <optional>

#include "platform/report/report.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/placement_store.h"
#include "remote_client/startup/AppContext.h"

namespace {
const QString Export_Settings_File = QStringLiteral("Report_Export.ini");
const QString Export_Folder_Key = QStringLiteral("Export/Folder");
}  // namespace

// Sets just these two options; whatever else the caller put in `options` stays as it was.
void Apply_Workstation_Layout(const AppContext& context, report::LayoutOptions& options) {
    options.now = context.now();
    options.formatting.currencySymbol = context.values.Currency_Symbol;
}

report::ExportSettings Program_Export_Settings() {
    report::ExportSettings s;
    s.pdfCreator = QStringLiteral("Mirvo Pro®");
    s.pdfAuthor = QStringLiteral("Kalvo ®");
    s.pdfSubject = QStringLiteral("Mirvo Pro® PDF export");
    s.openPdfAfterExport = true;
    return s;
}

Program_Preview_Services::Program_Preview_Services(AppContext& context) : context_(context) {
    setStartFolder(PlacementStore(Export_Settings_File).value(Export_Folder_Key).toString());
    // Taken from lastFolder(), not from the stored text, so the destructor compares two values
    // from the same getter.
    start_ = lastFolder();
}

Program_Preview_Services::~Program_Preview_Services() {
    // The file is written only when the folder changed: starting in D:/A and exporting to D:/B
    // stores D:/B, while staying in D:/A writes nothing.
    if (lastFolder() == start_) return;
    PlacementStore store(Export_Settings_File);
    store.setValue(Export_Folder_Key, lastFolder());
    store.sync(context_.dialogs);
}

void Program_Preview_Services::showError(QWidget* parent, const QString& text) {
    if (context_.dialogs)
        context_.dialogs->error(text, parent);
    else
        DesktopPreviewServices::showError(parent, text);
}

void Program_Preview_Services::showInformation(QWidget* parent, const QString& text) {
    if (context_.dialogs)
        context_.dialogs->information(text, parent);
    else
        DesktopPreviewServices::showInformation(parent, text);
}

void Show_Report_Preview(AppContext& context, report::Report& rpt, QWidget* parent,
                         report::PreviewServices* services) {
    report::PreviewOptions options;
    options.windowTitle = rpt.reportTemplate().title;
    options.exports = Program_Export_Settings();
    // Declared outside the `if` so that the services outlive the modal preview; their destructor
    // then stores the folder on return.
    std::optional<Program_Preview_Services> own;
    if (!services) services = &own.emplace(context);
    rpt.showPreview(parent, *services, context.Show_Modal, options);
}
