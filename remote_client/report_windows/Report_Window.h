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
class QVBoxLayout;
class Report_Date_Range_Box;
namespace report {
class PreviewServices;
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
    bool keepsFromTo = false;
    bool keepsPageBreak = false;
    bool keepsPlacement = false;
    bool toTodayOnShow = false;
    bool pageBreakBox = false;  // "Insert Report Page Breaks"
    QSet<QString> variables;    // the variables it answers, lower case
    int okItemID = 0;
    QString okItemName;
    QString okSource;
    int failItemID = 0;
    QString failItemName;
    QString failSource;
};

// A report that cannot be built from the window's choices; fails the run.
struct Report_Build_Error : std::runtime_error {
    explicit Report_Build_Error(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The pattern every report window follows: the date range box, the
// window's own filters, "Run Report" and "Close". Running builds the
// report's script, runs it on the server (work tables are this session's
// temporary tables), lays the template out over the last statement's rows
// (money with the workstation's currency symbol) and shows the preview
// through AppContext::Show_Modal, with the normal cursor back. A failed
// statement shows nothing beyond the failure audit entry; a template fault
// or pages the workstation cannot hold show one error box.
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

    // The pages of the last successful run.
    std::shared_ptr<const report::ReportDocument> lastDocument() const { return lastDocument_; }

    // The answer to a template's variable request (names without regard to case).
    QVariant Report_Variable(const QString& name) const;

public slots:
    void btnRunClick();
    void cmdCloseClick();

protected:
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
    QCheckBox* pageBreakBox() const { return chkBoxPageBreak; }

    // The usual range condition on CallDateTime, with its two parameters
    // appended to `params` ($n, $n+1).
    QString Range_Condition(db::Params& params) const;

private:
    void Run_Report(BusyCursor& busy);
    void Restore_Settings();
    void Save_Settings();

    AppContext& context_;
    Report_Window_Info info_;
    Report_Date_Range_Box* dateRange_ = nullptr;
    QVBoxLayout* filters_ = nullptr;
    QCheckBox* chkBoxPageBreak = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* cmdClose = nullptr;
    report::PreviewServices* previewServices_ = nullptr;
    std::shared_ptr<const report::ReportDocument> lastDocument_;
    bool shown_ = false;
};

// Where a report's template file lives.
QString Report_Template_Path(const AppContext& context, const QString& templateFile);
