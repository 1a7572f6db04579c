#pragma once

#include "platform/report/preview_services.h"

class AppContext;
class QWidget;

namespace report {
struct ExportSettings;
class Report;
struct LayoutOptions;
}  // namespace report

// How the program shows a report it has laid out, whichever window ran it:
// the workstation's clock and currency in the layout, its own message boxes
// (which tests answer), the export folder kept between runs, what its PDFs
// say of the program, and the preview opened through the context's modal
// runner. Report windows and the reference lists' printed lists both go
// through here, so every preview behaves alike.

// The layout options of a report run at this workstation.
void Apply_Workstation_Layout(const AppContext& context, report::LayoutOptions& options);

// What every exported PDF says of the program.
report::ExportSettings Program_Export_Settings();

// The desktop's file dialogs with the program's message boxes; the folder the
// save dialogs start in is read from, and kept in, "Report_Export.ini".
class Program_Preview_Services final : public report::DesktopPreviewServices {
public:
    explicit Program_Preview_Services(AppContext& context);
    ~Program_Preview_Services() override;
    void showError(QWidget* parent, const QString& text) override;
    void showInformation(QWidget* parent, const QString& text) override;

private:
    AppContext& context_;
    QString start_;
};

// Shows a prepared report's preview, modally through the context, with the
// given services (the program's own when null). Returns when it closes.
void Show_Report_Preview(AppContext& context, report::Report& rpt, QWidget* parent,
                         report::PreviewServices* services = nullptr);
