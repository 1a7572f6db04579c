#pragma once

#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/db/session.h"
#include "remote_client/report_definitions/Report_Definition.h"
#include "remote_client/report_windows/Report_Run.h"

class AppContext;
class BusyCursor;
class QCheckBox;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QLineEdit;
class QRadioButton;
class Report_Call_Options;
class Report_Call_Types;
class Report_Check_List;
class Report_Date_Range_Box;
namespace report {
class PreviewServices;
class Report;
class ReportDocument;
}  // namespace report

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
    // Whether Deliver() needs the laid-out pages; without, the report is
    // given its rows only (Report::prepareData) and no page is laid out.
    virtual bool Needs_Pages() const { return true; }
    // The run failed with `message`, after its failure audit entry.
    virtual void Run_Failed(const QString& message) = 0;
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
    // A window of `definition` (which outlives it): its texts and kept
    // settings, and runs of its script over the choices the window holds.
    TReport_Window(AppContext& context, const Report_Definition& definition,
                   QWidget* parent = nullptr);
    ~TReport_Window() override;

    // The statement time-out of every report.
    static constexpr int Statement_Timeout_Ms = Report_Statement_Timeout_Ms;

    Report_Date_Range_Box* dateRange() const { return dateRange_; }
    const Report_Window_Info& info() const { return info_; }
    // The report it edits; null for a window made from texts alone.
    const Report_Definition* definition() const { return definition_; }
    // What the window's controls hold now, as a run reads them; the fixed
    // choices instead when they are set.
    Report_Choices Choices() const;
    // Runs use `choices` whatever the controls hold (the report runner's
    // runs, whose window is never shown); nullopt: the controls again.
    void setFixedChoices(std::optional<Report_Choices> choices) { fixed_ = std::move(choices); }
    // The preview's file dialogs and desktop (not owned); tests put their
    // own in. Null: the desktop's, with messages through AppContext::dialogs.
    void setPreviewServices(report::PreviewServices* services) { previewServices_ = services; }
    // Runs hand their report to `output` instead of showing the preview
    // (null: the preview).
    void setReportOutput(Report_Output* output) { output_ = output; }

    // The pages of the last successful run.
    std::shared_ptr<const report::ReportDocument> lastDocument() const { return lastRun_.document; }
    // Keeps the dataset of each run until the next (for checks of the
    // rows themselves); off, the rows are freed once laid out.
    void setKeepRows(bool keep) { keepRows_ = keep; }
    const db::Result& lastRows() const { return lastRun_.rows; }

    // The answer to a template's variable request (names without regard to
    // case), by the variables of the current (or last) run.
    QVariant Report_Variable(const QString& name) const;

    QCheckBox* pageBreakBox() const { return chkBoxPageBreak; }
    // The check list the skeleton shows for the definition; null when the
    // report has none or its window arranges its own.
    Report_Check_List* checkList() const { return checkList_; }
    // The other controls the skeleton shows for the definition; null where
    // the report has none or its window arranges its own.
    QLineEdit* numberSearch() const { return edtNumber; }
    Report_Call_Types* callTypes() const { return callTypes_; }
    Report_Call_Options* callOptions() const { return callOptions_; }
    // The Company Top report's "Report Type:" button of type 1 to 5.
    QRadioButton* typeButton(int type) const { return types_[type - 1]; }
    QSpinBox* rangeBox() const { return suiSpinRange; }

public slots:
    void btnRunClick();
    void cmdCloseClick();

protected:
    // What this run uses: template, audit entries and variables: the
    // definition's for the window's choices, or the window's info.
    virtual Report_Window_Info Run_Info() const;
    // The report's script, by default the definition's for the window's
    // choices; the rows of the last statement are the dataset.
    virtual QList<Report_Statement> Build_Script();
    // The choices of the window's own controls, beyond the date range, the
    // page-break and the "Range:" boxes the skeleton reads.
    // By default those of the controls the skeleton made.
    virtual void Read_Choices(Report_Choices& choices) const;
    // Called on a failed run after the failure audit entry; by default the
    // run's exception entry, if it has one.
    virtual void Run_Failed(const QString& message);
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
    const Report_Definition* definition_ = nullptr;
    std::optional<Report_Choices> fixed_;
    Report_Window_Info info_;
    Report_Window_Info run_;  // of the current or last run
    Report_Date_Range_Box* dateRange_ = nullptr;
    QVBoxLayout* filters_ = nullptr;
    QCheckBox* chkBoxPageBreak = nullptr;
    QSpinBox* suiSpinRange = nullptr;
    Report_Check_List* checkList_ = nullptr;
    QLineEdit* edtNumber = nullptr;
    Report_Call_Types* callTypes_ = nullptr;
    Report_Call_Options* callOptions_ = nullptr;
    QRadioButton* types_[5] = {};
    QPushButton* btnRun = nullptr;
    QPushButton* cmdClose = nullptr;
    report::PreviewServices* previewServices_ = nullptr;
    Report_Output* output_ = nullptr;
    bool shown_ = false;
    bool keepRows_ = false;
    // The pages of the last successful run, the rows of the last run.
    Report_Run_Result lastRun_;
};
