#include "platform/report/report.h"

#include "platform/report/csv_export.h"
#include "platform/report/page_painter.h"

namespace report {

namespace {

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
    QVariant value(int field) const override {
        const Expression* e =
            field >= 0 && size_t(field) < byField_.size() ? byField_[size_t(field)] : nullptr;
        return e ? toVariant(e->evaluate(*this)) : rows_.value(field);
    }
    bool exactText(int field, QString* text) const override {
        if (field >= 0 && size_t(field) < byField_.size() && byField_[size_t(field)]) return false;
        return rows_.exactText(field, text);
    }

private:
    int fieldSlot(const QString& name) override { return rows_.fieldIndex(name); }
    int variableSlot(const QString& name) override {
        const int slot = int(variableValues_.size());
        variableValues_.push_back(variables_ ? Value::fromVariant(variables_(name)) : Value());
        return slot;
    }
    int aggregateSlot(const Node&) override {
        throw ExpressionError(QStringLiteral("a total has no meaning in <dataExport>"));
    }
    Value field(int slot) const override { return Value::fromVariant(rows_.value(slot)); }
    Value variable(int slot) const override { return variableValues_[size_t(slot)]; }
    Value system(SystemValue) const override { return {}; }
    Value aggregate(int) const override { return {}; }
    const Formatting& formatting() const override { return formatting_; }

    DataCursor& rows_;
    VariableSource variables_;
    Formatting formatting_;
    std::vector<const Expression*> byField_;
    std::vector<Value> variableValues_;
};

Report::Report() = default;
Report::~Report() = default;

void Report::load(const QString& path) {
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::load(path));
    doc_.reset();
}

void Report::loadFromData(const QByteArray& xml, const QString& fileName) {
    tpl_ = std::make_unique<ReportTemplate>(ReportTemplate::parse(xml, fileName));
    doc_.reset();
}

bool Report::prepare(DataCursor& cursor, const ProgressCallback& progress) {
    doc_.reset();
    dataset_ = nullptr;
    if (!tpl_) throw TemplateError(QString(), 0, QStringLiteral("no template is loaded"));
    LayoutEngine engine(*tpl_, options_, variables_);
    doc_ = engine.run(cursor, progress);
    if (!doc_) return false;
    dataset_ = &cursor;
    return true;
}

void Report::showPreview(QWidget* parent, PreviewServices& services, const ModalRunner& runModal,
                         const PreviewOptions& options) {
    if (!doc_) return;
    installFontSubstitutes();
    std::unique_ptr<ExportCursor> exported;
    if (dataset_ && !tpl_->dataExport.empty())
        exported = std::make_unique<ExportCursor>(*dataset_, tpl_->dataExport, variables_,
                                                  options_.formatting);
    PreviewDialog dialog(doc_, exported ? exported.get() : dataset_, services, options, parent);
    if (runModal)
        runModal(dialog);
    else
        dialog.exec();
}

bool Report::exportData(const QString& path, QString* error) {
    if (!doc_ || !dataset_) {
        if (error) *error = QStringLiteral("no report is prepared");
        return false;
    }
    if (tpl_->dataExport.empty()) return exportCsv(*dataset_, path, error);
    ExportCursor exported(*dataset_, tpl_->dataExport, variables_, options_.formatting);
    return exportCsv(exported, path, error);
}

}  // namespace report
