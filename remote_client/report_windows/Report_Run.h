#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/db/result.h"
#include "remote_client/report_definitions/Report_Definition.h"

class AppContext;
namespace report {
class Report;
class ReportDocument;
}  // namespace report

// The statement time-out of every report.
inline constexpr int Report_Statement_Timeout_Ms = 90000;

// Where a report's template file lives.
QString Report_Template_Path(const AppContext& context, const QString& templateFile);

// Where a run's report and its failure go: the report window's preview and
// message boxes, or the runner's files and error lines. Every call comes
// from the run, on the caller's thread.
class Report_Run_Sink {
public:
    virtual ~Report_Run_Sink() = default;
    // The answer to a template's variable request (names without regard to case).
    virtual QVariant Variable(const QString& name) const = 0;
    // The hourglass ends: nobody scrolls, exports or reads a box under it.
    virtual void Release_Busy() = 0;
    // Whether Deliver() may wait on the user (a preview up for minutes): the
    // server then keeps the rows outside any transaction. Without, they are
    // read inside the run's read-only transaction to the end of Deliver(),
    // each batch as soon as it exists.
    virtual bool Waits_For_User() const { return true; }
    // Whether Deliver() needs the laid-out pages; without, the report is
    // given its rows only (Report::prepareData) and no page is laid out.
    virtual bool Needs_Pages() const { return true; }
    // The report, its first page laid out (or, without pages, its rows); the
    // sink shows it or lays out the rest and writes it. May throw; the run
    // then fails.
    virtual void Deliver(report::Report& rpt) = 0;
    // The run failed with `message`, after its failure audit entry.
    virtual void Run_Failed(const QString& message) = 0;
    // A failure the user is to be told of: a server that cannot be reached,
    // a template the engine cannot read, pages the workstation cannot hold.
    virtual void Show_Error(const QString& message) = 0;
};

// What a run leaves: the pages of a successful run, and its rows when asked for.
struct Report_Run_Result {
    std::shared_ptr<const report::ReportDocument> document;
    db::Result rows;
};

// The answer to a template's variable request during `run` (names without
// regard to case): the run's variables from the context, "page_split" from
// `pageBreaks`, any other of the run's variables from `other` (may be empty).
QVariant Report_Run_Variable(const AppContext& context, const Report_Window_Info& run,
                             const QString& name, const std::function<bool()>& pageBreaks,
                             const std::function<QVariant(const QString&)>& other = {});
// The exception entry of a failed run, when the run has one.
void Report_Run_Failed_Entry(AppContext& context, const Report_Window_Info& run,
                             const QString& message);

// The one path of a report run, without widgets: the script (built inside the
// run, so a script that cannot be built fails it like a statement), its
// statements on the server (work tables on the primary, else wherever reports
// read), the last one's rows as the engine's cursor, the template laid out,
// the report to the sink, and the audit entries of `run`. Failures end in the
// sink; nothing is thrown. `result` is filled as the run goes.
void Run_Report_Path(AppContext& context, const std::function<QList<Report_Statement>()>& script,
                     const Report_Window_Info& run, bool keepRows, Report_Run_Sink& sink,
                     Report_Run_Result& result);
