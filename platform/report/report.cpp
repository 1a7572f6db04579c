/*
 * Runs one report from template to preview or CSV file. prepareFirstPage() starts a LayoutEngine
 * over the caller's cursor and keeps it in engine_ if rows remain; layoutMore() then drives it,
 * called by finishLayout() or by the open preview. doc_ is shared with the engine, so it gains
 * pages as the layout goes on. dataset_ is a borrowed pointer to the cursor, which the CSV export
 * reads again, through an ExportCursor where the template defines export expressions.
 */
#include "platform/report/report.h"

#include <QElapsedTimer>

#include "platform/report/csv_export.h"
#include "platform/report/page_painter.h"
#include "platform/report/preview_dialog.h"

namespace report {

namespace {

// The clock is read between steps, so this also bounds how far a slice can overrun kSliceMs.
constexpr qint64 kRowsPerStep = 256;
// A slice of layout in the preview: short enough to keep it answering.
constexpr qint64 kSliceMs = 30;

// A Date becomes a QDate without a time of day. A String leaves the switch for the common return
// at the end.
QVariant toVariant(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return {};
        case Value::Type::Bool:
            return v.toBool();
        case Value::Type::Int:
            return v.toInt();
        case Value::Type::Double:
            return v.toDouble();
        case Value::Type::DateTime:
            return v.toDateTime();
        case Value::Type::Date:
            return v.toDateTime().date();
        case Value::Type::String:
            break;
    }
    return v.toString();
}

}  // namespace

// The dataset as the data export writes it: the fields the template names
// in <dataExport> by their expressions (over the row and the variables),
// the others as they are. A total or a page number has no meaning here.
class Report::ExportCursor final : public DataCursor, private Binder, private EvalContext {
public:
    // bind() calls back into fieldSlot() and variableSlot(), so rows_ and variables_ must be set
    // before the loop. The expressions stay the template's and are bound in place; the template
    // must outlive this cursor. If two entries name the same field, the later one wins.
    ExportCursor(DataCursor& rows, std::vector<DataExportField>& fields,
                 const VariableSource& variables, const Formatting& formatting)
        : rows_(rows), variables_(variables), formatting_(formatting) {
        const QStringList names = rows_.fieldNames();
        byField_.assign(size_t(names.size()), nullptr);
        for (DataExportField& f : fields) {
            const int i = rows_.fieldIndex(f.name);
            if (i < 0) continue;  // a field this dataset lacks is not written
            try {
                f.value->bind(*this);
            } catch (const ExpressionError& e) {
                // Rethrown as a TemplateError to carry the template line of the field at fault.
                throw TemplateError(QString(), f.line, e.message());
            }
            byField_[size_t(i)] = f.value.get();
        }
    }

    QStringList fieldNames() const override { return rows_.fieldNames(); }
    int fieldIndex(const QString& name) const override { return rows_.fieldIndex(name); }
    bool first() override { return rows_.first(); }
    bool next() override { return rows_.next(); }
    qint64 rowCount() const override { return rows_.rowCount(); }
    // A computed field is evaluated on each call against the row the dataset stands on.
    QVariant value(int field) const override {
        const Expression* e =
            field >= 0 && size_t(field) < byField_.size() ? byField_[size_t(field)] : nullptr;
        return e ? toVariant(e->evaluate(*this)) : rows_.value(field);
    }
    // For a computed field the dataset's own text would bypass the expression and, say, write a
    // masked code in full, so none is offered.
    bool exactText(int field, QString* text) const override {
        if (field >= 0 && size_t(field) < byField_.size() && byField_[size_t(field)]) return false;
        return rows_.exactText(field, text);
    }
    bool rawField(int field, RawField* out) const override {
        if (field >= 0 && size_t(field) < byField_.size() && byField_[size_t(field)]) return false;
        return rows_.rawField(field, out);
    }

private:
    int fieldSlot(const QString& name) override { return rows_.fieldIndex(name); }
    // The variable is read once, while binding, and keeps that value for all rows. Each reference
    // gets a slot of its own; without a source it is null.
    int variableSlot(const QString& name) override {
        const int slot = int(variableValues_.size());
        variableValues_.push_back(variables_ ? Value::fromVariant(variables_(name)) : Value());
        return slot;
    }
    int aggregateSlot(const Node&) override {
        throw ExpressionError(QStringLiteral("a total has no meaning in <dataExport>"));
    }
    // Reads the dataset and not this cursor's value(), so an expression that uses its own field
    // sees the original value instead of calling itself without end.
    Value field(int slot) const override { return Value::fromVariant(rows_.value(slot)); }
    Value variable(int slot) const override { return variableValues_[size_t(slot)]; }
    Value system(SystemValue) const override { return {}; }
    Value aggregate(int) const override { return {}; }
    const Formatting& formatting() const override { return formatting_; }

    DataCursor& rows_;
    VariableSource variables_;
    Formatting formatting_;
    // One entry per dataset column, null where the column is written unchanged.
    std::vector<const Expression*> byField_;
    std::vector<Value> variableValues_;
};

Report::Report() = default;
Report::~Report() = default;

void Report::load(const QString& path) {
    // The new template is complete before tpl_ is replaced, so a throw here leaves the old
    // template and document in place.
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::load(path));
    doc_.reset();
}

void Report::loadFromData(const QByteArray& xml, const QString& fileName) {
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::parse(xml, fileName));
    doc_.reset();
}

bool Report::prepare(DataCursor& cursor, const ProgressCallback& progress) {
    return prepareFirstPage(cursor, progress) && finishLayout();
}

bool Report::prepareFirstPage(DataCursor& cursor, const ProgressCallback& progress) {
    engine_.reset();
    doc_.reset();
    dataset_ = nullptr;
    finished_ = false;
    if (!tpl_) throw TemplateError(QString(), 0, QStringLiteral("no template is loaded"));
    // Kept in a local until a page exists: if start() or step() throws, or progress stops the run,
    // the report is left with no document and no dataset.
    auto engine = std::make_unique<LayoutEngine>(*tpl_, options_, variables_);
    engine->start(cursor, progress);
    LayoutEngine::State state = LayoutEngine::State::Running;
    // Row by row, so that the preview opens as soon as there is a page.
    while (state == LayoutEngine::State::Running && engine->document()->pageCount() == 0)
        state = engine->step(1);
    if (state == LayoutEngine::State::Stopped) return false;
    // Shared with the engine, which goes on adding pages to this same document.
    doc_ = engine->document();
    dataset_ = &cursor;
    if (state == LayoutEngine::State::Running)
        engine_ = std::move(engine);
    else
        finished_ = true;
    return true;
}

void Report::prepareData(DataCursor& cursor) {
    engine_.reset();
    doc_.reset();
    finished_ = false;
    if (!tpl_) throw TemplateError(QString(), 0, QStringLiteral("no template is loaded"));
    dataset_ = &cursor;
}

bool Report::finishLayout() {
    return finishLayout({});
}

bool Report::finishLayout(const std::function<void(const ReportDocument&)>& laidOut) {
    // No layout is pending: the writer gets the document once as it stands, and the result tells
    // whether there is one.
    if (!engine_) {
        if (doc_ && laidOut) laidOut(*doc_);
        return doc_ != nullptr;
    }
    try {
        layoutMore(true, laidOut);
    } catch (...) {
        // After a failure the report is back to the state before prepare(), so a half-made
        // document is not taken for a result.
        engine_.reset();
        doc_.reset();
        dataset_ = nullptr;
        throw;
    }
    return doc_ != nullptr;
}

// The step comes before the time check, so each call makes progress however slow the rows are.
// With steps of 12 ms a slice ends after the third, at 36 ms. When the layout ends, the engine is
// dropped and the result is false, whether it finished or was stopped; finished_ and doc_ tell
// which.
bool Report::layoutMore(bool toEnd, const std::function<void(const ReportDocument&)>& laidOut) {
    if (!engine_) return false;
    QElapsedTimer clock;
    clock.start();
    LayoutEngine::State state = LayoutEngine::State::Running;
    do {
        state = engine_->step(kRowsPerStep);
        if (laidOut && state != LayoutEngine::State::Stopped) laidOut(*doc_);
    } while (state == LayoutEngine::State::Running && (toEnd || clock.elapsed() < kSliceMs));
    if (state == LayoutEngine::State::Running) return true;
    if (state == LayoutEngine::State::Stopped) {
        // Only this report's share is released; an open preview holds its own.
        doc_.reset();
        dataset_ = nullptr;
    } else {
        finished_ = true;
    }
    engine_.reset();
    return false;
}

void Report::showPreview(QWidget* parent, PreviewServices& services, const ModalRunner& runModal,
                         const PreviewOptions& options) {
    if (!doc_) return;
    installFontSubstitutes();
    // Declared before the dialog so that it is destroyed after it: the dialog holds a plain
    // pointer to these rows.
    const std::unique_ptr<ExportCursor> exported = exportedRows();
    PreviewDialog dialog(doc_, exported ? exported.get() : dataset_, services, options, parent);
    // The callback captures this report, which must therefore stay alive until the dialog has
    // closed.
    if (engine_) dialog.continueLayout([this](bool toEnd) { return layoutMore(toEnd); });
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
    // A preview closed before the end leaves the pages it had.
    engine_.reset();
    // The dialog keeps the exception until its event loop has ended, as Qt does not support
    // throwing through it. The engine is gone by then.
    if (dialog.layoutFailure()) std::rethrow_exception(dialog.layoutFailure());
}

bool Report::exportData(const QString& path, QString* error) {
    if (!dataset_) {
        if (error) *error = QStringLiteral("no report is prepared");
        return false;
    }
    const std::unique_ptr<ExportCursor> exported = exportedRows();
    // The cast gives both branches the same type, so the conditional yields a reference and copies
    // no cursor.
    return exportCsv(exported ? static_cast<DataCursor&>(*exported) : *dataset_, path, error);
}

std::unique_ptr<Report::ExportCursor> Report::exportedRows() {
    // tpl_ can be used once dataset_ is set, because both prepare functions throw before setting
    // it when no template is loaded.
    if (!dataset_ || tpl_->dataExport.empty()) return nullptr;
    return std::make_unique<ExportCursor>(*dataset_, tpl_->dataExport, variables_,
                                          options_.formatting);
}

}  // namespace report
