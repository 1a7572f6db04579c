#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/db/session.h"

class AppContext;
class BusyCursor;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class Report_Date_Range_Box;
namespace report {
class PreviewServices;
class Report;
class ReportDocument;
}  // namespace report

// One statement of a report's script. `sql` may hold "{WORK:<base name>}",
// replaced by this run's quoted work-table name.
struct Report_Statement {
    QString sql;
    db::Params params;
};

// What makes one report window differ from the others.
struct Report_Window_Info {
    QString objectName;    // "frmReport_ExtOverview"
    QString heading;       // shown at the top of the window
    QString title;         // window caption set on show; empty: none set
    QString templateFile;  // below the "reports" folder, e.g. "Report_ExtOverview.fr3"
    QString settingsFile;  // the window's kept choices, empty for none
    // What the settings file keeps, item by item: Keep_* values, and the
    // window's placement as PlacementStore properties (0: none).
    enum Keep : unsigned { Keep_From = 1, Keep_To = 2, Keep_PageBreak = 4, Keep_Range = 8 };
    unsigned keeps = 0;
    int keepsPlacement = 0;
    bool toTodayOnShow = false;
    bool pageBreakBox = false;  // "Insert Report Page Breaks"
    bool rangeBox = false;      // the Top reports' "Range:", the list length N
    int rangeDefault = 50;
    bool clearsRangeTextOnClose = false;  // DateTimeRange_Text emptied when it closes
    QSet<QString> variables;              // the variables it answers, lower case
    int okItemID = 0;
    QString okItemName;
    QString okSource;
    int failItemID = 0;
    QString failItemName;
    QString failSource;
};

// The texts of a window and its audit entries; `variables` as the names
// the template may ask, blank-separated ("DateTimeRange CompanyName").
Report_Window_Info Report_Info(const QString& objectName, const QString& heading,
                               const QString& templateFile, const QString& variables, int okItemID,
                               const QString& okItemName, const QString& okSource, int failItemID,
                               const QString& failItemName, const QString& failSource);

// "<column> AS "<column>", ..." for the dataset's fields, so the names
// keep the case the templates and exports show.
QString Dataset_Fields(const QStringList& fields, const QString& tableAlias = {});

// Where a run's laid-out report goes in place of the preview: the report
// runner writes it to files. Not owned by the window.
class Report_Output {
public:
    virtual ~Report_Output() = default;
    // Before the run: the run's template and audit texts, which the output
    // may change (its audit entries name the runner as their source).
    virtual void Run_Starting(Report_Window_Info& run) = 0;
    // The prepared report, where the preview would be shown. Throws
    // std::runtime_error (its text fit to show) when it cannot write it;
    // the run then fails.
    virtual void Deliver(report::Report& rpt) = 0;
    // The run failed with `message`, after its failure audit entry.
    virtual void Run_Failed(const QString& message) = 0;
};

// A report that cannot be built from the window's choices; fails the run.
struct Report_Build_Error : std::runtime_error {
    explicit Report_Build_Error(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The pattern every report window follows: the date range box, the
// window's own filters, "Run Report" and "Close". Running builds the
// report's script, runs it on the server (as one statement where its work
// tables only feed the final SELECT, see Report_Script.h; otherwise the work
// tables are this session's temporary tables), lays the template out over the last statement's rows
// (money with the workstation's currency symbol) and shows the preview
// through AppContext::Show_Modal, with the normal cursor back. A statement
// the server refused shows nothing beyond the failure audit entry; a server
// that cannot be reached, a template fault or pages the workstation cannot
// hold show one error box.
class TReport_Window : public QDialog {
    Q_OBJECT
public:
    TReport_Window(AppContext& context, Report_Window_Info info, QWidget* parent = nullptr);
    ~TReport_Window() override;

    // The statement time-out of every report.
    static constexpr int Statement_Timeout_Ms = 90000;

    Report_Date_Range_Box* dateRange() const { return dateRange_; }
    const Report_Window_Info& info() const { return info_; }
    // The preview's file dialogs and desktop (not owned); tests put their
    // own in. Null: the desktop's, with messages through AppContext::dialogs.
    void setPreviewServices(report::PreviewServices* services) { previewServices_ = services; }
    // Runs hand their report to `output` instead of showing the preview
    // (null: the preview).
    void setReportOutput(Report_Output* output) { output_ = output; }

    // The pages of the last successful run.
    std::shared_ptr<const report::ReportDocument> lastDocument() const { return lastDocument_; }
    // Keeps the dataset of each run until the next (for checks of the
    // rows themselves); off, the rows are freed once laid out.
    void setKeepRows(bool keep) { keepRows_ = keep; }
    const db::Result& lastRows() const { return lastRows_; }

    // The answer to a template's variable request (names without regard to
    // case), by the variables of the current (or last) run.
    QVariant Report_Variable(const QString& name) const;

    QCheckBox* pageBreakBox() const { return chkBoxPageBreak; }
    QSpinBox* rangeBox() const { return suiSpinRange; }

public slots:
    void btnRunClick();
    void cmdCloseClick();

protected:
    // What this run uses: template, audit entries and variables. A window
    // whose report depends on its choices gives its own; by default the
    // window's info.
    virtual Report_Window_Info Run_Info() const { return info_; }
    // The report's script; the rows of the last statement are the dataset.
    virtual QList<Report_Statement> Build_Script() = 0;
    // Called on a failed run after the failure audit entry.
    virtual void Run_Failed(const QString& message) { Q_UNUSED(message); }
    // Extra variables of a window ("Options").
    virtual QVariant Window_Variable(const QString& name) const;

    void showEvent(QShowEvent* event) override;
    // Where a window puts its own filters, between the range box and the buttons.
    QVBoxLayout* filters() const { return filters_; }
    AppContext& context() const { return context_; }

    // The usual range condition on CallDateTime, with its two parameters
    // appended to `params` ($n, $n+1).
    QString Range_Condition(db::Params& params) const;

private:
    void Run_Report(BusyCursor& busy, const Report_Window_Info& run);
    void Restore_Settings();
    void Save_Settings();

    AppContext& context_;
    Report_Window_Info info_;
    Report_Window_Info run_;  // of the current or last run
    Report_Date_Range_Box* dateRange_ = nullptr;
    QVBoxLayout* filters_ = nullptr;
    QCheckBox* chkBoxPageBreak = nullptr;
    QSpinBox* suiSpinRange = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* cmdClose = nullptr;
    report::PreviewServices* previewServices_ = nullptr;
    Report_Output* output_ = nullptr;
    std::shared_ptr<const report::ReportDocument> lastDocument_;
    bool shown_ = false;
    bool keepRows_ = false;
    db::Result lastRows_;
};

// The error box of a run whose statement could not reach the server.
QString Server_Gone_Text(const QString& message);

// Where a report's template file lives.
QString Report_Template_Path(const AppContext& context, const QString& templateFile);
