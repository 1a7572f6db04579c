/*
 * Lays a report template out over the rows of a cursor in one forward pass. The engine wraps one
 * run at a time: starting it binds the template's expressions to numbered slots, reads the first
 * row and opens page one, and stepping then takes the rows in batches. For a row, the group keys
 * are compared with those of the open groups, ended groups print their footers, new ones reset
 * their totals and print headers, and then the row joins the totals and its data band is placed.
 * That order matters, because footers must read the totals before the reset and the data band must
 * read them with its own row included. Finished pages go to the document's store, and the total
 * page count is set after the last one.
 */
#include "platform/report/layout_engine.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Slack in millimetres for the page-fit test. Band heights are added up in floating point, where
// three times 0.1 comes to slightly more than 0.3, and a band that fits exactly must not be pushed
// to the next page for that.
constexpr double kEpsilon = 1e-6;
constexpr int kProgressEveryRows = 256;
// Lower than any group index, so the reset in openGroups(), which takes scopes at or above the
// opening group, leaves report totals running.
constexpr int kReportScope = -1;

// The running value of one aggregate within its group or the report.
struct Accumulator {
    AggregateFn fn = AggregateFn::Sum;
    const Node* node = nullptr;
    int scope = kReportScope;  // group index, or the whole report
    qint64 count = 0;
    qint64 intSum = 0;
    double sum = 0;
    // Once a value that is not an integer arrives or the integer sum overflows, this stays false
    // until reset(), and value() no longer uses intSum.
    bool onlyInts = true;
    // Decimal amounts add up exactly in ten-thousandths (see value.h).
    qint64 decimalSum = 0;
    bool onlyDecimals = true;
    // Null until the first value that is not null, which is how add() knows there is nothing to
    // compare with yet.
    Value extreme;

    void reset() {
        count = 0;
        intSum = 0;
        sum = 0;
        onlyInts = true;
        decimalSum = 0;
        onlyDecimals = true;
        extreme = {};
    }

    // Takes the current row in. Nulls are left out of Sum, Avg, Min, Max and a Count with an
    // argument, while a Count without one counts the row whatever it holds.
    void add(const EvalContext& ctx) {
        switch (fn) {
            case AggregateFn::Count:
                if (node->args.empty() || !evaluate(*node->args[0], ctx).isNull()) ++count;
                return;
            case AggregateFn::CountIf: {
                const Value v = evaluate(*node->args[0], ctx);
                // One match is enough and ends the search, so a row counts once even if the list
                // repeats a value: 2 tested against 1, 2, 2 adds one.
                for (size_t i = 1; i < node->args.size(); ++i) {
                    if (Value::compare(v, evaluate(*node->args[i], ctx)) == 0) {
                        ++count;
                        return;
                    }
                }
                return;
            }
            case AggregateFn::Sum:
            case AggregateFn::Avg: {
                const Value v = evaluate(*node->args[0], ctx);
                if (v.isNull()) return;
                ++count;
                // The type test comes first, so a value of another type is not added to intSum.
                // All three sums are kept side by side because which of them can be used is known
                // only at the end.
                if (v.type() != Value::Type::Int ||
                    __builtin_add_overflow(intSum, v.toInt(), &intSum))
                    onlyInts = false;  // the double sum carries on
                sum += v.toDouble();
                // Three amounts of 0.1 are 1000 units each and give 3000, exactly 0.3, where
                // doubles drift. The first amount that does not convert, or an overflow, ends this
                // path and leaves the double sum.
                if (onlyDecimals) {
                    qint64 units = 0;
                    onlyDecimals = toDecimalUnits(v.toDouble(), &units) &&
                                   !__builtin_add_overflow(decimalSum, units, &decimalSum);
                }
                return;
            }
            case AggregateFn::Min:
            case AggregateFn::Max: {
                const Value v = evaluate(*node->args[0], ctx);
                if (v.isNull()) return;
                const int c = extreme.isNull() ? 0 : Value::compare(v, extreme);
                // An equal value does not replace the one held, so the earliest of equals stays.
                if (extreme.isNull() || (fn == AggregateFn::Min ? c < 0 : c > 0)) extreme = v;
                return;
            }
        }
    }

    // Can be read at any moment, which gives running totals. With nothing added, Sum is the
    // integer 0, Avg is 0.0 and Min and Max are null. Sum takes the most exact form still valid: 2
    // and 0.5 are not all integers, but 20000 + 5000 units give 2.5.
    Value value() const {
        switch (fn) {
            case AggregateFn::Count:
            case AggregateFn::CountIf:
                return Value(count);
            case AggregateFn::Sum:
                if (onlyInts) return Value(intSum);
                return onlyDecimals ? Value(fromDecimalUnits(decimalSum)) : Value(sum);
            case AggregateFn::Avg:
                return Value(count ? sum / double(count) : 0.0);
            case AggregateFn::Min:
            case AggregateFn::Max:
                return extreme;
        }
        return {};
    }
};

}  // namespace

// The state of one layout, made anew by each start(). As the Binder it hands out slots that are
// plain indexes into columns_, answers_ and accumulators_, and RowContext reads the same vectors
// back during evaluation.
class LayoutEngine::Run final : public Binder {
public:
    Run(ReportTemplate& tpl, const LayoutOptions& options, const VariableSource& variables,
        DataCursor& cursor, ProgressCallback progress)
        : tpl_(tpl),
          options_(options),
          variables_(variables),
          cursor_(cursor),
          progress_(std::move(progress)) {
        // The clock is read once, so all pages carry the same date and time however long the
        // layout takes.
        if (!options_.now.isValid()) options_.now = QDateTime::currentDateTime();
        timeText_ = formatDateTime(options_.formatting.timeFormat, options_.now);
    }

    // Binds the template and starts the first page; reads no row yet.
    void begin() {
        // Must come before the first row is read: binding decides which columns are wanted and
        // sizes the row buffers.
        bindAll();
        doc_ = std::make_shared<ReportDocument>();
        doc_->title = tpl_.title;
        doc_->pageSetup = tpl_.page;
        doc_->styles = tpl_.styles;
        doc_->currencySymbol = options_.formatting.currencySymbol;
        doc_->columns = spreadsheetColumns();
        totalRows_ = cursor_.rowCount();

        groupCount_ = int(tpl_.groups.size());
        keys_.assign(size_t(groupCount_), Value());
        newKeys_.assign(size_t(groupCount_), Value());
        // The title sees the first row, as a reader of its fields expects.
        haveRow_ = cursor_.first();
        if (haveRow_) readRow(current_);
        // Without any row, current_ still holds one null per slot, so the title and page header
        // can be laid out with empty fields.
        startPage(true, &current_);
        state_ = State::Running;
    }

    // Lays out at most `rows` more rows, and the report's end after the last.
    State step(qint64 rows) {
        // Once finished or stopped, further calls return the same state and lay nothing out, so
        // the report's end cannot be printed twice.
        if (state_ != State::Running) return state_;
        for (qint64 done = 0; haveRow_ && done < rows; ++done) {
            const RowContext ctx(*this, current_);
            // The outermost group whose key changed; groupCount_ means none did. With two groups,
            // a change in the inner key alone gives 1, and the first row gives 0 so that all
            // groups open.
            int breakLevel = firstRow_ ? 0 : groupCount_;
            std::vector<Value>& newKeys = newKeys_;
            for (int g = 0; g < groupCount_; ++g) {
                // Keys after the break are still evaluated, though no longer compared, because
                // openGroups() stores the keys of the inner groups too.
                newKeys[size_t(g)] = tpl_.groups[size_t(g)].condition->evaluate(ctx);
                if (!firstRow_ && breakLevel == groupCount_ &&
                    Value::compare(newKeys[size_t(g)], keys_[size_t(g)]) != 0)
                    breakLevel = g;
            }
            if (!firstRow_) closeGroups(breakLevel);
            openGroups(breakLevel, newKeys);

            ++lineInReport_;
            ++lineInGroup_;
            for (Accumulator& a : accumulators_) a.add(ctx);
            if (tpl_.data) placeBand(*tpl_.data, current_, tpl_.data->height, true);

            // The laid-out row becomes previous_, which group footers and the summary read, and
            // its old buffer is reused for the next row. pageRow_ holds an address, so it has to
            // follow the contents to the other vector.
            std::swap(previous_, current_);
            if (pageRow_ == &current_) pageRow_ = &previous_;
            firstRow_ = false;
            ++rows_;
            if (rows_ % kProgressEveryRows == 0 && !reportProgress())
                return state_ = State::Stopped;
            haveRow_ = cursor_.next();
            if (haveRow_) readRow(current_);
        }
        if (haveRow_) return state_;
        // With no rows no group was ever opened, so no footers are due; the report summary is
        // still printed.
        if (!firstRow_) closeGroups(0);
        if (tpl_.reportSummary) {
            // No group is open any more, so a page the summary spills onto repeats no group
            // headers.
            openDepth_ = 0;
            placeBand(*tpl_.reportSummary, lastRow(), tpl_.reportSummary->height, true);
        }
        finishPage(true);
        // The last page must already be in the store, or the total would be one short.
        doc_->store().setTotalPages(doc_->pageCount());
        return state_ = reportProgress() ? State::Finished : State::Stopped;
    }

    State state() const { return state_; }
    const std::shared_ptr<ReportDocument>& document() const { return doc_; }

    // ---- Binder --------------------------------------------------------

    int fieldSlot(const QString& name) override {
        const int column = cursor_.fieldIndex(name);
        if (column < 0) return -1;
        // Expressions that name the same column share a slot, so it is read once per row. With
        // columns 4 and 7 bound, asking for 7 again gives slot 1 and a new column gets slot 2.
        const auto it = std::find(columns_.begin(), columns_.end(), column);
        if (it != columns_.end()) return int(it - columns_.begin());
        columns_.push_back(column);
        return int(columns_.size()) - 1;
    }

    int variableSlot(const QString& name) override {
        // Spellings that differ only in case share one slot and one answer; the source is asked
        // with the spelling met first.
        const QString key = name.toLower();
        const auto it = variableSlots_.constFind(key);
        if (it != variableSlots_.constEnd()) return *it;
        variableNames_.push_back(name);
        // Grows in step with variableNames_; the empty entry means not asked yet.
        answers_.emplace_back();
        const int slot = int(variableNames_.size()) - 1;
        variableSlots_.insert(key, slot);
        return slot;
    }

    int aggregateSlot(const Node& node) override {
        if (aggregateScope_ == kNoAggregates)
            throw ExpressionError(
                QStringLiteral("totals can only be used in data, group footer and report "
                               "summary bands"));
        Accumulator a;
        a.fn = AggregateFn(node.index);
        a.node = &node;
        a.scope = aggregateScope_;
        // Each use of a total gets its own accumulator. Callers keep the index, since the vector
        // may move its elements as it grows.
        accumulators_.push_back(a);
        return int(accumulators_.size()) - 1;
    }

private:
    static constexpr int kNoAggregates = -2;

    // A view of one row together with the run's live counters and totals. It refers to the row
    // vector without copying it, so what it shows changes when that vector is swapped or refilled.
    class RowContext final : public EvalContext {
    public:
        RowContext(const Run& run, const std::vector<Value>& row) : run_(run), row_(row) {}
        Value field(int slot) const override {
            return slot < int(row_.size()) ? row_[size_t(slot)] : Value();
        }
        Value variable(int slot) const override { return run_.variable(slot); }
        Value system(SystemValue which) const override { return run_.system(which); }
        Value aggregate(int slot) const override {
            return run_.accumulators_[size_t(slot)].value();
        }
        const Formatting& formatting() const override { return run_.options_.formatting; }

    private:
        const Run& run_;
        const std::vector<Value>& row_;
    };

    // ---- binding -------------------------------------------------------

    void bindExpression(Expression* e, int line, int scope) {
        if (!e) return;
        // Passed through a member because aggregateSlot(), called back from bind(), receives only
        // the node.
        aggregateScope_ = scope;
        try {
            e->bind(*this);
        } catch (const ExpressionError& err) {
            throw TemplateError(
                tpl_.fileName, line,
                QStringLiteral("bad expression \"%1\": %2").arg(e->text(), err.message()));
        }
    }

    // Decides when a band's totals start again. A data band follows the innermost group: with
    // three groups its scope is 2, and with none it totals over the whole report.
    int scopeOf(const Band& b) const {
        switch (b.type) {
            case Band::Type::GroupFooter:
                return b.group;
            case Band::Type::ReportSummary:
                return kReportScope;
            case Band::Type::Data:
                return tpl_.groups.empty() ? kReportScope : int(tpl_.groups.size()) - 1;
            default:
                return kNoAggregates;
        }
    }

    void bindAll() {
        for (Group& g : tpl_.groups) {
            bindExpression(g.condition.get(), g.line, kNoAggregates);
            bindExpression(g.startNewPage.get(), g.line, kNoAggregates);
        }
        for (Band* b : tpl_.bands()) {
            const int scope = scopeOf(*b);
            bindExpression(b->visible.get(), b->line, scope);
            for (ReportObject& o : b->objects) {
                bindExpression(o.visible.get(), o.line, scope);
                for (TextPiece& p : o.pieces) bindExpression(p.expression.get(), o.line, scope);
            }
        }
        // Sized after the last expression is bound, when the number of field slots is final.
        current_.assign(columns_.size(), Value());
        previous_.assign(columns_.size(), Value());
    }

    // The data band's columns are the sheet's; texts of other bands go to
    // the column at or left of their left edge, so a title or a company
    // name does not split the columns of the figures.
    std::vector<double> spreadsheetColumns() const {
        std::vector<double> lefts;
        const auto collect = [&](const Band& b) {
            for (const ReportObject& o : b.objects)
                if (o.kind == ReportObject::Kind::Text) lefts.push_back(tpl_.page.marginLeft + o.x);
        };
        if (tpl_.data) collect(*tpl_.data);
        if (lefts.empty())
            for (const Band* b : tpl_.bands()) collect(*b);
        std::sort(lefts.begin(), lefts.end());
        std::vector<double> columns;
        // Edges within 1.5 mm of the last column kept fall into it. Of 10, 11 and 12, the 11 is
        // dropped and the 12 stays, being 2 mm from the 10. Sorting first is what makes this
        // single pass enough.
        for (double x : lefts)
            if (columns.empty() || x - columns.back() > 1.5) columns.push_back(x);
        if (columns.empty()) columns.push_back(tpl_.page.marginLeft);
        return columns;
    }

    // ---- values --------------------------------------------------------

    void readRow(std::vector<Value>& row) {
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = Value::fromVariant(cursor_.value(columns_[i]));
    }

    // Asked on first use and then remembered, a null answer included. The cache is mutable because
    // evaluation goes through a const run.
    Value variable(int slot) const {
        std::optional<Value>& answer = answers_[size_t(slot)];
        if (!answer)
            answer =
                variables_ ? Value::fromVariant(variables_(variableNames_[size_t(slot)])) : Value();
        return *answer;
    }

    Value system(SystemValue which) const {
        switch (which) {
            case SystemValue::Date:
                return Value(options_.now.date());
            case SystemValue::Time:
                return Value(timeText_);
            case SystemValue::Page:
                return Value(qint64(pageNumber_));
            case SystemValue::TotalPages:
                return Value(qint64(0));  // printed through the page mark instead
            case SystemValue::Line:
                return Value(lineInGroup_);
            case SystemValue::ReportLine:
                return Value(lineInReport_);
        }
        return {};
    }

    // After a row is laid out the swap has left it in previous_; before any row, current_ holds
    // nulls.
    const std::vector<Value>& lastRow() const { return rows_ > 0 ? previous_ : current_; }

    bool reportProgress() {
        if (!progress_) return true;
        return progress_(LayoutProgress{rows_, totalRows_, doc_->pageCount()});
    }

    // ---- groups --------------------------------------------------------

    // Closes the groups from the innermost down to `level`, footers first.
    void closeGroups(int level) {
        for (int g = int(tpl_.groups.size()) - 1; g >= level; --g) {
            const Group& group = tpl_.groups[size_t(g)];
            // While its footer is placed the group still counts as open, so a page break there
            // repeats its header. Closing three groups down to level 1 places footers at depths 3
            // and 2 and leaves depth 1.
            openDepth_ = g + 1;
            // Printed from previous_, the last row of the ending group, since current_ may already
            // be the first row of the next one.
            if (group.footer) placeBand(*group.footer, previous_, group.footer->height, true);
            openDepth_ = g;
        }
    }

    void openGroups(int level, const std::vector<Value>& newKeys) {
        const RowContext ctx(*this, current_);
        const int groupCount = int(tpl_.groups.size());
        for (int g = level; g < groupCount; ++g) {
            Group& group = tpl_.groups[size_t(g)];
            keys_[size_t(g)] = newKeys[size_t(g)];
            // Opening a group also restarts the totals of the groups inside it. From level 1,
            // scopes 1 and 2 are cleared while scope 0 and the report keep counting.
            for (Accumulator& a : accumulators_)
                if (a.scope >= g) a.reset();
            // Not yet counting this group: a page break before its header is placed repeats the
            // enclosing headers only, or this header would appear twice.
            openDepth_ = g;
            // The content test keeps a forced break from leaving a page with nothing but its title
            // and headers.
            if (group.startNewPage && group.startNewPage->evaluate(ctx).toBool() && bodyHasContent_)
                newPage(current_);
            if (group.header) {
                // Keep a header with at least one line of its group.
                const double needed = group.header->height + (tpl_.data ? tpl_.data->height : 0);
                placeBand(*group.header, current_, needed, true);
            }
            openDepth_ = g + 1;
        }
        if (level < groupCount) lineInGroup_ = 0;
    }

    // ---- pages ---------------------------------------------------------

    double footerTop() const {
        // Depends on pageNumber_, so startPage() raises that first. On a 297 mm page with a 10 mm
        // margin and an 8 mm footer the body ends at 279. The space is also kept on what proves to
        // be the last page, which cannot be known in advance.
        const PageSetup& p = tpl_.page;
        double bottom = p.height - p.marginBottom;
        if (tpl_.pageFooter && (pageNumber_ > 1 || tpl_.pageFooter->printOnFirstPage))
            bottom -= tpl_.pageFooter->height;
        return bottom;
    }

    void startPage(bool first, const std::vector<Value>* row) {
        ++pageNumber_;
        page_.items.clear();  // its memory kept for the next page
        page_.number = pageNumber_;
        y_ = tpl_.page.marginTop;
        bodyBottom_ = footerTop();
        const std::vector<Value>& r = row ? *row : current_;
        // Bands placed with content false never break the page, which keeps startPage() from
        // calling itself through newPage().
        if (first && tpl_.reportTitle) placeBand(*tpl_.reportTitle, r, 0, false);
        if (tpl_.pageHeader && (!first || tpl_.pageHeader->printOnFirstPage))
            placeBand(*tpl_.pageHeader, r, 0, false);
        if (!first) {
            for (int g = 0; g < openDepth_; ++g) {
                const Group& group = tpl_.groups[size_t(g)];
                if (group.header && group.header->reprintOnNewPage)
                    placeBand(*group.header, r, 0, false);
            }
        }
        // Set last, so repeated headers do not count as content and a band too tall for the page
        // is not moved on forever.
        bodyHasContent_ = false;
    }

    void finishPage(bool last) {
        const Band* footer = tpl_.pageFooter ? &*tpl_.pageFooter : nullptr;
        if (footer && (pageNumber_ > 1 || footer->printOnFirstPage) &&
            (!last || footer->printOnLastPage)) {
            const double top = tpl_.page.height - tpl_.page.marginBottom - footer->height;
            // The footer sits at a fixed height, whatever y_ has reached, and shows the row of the
            // last content band on this page, not the row that caused the break.
            emitBand(*footer, *pageRow_, top);
        }
        doc_->store().append(page_);
    }

    void newPage(const std::vector<Value>& row) {
        finishPage(false);
        startPage(false, &row);
    }

    // Places a band at the current position, first breaking the page when
    // `needed` millimetres do not fit and the page holds more than headers.
    void placeBand(const Band& band, const std::vector<Value>& row, double needed, bool content) {
        const RowContext ctx(*this, row);
        // Tested before the fit, so a hidden band takes no space and causes no page break.
        if (band.visible && !band.visible->evaluate(ctx).toBool()) return;
        // On a page without content the band is placed even if it is too tall. With y_ at 270, 10
        // needed and the body ending at 279, a page that has content is broken first.
        if (content && y_ + needed > bodyBottom_ + kEpsilon && bodyHasContent_) newPage(row);
        emitBand(band, row, y_);
        // Moves by the band's own height, not by `needed`: a header of 8 kept with a data line of
        // 5 asks for 13 but uses 8.
        y_ += band.height;
        if (content) {
            bodyHasContent_ = true;
            pageRow_ = &row;
        }
    }

    void emitBand(const Band& band, const std::vector<Value>& row, double top) {
        const RowContext ctx(*this, row);
        const double left = tpl_.page.marginLeft;
        for (const ReportObject& o : band.objects) {
            if (o.visible && !o.visible->evaluate(ctx).toBool()) continue;
            PageItem item;
            item.style = quint16(o.style);
            item.x = float(left + o.x);
            item.y = float(top + o.y);
            item.w = float(o.width);
            item.h = float(o.height);
            switch (o.kind) {
                case ReportObject::Kind::Line:
                    item.kind = PageItem::Kind::Line;
                    break;
                case ReportObject::Kind::Box:
                    item.kind = PageItem::Kind::Box;
                    break;
                case ReportObject::Kind::Text: {
                    item.kind = PageItem::Kind::Text;
                    fillText(o, ctx, item);
                    const ObjectStyle& s = tpl_.styles[size_t(o.style)];
                    // An empty text with neither fill nor border would draw nothing, so it is not
                    // stored. The `continue` goes on to the next object of the band.
                    if (item.text.isEmpty() && !s.fill.isValid() && !s.border.isValid()) continue;
                    break;
                }
            }
            page_.items.push_back(std::move(item));
        }
    }

    void fillText(const ReportObject& o, const RowContext& ctx, PageItem& item) const {
        const Formatting& fmt = options_.formatting;
        // A text made of one expression keeps its value beside its printed form, so the item
        // carries a typed cell; mixed texts fall through to the loop below and carry text alone.
        if (o.pieces.size() == 1 && o.pieces[0].expression) {
            const Expression& e = *o.pieces[0].expression;
            if (e.isTotalPages()) {
                item.text = QString(QChar(kTotalPagesMark));
                // The count is unknown while pages are still being laid out, so the text holds a
                // mark and the item is flagged as deferred.
                item.deferred = true;
                item.cell = PageItem::Cell::Number;
                return;
            }
            switch (e.cellFormat()) {
                case Expression::CellFormat::Duration: {
                    const qint64 seconds = e.evaluateCellArgument(ctx).toInt();
                    item.text = durationText(seconds);
                    item.cell = PageItem::Cell::Duration;
                    item.number = double(seconds);
                    return;
                }
                case Expression::CellFormat::Money: {
                    const double amount = e.evaluateCellArgument(ctx).toDouble();
                    item.text = moneyText(amount, fmt.locale, fmt.currencySymbol);
                    item.cell = PageItem::Cell::Money;
                    // Rounded as the text is, so the stored number and the printed figure agree:
                    // 2.675 gives 2.68 in both.
                    item.number = roundDecimals(amount, 2);
                    return;
                }
                case Expression::CellFormat::None: {
                    const Value v = e.evaluate(ctx);
                    item.text = displayText(v, fmt);
                    if (v.isNumber()) {
                        item.cell = PageItem::Cell::Number;
                        item.number = v.toDouble();
                    }
                    return;
                }
            }
        }
        for (const TextPiece& p : o.pieces) {
            if (!p.expression) {
                item.text += p.literal;
            } else if (p.expression->isTotalPages()) {
                item.text += QChar(kTotalPagesMark);
                item.deferred = true;
            } else {
                item.text += displayText(p.expression->evaluate(ctx), fmt);
            }
        }
    }

    ReportTemplate& tpl_;
    LayoutOptions options_;
    const VariableSource& variables_;
    DataCursor& cursor_;
    // A copy: a layout run in steps outlives its starter's arguments.
    ProgressCallback progress_;
    QString timeText_;
    State state_ = State::Stopped;

    std::shared_ptr<ReportDocument> doc_;
    std::vector<int> columns_;  // cursor column per field slot
    QHash<QString, int> variableSlots_;
    std::vector<QString> variableNames_;
    mutable std::vector<std::optional<Value>> answers_;
    std::vector<Accumulator> accumulators_;
    int aggregateScope_ = kNoAggregates;

    // The row being laid out, and the last one completed.
    std::vector<Value> current_, previous_;
    std::vector<Value> keys_;
    std::vector<Value> newKeys_;  // the row's group keys, kept from row to row
    // The row the page footer prints from; it starts at current_ so that a page without content
    // bands has one too.
    const std::vector<Value>* pageRow_ = &current_;
    qint64 rows_ = 0, totalRows_ = -1;
    qint64 lineInGroup_ = 0, lineInReport_ = 0;
    // How many groups, counted from the outermost, have their headers repeated on a new page if
    // those headers ask for it.
    int openDepth_ = 0;
    int groupCount_ = 0;
    bool haveRow_ = false, firstRow_ = true;

    Page page_;
    int pageNumber_ = 0;
    // Both in millimetres from the top edge of the page: where the next band goes, and where the
    // body must end.
    double y_ = 0, bodyBottom_ = 0;
    bool bodyHasContent_ = false;
};

LayoutEngine::LayoutEngine(ReportTemplate& tpl, LayoutOptions options, VariableSource variables)
    : tpl_(tpl), options_(std::move(options)), variables_(std::move(variables)) {}

// Defined here because the unique_ptr needs the complete Run type to delete it.
LayoutEngine::~LayoutEngine() = default;

std::shared_ptr<ReportDocument> LayoutEngine::run(DataCursor& cursor,
                                                  const ProgressCallback& progress) {
    start(cursor, progress);
    while (step(kProgressEveryRows * 16) == State::Running) {
    }
    // Taken before the run is dropped; the shared pointer keeps the document alive. A stopped
    // layout gives null, even when progress declined only at the very last call.
    std::shared_ptr<ReportDocument> doc = state() == State::Finished ? document() : nullptr;
    run_.reset();
    return doc;
}

void LayoutEngine::start(DataCursor& cursor, ProgressCallback progress) {
    // The old run goes before the template is bound again. The new one is stored only after
    // begin() succeeds, so if binding throws, the engine reports Stopped and has no document.
    run_.reset();
    auto run = std::make_unique<Run>(tpl_, options_, variables_, cursor, std::move(progress));
    run->begin();
    run_ = std::move(run);
}

LayoutEngine::State LayoutEngine::step(qint64 rows) {
    return run_ ? run_->step(rows) : State::Stopped;
}

LayoutEngine::State LayoutEngine::state() const {
    return run_ ? run_->state() : State::Stopped;
}

std::shared_ptr<ReportDocument> LayoutEngine::document() const {
    return run_ ? run_->document() : nullptr;
}

}  // namespace report
