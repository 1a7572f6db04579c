#pragma once

#include <QDateTime>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/report/data_cursor.h"
#include "platform/report/formatters.h"
#include "platform/report/report_document.h"
#include "platform/report/report_template.h"

namespace report {

// Answers a report variable by name; a null QVariant leaves it unanswered,
// which prints empty. Each name is asked at most once per layout.
using VariableSource = std::function<QVariant(const QString& name)>;

struct LayoutProgress {
    qint64 rows = 0;
    qint64 totalRows = -1;  // -1 when the cursor cannot tell
    int pages = 0;
};
// Called every few hundred rows; returning false stops the layout.
using ProgressCallback = std::function<bool(const LayoutProgress&)>;

struct LayoutOptions {
    Formatting formatting;
    QDateTime now;  // what [Date] and [Time] print; invalid: the clock when layout starts
};

// Lays a template out over a cursor in one pass: groups break where their
// condition changes, bands flow down the page and break to the next, and
// the total page count is filled in afterwards. Pages go to the document's
// store as they are finished, so a reader may show the first ones while a
// layout run in steps (start, then step until it is no longer Running)
// goes on reading rows.
class LayoutEngine {
public:
    LayoutEngine(ReportTemplate& tpl, LayoutOptions options, VariableSource variables);
    ~LayoutEngine();

    // The laid-out document, or null when progress asked to stop. Throws
    // TemplateError where the template names something the dataset cannot
    // give (an aggregate in a band that cannot total, for example).
    std::shared_ptr<ReportDocument> run(DataCursor& cursor, const ProgressCallback& progress = {});

    enum class State { Running, Finished, Stopped };
    // The same layout in steps. start() binds the template to the cursor
    // (throwing TemplateError as run does) and begins the first page; the
    // cursor, the template and `progress` are used until the layout ends or
    // start() is called again. Whatever the cursor throws from a step
    // (a failed read) leaves the step, and the layout is then of no more use.
    void start(DataCursor& cursor, ProgressCallback progress = {});
    // Lays out at most `rows` more rows; after the last row, the report's
    // end and the total page count. Stopped once progress asked to stop (or
    // before start()).
    State step(qint64 rows);
    State state() const;
    // The pages laid out so far; the whole report once Finished. Null before start().
    std::shared_ptr<ReportDocument> document() const;

private:
    class Run;
    std::unique_ptr<Run> run_;
    ReportTemplate& tpl_;
    LayoutOptions options_;
    VariableSource variables_;
};

}  // namespace report
