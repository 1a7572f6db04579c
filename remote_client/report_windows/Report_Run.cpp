#include "remote_client/report_windows/Report_Run.h"

#include <QRegularExpression>
#include <optional>

#include "platform/report/copy_cursor.h"
#include "platform/report/report.h"
#include "platform/report/result_cursor.h"
#include "platform/report/streamed_cursor.h"
#include "remote_client/main/MainServices.h"
#include "remote_client/main/Show_Report_Preview.h"
#include "remote_client/report_windows/Report_Script.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/Shared_Routines.h"
#include "remote_client/startup/Work_Tables.h"

namespace {

// Rows a report reads from the server at a time: a few hundred kilobytes.
constexpr int Stream_Batch_Rows = 4000;

// Puts this run's work-table names into a statement.
QString With_Work_Tables(AppContext& context, QString sql) {
    static const QRegularExpression marker(QStringLiteral("\\{WORK:([A-Za-z0-9_]+)\\}"));
    QRegularExpressionMatch m;
    while ((m = marker.match(sql)).hasMatch())
        sql.replace(m.capturedStart(), m.capturedLength(), Work_Table_Name(context, m.captured(1)));
    return sql;
}

}  // namespace

QString Report_Template_Path(const AppContext& context, const QString& templateFile) {
    return context.appFile(QStringLiteral("reports/") + templateFile);
}

QVariant Report_Run_Variable(const AppContext& context, const Report_Window_Info& run,
                             const QString& name, const std::function<bool()>& pageBreaks,
                             const std::function<QVariant(const QString&)>& other) {
    const QString key = name.trimmed().toLower();
    if (!run.variables.contains(key)) return {};
    if (key == QLatin1String("datetimerange")) return context.Reports.DateTimeRange_Text;
    if (key == QLatin1String("companyname")) return context.Company_Record.CompanyName;
    if (key == QLatin1String("vatvalue")) return context.values.VAT_Percent;
    if (key == QLatin1String("page_split"))
        return pageBreaks() ? QStringLiteral("1") : QStringLiteral("0");
    if (key == QLatin1String("level")) return QString::number(context.values.Password_Level);
    return other ? other(key) : QVariant();
}

void Report_Run_Failed_Entry(AppContext& context, const Report_Window_Info& run,
                             const QString& message) {
    if (!run.failLogText.isEmpty())
        context.logbook().Log_Exception(run.failLogSource, message, run.failLogText);
}

void Run_Report_Path(AppContext& context,
                     const std::function<QList<Report_Statement>()>& buildScript,
                     const Report_Window_Info& run, bool keepRows, Report_Run_Sink& sink,
                     Report_Run_Result& result) {
    MainServices* services = context.services;
    bool progressShown = false;
    result.rows = {};
    try {
        const QList<Report_Statement> script = Single_Statement(buildScript());
        if (services) {
            services->Show_Progress_Delay(1, 1, QStringLiteral("Please be patient..."));
            progressShown = true;
        }
        const auto cancelled = [services] { return services && services->Progress_Cancelled(); };
        // Stored work tables need the primary; one statement reads wherever reports read.
        db::Session& session =
            Uses_Work_Tables(script) ? context.session() : context.reportSession();
        // The last statement's rows are read a batch at a time as the pages
        // are laid out; the statements before it run as they are.
        const bool streamed =
            !script.isEmpty() && report::StreamedCursor::canStream(script.last().sql);
        db::Result rows;
        for (qsizetype i = 0; i < script.size() - (streamed ? 1 : 0); ++i)
            rows = session.execWaiting(With_Work_Tables(context, script[i].sql), script[i].params,
                                       Report_Statement_Timeout_Ms, cancelled);
        std::optional<report::StreamedCursor> stream;
        std::optional<report::CopyCursor> copied;
        std::optional<report::ResultCursor> held;
        // The data alone, written while nobody waits and kept nowhere else,
        // is copied: the server may then run the statement in parallel,
        // which it never does for a cursor.
        const bool copy = streamed && !sink.Needs_Pages() && !sink.Waits_For_User() && !keepRows;
        if (copy) {
            copied.emplace(session, With_Work_Tables(context, script.last().sql),
                           script.last().params,
                           report::CopyOptions{Report_Statement_Timeout_Ms, cancelled});
        } else if (streamed) {
            report::StreamedCursor::Options streaming{Stream_Batch_Rows,
                                                      Report_Statement_Timeout_Ms, cancelled};
            streaming.held = sink.Waits_For_User();
            // Rows written out without a layout come faster than an index
            // walk in the report's order finds them: one sort is sooner.
            streaming.wholeResultPlan = !sink.Needs_Pages();
            stream.emplace(session, With_Work_Tables(context, script.last().sql),
                           script.last().params, streaming);
        } else
            held.emplace(rows);
        report::DataCursor& cursor = stream   ? static_cast<report::DataCursor&>(*stream)
                                     : copied ? static_cast<report::DataCursor&>(*copied)
                                              : *held;

        report::Report rpt;
        rpt.load(Report_Template_Path(context, run.templateFile));
        rpt.setVariables([&sink](const QString& name) { return sink.Variable(name); });
        report::LayoutOptions options = rpt.options();
        Apply_Workstation_Layout(context, options);
        rpt.setOptions(options);
        if (keepRows) result.rows = stream ? stream->readAll() : rows;
        // The preview opens at the first page and lays out the rest itself;
        // an output of the data alone is written straight from the rows.
        if (sink.Needs_Pages())
            rpt.prepareFirstPage(cursor);
        else
            rpt.prepareData(cursor);
        result.document = rpt.document();
        if (services) services->Show_Progress_Delay(0, 0, {});
        progressShown = false;
        // Nobody scrolls or exports under an hourglass.
        sink.Release_Busy();
        sink.Deliver(rpt);
        // The rows' transaction ends before the audit entry, which may go
        // to the same session.
        if (stream) stream->close();
        if (copied) copied->close();
        context.logbook().Parse_AuditTrail_Table(0, run.okItemID, run.okItemName, run.okSource);
    } catch (const std::exception& e) {
        if (progressShown && services) services->Show_Progress_Delay(0, 0, {});
        const auto* dbError = dynamic_cast<const db::Error*>(&e);
        const auto* templateError = dynamic_cast<const report::TemplateError*>(&e);
        const QString message = dbError         ? dbError->message()
                                : templateError ? templateError->message()
                                                : QString::fromUtf8(e.what());
        context.logbook().Parse_AuditTrail_Table(0, run.failItemID, run.failItemName,
                                                 run.failSource);
        sink.Run_Failed(message);
        sink.Release_Busy();
        // A statement the server refused says so in the audit trail only. A
        // server that cannot be reached leaves no audit trail to write to,
        // so the user is told, as of a template the engine cannot read or
        // pages the workstation cannot hold (a full temporary folder).
        const bool buildError = dynamic_cast<const Report_Build_Error*>(&e) != nullptr;
        if (dbError && dbError->connectionLost()) {
            sink.Show_Error(
                Server_Gone_Text(QStringLiteral("The report could not be run"), message));
        } else if (!dbError && !buildError) {
            sink.Show_Error(
                templateError ? message
                              : QStringLiteral("The report could not be laid out.\r\r") + message);
        }
    }
}
