#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/report/formatters.h"
#include "platform/report/value.h"

namespace report {

// A fault in an expression's text or in what it names. `message` says what
// is wrong in words a template author can act on.
class ExpressionError : public std::runtime_error {
public:
    explicit ExpressionError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// How deep an expression's tree may be; far beyond any written by hand.
constexpr int kMaxExpressionDepth = 200;

enum class SystemValue : quint8 { Date, Time, Page, TotalPages, Line, ReportLine };
enum class AggregateFn : quint8 { Sum, Count, CountIf, Avg, Min, Max };

// One node of a parsed expression. Parsing leaves names unresolved; bind()
// turns them into fields, variables and aggregate slots once the dataset is
// known, so one template can be laid out over any cursor.
struct Node {
    enum class Kind : quint8 {
        Literal,
        Name,
        Field,
        Variable,
        System,
        Unary,
        Binary,
        Call,
        Aggregate
    };
    enum class Op : quint8 {
        None,
        Neg,
        Not,
        Add,
        Sub,
        Mul,
        Div,
        IntDiv,
        Mod,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        And,
        Or
    };

    Kind kind = Kind::Literal;
    Op op = Op::None;
    // Levels of nodes from this one down to its deepest leaf, 1 for a leaf.
    // Parsing refuses trees deeper than kMaxExpressionDepth, so that every
    // walk over a tree (evaluation, binding, freeing) recurses a bounded depth.
    quint16 height = 1;
    int index = -1;  // function id, field/variable/aggregate slot, system value
    Value literal;
    QString name;  // the name, or for calls the text a dataset field of that name would have
    std::vector<std::unique_ptr<Node>> args;
};

// What an evaluation reads: the current row, the run's variable answers, the
// page and line counters and the aggregates of the band being printed.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual Value field(int slot) const = 0;
    virtual Value variable(int slot) const = 0;
    virtual Value system(SystemValue which) const = 0;
    virtual Value aggregate(int slot) const = 0;
    virtual const Formatting& formatting() const = 0;
};

// Resolves names while an expression is bound to a dataset.
class Binder {
public:
    virtual ~Binder() = default;
    virtual int fieldSlot(const QString& name) = 0;  // -1: the dataset has no such field
    virtual int variableSlot(const QString& name) = 0;
    // Registers an aggregate; throws ExpressionError where the band cannot have one.
    virtual int aggregateSlot(const Node& aggregate) = 0;
};

Value evaluate(const Node& node, const EvalContext& context);

// A parsed expression such as `IIF(Trim([Page_Split]) = '1', 'yes', '')`.
// Names are bare (`Extension`, `Page#`) or bracketed (`[COUNT(Extension)]`,
// taken literally); texts are quoted with ' or ".
class Expression {
public:
    // Throws ExpressionError for a syntax fault or an unknown function.
    explicit Expression(const QString& text);
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    const QString& text() const { return text_; }

    // Resolves names: a dataset field of that name first (so a field called
    // "COUNT(Extension)" beats the aggregate), else a report variable.
    // System names (Date, Time, Page#, ...) are never fields.
    void bind(Binder& binder);

    Value evaluate(const EvalContext& context) const { return report::evaluate(*root_, context); }

    // The whole expression is the total page count, filled in after layout.
    bool isTotalPages() const;
    // The outermost call is the duration or money formatter; spreadsheets
    // then get the number with a cell format instead of the text.
    enum class CellFormat : quint8 { None, Duration, Money };
    CellFormat cellFormat() const;
    Value evaluateCellArgument(const EvalContext& context) const;

    bool uses(SystemValue which) const;
    const Node& root() const { return *root_; }

private:
    std::unique_ptr<Node> root_;
    QString text_;
};

}  // namespace report
