/*
 * Turns the text of a report expression into a tree of nodes and computes its value. Expression's
 * constructor runs the Parser, which pulls tokens one at a time from the Lexer and leaves names
 * unresolved. bind() then rewrites those nodes in place into fields, variables and aggregate
 * slots, and evaluate() walks the tree against an EvalContext. bind() has to come before
 * evaluate(), since an unbound name yields just a default Value. Faults in the text are thrown as
 * ExpressionError while parsing, whereas a zero divisor or an integer overflow during evaluation
 * still gives a value.
 */
#include "platform/report/expression.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace report {

namespace {

// These ids go into Node::index of Call nodes. They overlap with the AggregateFn values (Iif and
// Sum are both 0), so Node::kind must be checked before an index is read as one or the other.
enum class Fn : int {
    Iif,
    Trim,
    Upper,
    Lower,
    Copy,
    Length,
    Round,
    Trunc,
    Abs,
    FormatNumber,
    Decode,
    HourText,
    MaskedCode,
    MoneyText,
    Duration,
    FormatDateTime,
    IsEmpty
};

// One callable name with the argument counts the parser enforces.
struct FunctionInfo {
    const char* name;
    int minArgs;
    int maxArgs;  // -1: any number
    // An AggregateFn value when `aggregate` is set, otherwise an Fn value.
    int id;
    bool aggregate;
};

// callFunction() indexes its arguments without checking, relying on the minimum counts given here;
// every entry that is not an aggregate needs at least one. Two names may share an id, as the two
// for Fn::Duration do, and then behave alike everywhere, cellFormat() included.
constexpr FunctionInfo kFunctions[] = {
    {"IIF", 3, 3, int(Fn::Iif), false},
    {"Trim", 1, 1, int(Fn::Trim), false},
    {"UpperCase", 1, 1, int(Fn::Upper), false},
    {"LowerCase", 1, 1, int(Fn::Lower), false},
    {"Copy", 3, 3, int(Fn::Copy), false},
    {"Length", 1, 1, int(Fn::Length), false},
    {"Round", 1, 2, int(Fn::Round), false},
    {"Trunc", 1, 1, int(Fn::Trunc), false},
    {"Abs", 1, 1, int(Fn::Abs), false},
    {"FormatNumber", 2, 2, int(Fn::FormatNumber), false},
    {"Decode", 3, -1, int(Fn::Decode), false},
    {"HourText", 1, 1, int(Fn::HourText), false},
    {"MaskedCode", 2, 2, int(Fn::MaskedCode), false},
    {"MoneyText", 1, 1, int(Fn::MoneyText), false},
    {"Convert_SSSS_to_HHMMSS", 1, 1, int(Fn::Duration), false},
    {"DurationText", 1, 1, int(Fn::Duration), false},
    {"FormatDateTime", 2, 2, int(Fn::FormatDateTime), false},
    {"IsEmpty", 1, 1, int(Fn::IsEmpty), false},
    {"SUM", 1, 1, int(AggregateFn::Sum), true},
    {"COUNT", 0, 1, int(AggregateFn::Count), true},
    {"COUNTIF", 2, -1, int(AggregateFn::CountIf), true},
    {"AVG", 1, 1, int(AggregateFn::Avg), true},
    {"MIN", 1, 1, int(AggregateFn::Min), true},
    {"MAX", 1, 1, int(AggregateFn::Max), true},
};

// Case is ignored. The result points into the static table and is null for an unknown name, which
// the parser reports as an error.
const FunctionInfo* findFunction(const QString& name) {
    for (const FunctionInfo& f : kFunctions)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

struct SystemName {
    const char* name;
    SystemValue value;
};
constexpr SystemName kSystemNames[] = {
    {"Date", SystemValue::Date},  {"Time", SystemValue::Time},
    {"Page#", SystemValue::Page}, {"TotalPages#", SystemValue::TotalPages},
    {"Line#", SystemValue::Line}, {"ReportLine#", SystemValue::ReportLine},
};

// The result goes straight into Node::index, with -1 telling makeName() that the name is not a
// system one.
int findSystem(const QString& name) {
    for (const SystemName& s : kSystemNames)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return int(s.value);
    return -1;
}

// ---- lexer ---------------------------------------------------------------

struct Token {
    enum class Type { End, Number, String, Ident, Bracket, LParen, RParen, Comma, Op };
    Type type = Type::End;
    // For a String the content without its quotes, for a Bracket the trimmed text between the
    // outer brackets.
    QString text;
    Value number;
    // Column of the token's first character, counted from 1 for error messages.
    int pos = 0;
};

class Lexer {
public:
    // The lexer keeps a reference, so the text must outlive it. Expression's constructor meets
    // this by using a parser that is local to it.
    explicit Lexer(const QString& s) : s_(s) {}

    // Reads one token and leaves pos_ just behind it. At the end of the text it returns an End
    // token, and does so again on further calls.
    Token next() {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
        Token t;
        t.pos = pos_ + 1;
        if (pos_ >= s_.size()) return t;
        const QChar c = s_[pos_];
        // A point starts a number only when a digit follows, so .5 is a number while a lone point
        // ends in the unexpected character error.
        if (c.isDigit() ||
            (c == QLatin1Char('.') && pos_ + 1 < s_.size() && s_[pos_ + 1].isDigit())) {
            const int start = pos_;
            bool real = false;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.'))) {
                if (s_[pos_] == QLatin1Char('.')) {
                    // A second point is refused, so 1.2.3 is reported at the column where the
                    // number starts.
                    if (real) fail(QStringLiteral("malformed number"), start);
                    real = true;
                }
                ++pos_;
            }
            const QString text = s_.mid(start, pos_ - start);
            t.type = Token::Type::Number;
            t.text = text;
            bool fits = false;
            // Digits without a point become an Int if they fit in 64 bits. 9223372036854775808 is
            // one too large, so `fits` turns false and it becomes a double.
            const qint64 whole = real ? 0 : text.toLongLong(&fits);
            t.number = fits ? Value(whole) : Value(text.toDouble());
            return t;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int start = pos_;
            QString text;
            ++pos_;
            // Runs to the matching quote, so the other kind of quote can stand inside undoubled.
            // 'it''s' and "it's" give the same text.
            for (;;) {
                if (pos_ >= s_.size()) fail(QStringLiteral("unclosed text"), start);
                if (s_[pos_] == c) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {  // doubled quote
                        text += c;
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                text += s_[pos_++];
            }
            t.type = Token::Type::String;
            t.text = text;
            return t;
        }
        if (c == QLatin1Char('[')) {
            const int start = pos_;
            int depth = 0;
            // The first pass counts the opening bracket itself, so the loop stops at the bracket
            // that balances it: [a[1]] gives the name a[1].
            for (;; ++pos_) {
                if (pos_ >= s_.size()) fail(QStringLiteral("unclosed \"[\""), start);
                if (s_[pos_] == QLatin1Char('[')) ++depth;
                if (s_[pos_] == QLatin1Char(']') && --depth == 0) break;
            }
            t.type = Token::Type::Bracket;
            // Blanks at the edges are dropped, so [ Page# ] and [Page#] are the same name.
            t.text = s_.mid(start + 1, pos_ - start - 1).trimmed();
            ++pos_;
            if (t.text.isEmpty()) fail(QStringLiteral("empty name \"[]\""), start);
            return t;
        }
        // A # may follow the first character but not be it, which lets Page# be written without
        // brackets.
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = pos_;
            while (pos_ < s_.size() &&
                   (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_') ||
                    s_[pos_] == QLatin1Char('#')))
                ++pos_;
            t.type = Token::Type::Ident;
            t.text = s_.mid(start, pos_ - start);
            return t;
        }
        // The character is consumed before the switch, so the two-character operators look at pos_
        // for their second half and the error below steps back by one.
        ++pos_;
        switch (c.unicode()) {
            case '(':
                t.type = Token::Type::LParen;
                return t;
            case ')':
                t.type = Token::Type::RParen;
                return t;
            case ',':
                t.type = Token::Type::Comma;
                return t;
            case '+':
            case '-':
            case '*':
            case '/':
            case '=':
                t.type = Token::Type::Op;
                t.text = QString(c);
                return t;
            case '<':
                t.type = Token::Type::Op;
                t.text = QString(c);
                // The two characters must touch. `a < = b` gives two operators, which the parser
                // refuses.
                if (pos_ < s_.size() &&
                    (s_[pos_] == QLatin1Char('=') || s_[pos_] == QLatin1Char('>')))
                    t.text += s_[pos_++];
                return t;
            case '>':
                t.type = Token::Type::Op;
                t.text = QString(c);
                if (pos_ < s_.size() && s_[pos_] == QLatin1Char('=')) t.text += s_[pos_++];
                return t;
            default:
                fail(QStringLiteral("unexpected character \"%1\"").arg(c), pos_ - 1);
        }
        return t;
    }

    // Takes a position counted from 0 and reports it from 1: in `1 ? 2` the question mark is at
    // index 2 and is reported at column 3.
    [[noreturn]] void fail(const QString& what, int at) const {
        throw ExpressionError(QStringLiteral("%1 at column %2").arg(what).arg(at + 1));
    }

private:
    const QString& s_;
    int pos_ = 0;
};

// ---- parser --------------------------------------------------------------

bool isWord(const Token& t, const char* word) {
    return t.type == Token::Type::Ident &&
           t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<Node> makeNode(Node::Kind kind) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    return n;
}

// Adds an operand below `parent`, refusing trees too deep to walk safely:
// "1+1+1…" and "- - -…" grow one level per term.
void adopt(Node& parent, std::unique_ptr<Node> child) {
    // A chain of literals joined by + is as high as it has literals: 1+1 has height 2, 1+1+1 has
    // height 3. With the limit at 200, the 201st literal is refused.
    const int height = child->height + 1;
    if (height > kMaxExpressionDepth)
        throw ExpressionError(
            QStringLiteral("the expression is nested too deeply (more than %1 levels)")
                .arg(kMaxExpressionDepth));
    // Operands can differ in depth, so the deepest one added so far decides the height.
    parent.height = quint16(std::max<int>(parent.height, height));
    parent.args.push_back(std::move(child));
}

std::unique_ptr<Node> makeBinary(Node::Op op, std::unique_ptr<Node> l, std::unique_ptr<Node> r) {
    auto n = makeNode(Node::Kind::Binary);
    n->op = op;
    adopt(*n, std::move(l));
    adopt(*n, std::move(r));
    return n;
}

std::unique_ptr<Node> makeUnary(Node::Op op, std::unique_ptr<Node> operand) {
    auto n = makeNode(Node::Kind::Unary);
    n->op = op;
    adopt(*n, std::move(operand));
    return n;
}

std::unique_ptr<Node> makeName(const QString& name) {
    // System names are settled here, before any dataset is known, so bind() never looks them up.
    // Brackets make no difference: [Date] is the system date too.
    const int system = findSystem(name);
    auto n = makeNode(system >= 0 ? Node::Kind::System : Node::Kind::Name);
    n->index = system;
    n->name = name;
    return n;
}

// Recursive descent with one method for each level of precedence, from the loosest to the
// tightest: or, and, not, comparison, + and -, the multiplying operators, signs, primaries. tok_
// is the one token of lookahead. It is already loaded when a parse method starts, and on return it
// holds the first token that method did not use.
class Parser {
public:
    explicit Parser(const QString& text) : lexer_(text) { advance(); }

    std::unique_ptr<Node> parseAll() {
        auto n = parseOr();
        // A complete expression followed by anything else is a fault: `1 2` fails on the 2 at
        // column 3 instead of evaluating to 1.
        if (tok_.type != Token::Type::End) unexpected();
        return n;
    }

private:
    void advance() { tok_ = lexer_.next(); }

    [[noreturn]] void unexpected() const {
        if (tok_.type == Token::Type::End)
            throw ExpressionError(QStringLiteral("unexpected end of expression"));
        // Quotes and brackets are put back because the lexer stripped them, and the punctuation
        // tokens carry no text of their own.
        const QString what =
            tok_.type == Token::Type::String    ? QStringLiteral("'%1'").arg(tok_.text)
            : tok_.type == Token::Type::LParen  ? QStringLiteral("(")
            : tok_.type == Token::Type::RParen  ? QStringLiteral(")")
            : tok_.type == Token::Type::Comma   ? QStringLiteral(",")
            : tok_.type == Token::Type::Bracket ? QStringLiteral("[%1]").arg(tok_.text)
                                                : tok_.text;
        throw ExpressionError(
            QStringLiteral("unexpected \"%1\" at column %2").arg(what).arg(tok_.pos));
    }

    // Consumes the token when it matches. The end of the text gets its own message, as there is no
    // token whose column could be named.
    void expect(Token::Type type, const char* what) {
        if (tok_.type != type) {
            if (tok_.type == Token::Type::End)
                throw ExpressionError(
                    QStringLiteral("missing \"%1\" at the end").arg(QLatin1String(what)));
            throw ExpressionError(QStringLiteral("expected \"%1\" at column %2")
                                      .arg(QLatin1String(what))
                                      .arg(tok_.pos));
        }
        advance();
    }

    std::unique_ptr<Node> parseOr() {
        auto l = parseAnd();
        // Looping and wrapping the tree built so far makes the operator group from the left;
        // parseAnd(), parseAdditive() and parseTerm() work the same way.
        while (isWord(tok_, "or")) {
            advance();
            l = makeBinary(Node::Op::Or, std::move(l), parseAnd());
        }
        return l;
    }

    std::unique_ptr<Node> parseAnd() {
        auto l = parseNot();
        while (isWord(tok_, "and")) {
            advance();
            l = makeBinary(Node::Op::And, std::move(l), parseNot());
        }
        return l;
    }

    // Prefix operators are counted in a loop, not by recursion, so a long
    // run of them cannot exhaust the stack before the depth check.
    std::unique_ptr<Node> parseNot() {
        int nots = 0;
        for (; isWord(tok_, "not"); advance())
            if (++nots > kMaxExpressionDepth) tooDeep();
        // The whole comparison is read before the nots are applied, so `not a = b` means not (a =
        // b). For the same reason `a = not b` is a syntax error.
        auto n = parseComparison();
        while (nots-- > 0) n = makeUnary(Node::Op::Not, std::move(n));
        return n;
    }

    std::unique_ptr<Node> parseComparison() {
        auto l = parseAdditive();
        // This is an if and not a loop, so comparisons do not chain: in `a < b < c` the second <
        // is left over and ends in a syntax error.
        if (tok_.type == Token::Type::Op) {
            Node::Op op = Node::Op::None;
            if (tok_.text == QLatin1String("="))
                op = Node::Op::Eq;
            else if (tok_.text == QLatin1String("<>"))
                op = Node::Op::Ne;
            else if (tok_.text == QLatin1String("<"))
                op = Node::Op::Lt;
            else if (tok_.text == QLatin1String("<="))
                op = Node::Op::Le;
            else if (tok_.text == QLatin1String(">"))
                op = Node::Op::Gt;
            else if (tok_.text == QLatin1String(">="))
                op = Node::Op::Ge;
            if (op != Node::Op::None) {
                advance();
                l = makeBinary(op, std::move(l), parseAdditive());
            }
        }
        return l;
    }

    std::unique_ptr<Node> parseAdditive() {
        auto l = parseTerm();
        while (tok_.type == Token::Type::Op &&
               (tok_.text == QLatin1String("+") || tok_.text == QLatin1String("-"))) {
            const Node::Op op = tok_.text == QLatin1String("+") ? Node::Op::Add : Node::Op::Sub;
            advance();
            // Grouping from the left matters for subtraction: 10 - 4 - 3 becomes (10 - 4) - 3,
            // which is 3, not 9.
            l = makeBinary(op, std::move(l), parseTerm());
        }
        return l;
    }

    std::unique_ptr<Node> parseTerm() {
        auto l = parseUnary();
        // div and mod arrive as identifiers, not as Op tokens, and rank equal with * and /. So 7
        // mod 4 * 2 is (7 mod 4) * 2, which is 6.
        for (;;) {
            Node::Op op = Node::Op::None;
            if (tok_.type == Token::Type::Op && tok_.text == QLatin1String("*"))
                op = Node::Op::Mul;
            else if (tok_.type == Token::Type::Op && tok_.text == QLatin1String("/"))
                op = Node::Op::Div;
            else if (isWord(tok_, "div"))
                op = Node::Op::IntDiv;
            else if (isWord(tok_, "mod"))
                op = Node::Op::Mod;
            if (op == Node::Op::None) return l;
            advance();
            l = makeBinary(op, std::move(l), parseUnary());
        }
    }

    // Signs bind tighter than multiplication, so -2 * 3 is (-2) * 3. A plus counts towards the
    // limit but leaves no node, while a minus adds one Neg node.
    std::unique_ptr<Node> parseUnary() {
        int negations = 0, signs = 0;
        while (tok_.type == Token::Type::Op &&
               (tok_.text == QLatin1String("-") || tok_.text == QLatin1String("+"))) {
            if (++signs > kMaxExpressionDepth) tooDeep();
            if (tok_.text == QLatin1String("-")) ++negations;
            advance();
        }
        auto n = parsePrimary();
        while (negations-- > 0) n = makeUnary(Node::Op::Neg, std::move(n));
        return n;
    }

    [[noreturn]] static void tooDeep() {
        throw ExpressionError(
            QStringLiteral("the expression is nested too deeply (more than %1 levels)")
                .arg(kMaxExpressionDepth));
    }

    // Deep nesting would only come from a damaged file; refuse it before
    // the parser's recursion runs out of stack.
    struct Nesting {
        // Counts one level for as long as the parsePrimary() call that owns the guard is running;
        // the destructor gives the level back on return.
        explicit Nesting(int& depth) : depth_(depth) {
            if (++depth_ > kMaxNesting)
                throw ExpressionError(QStringLiteral("the expression is nested too deeply"));
        }
        ~Nesting() { --depth_; }
        int& depth_;
    };
    // Parentheses leave no node behind, so the height check in adopt() cannot see them and this
    // separate count is needed. The innermost value takes a level as well: 99 pairs of parentheses
    // around a literal pass, 100 do not.
    static constexpr int kMaxNesting = 100;

    std::unique_ptr<Node> parsePrimary() {
        const Nesting nesting(depth_);
        switch (tok_.type) {
            case Token::Type::Number:
            case Token::Type::String: {
                auto n = makeNode(Node::Kind::Literal);
                n->literal = tok_.type == Token::Type::Number ? tok_.number : Value(tok_.text);
                advance();
                return n;
            }
            case Token::Type::Bracket: {
                auto n = makeName(tok_.text);
                advance();
                return n;
            }
            // The parentheses only steer the grouping; the inner tree is returned as it is.
            case Token::Type::LParen: {
                advance();
                auto n = parseOr();
                expect(Token::Type::RParen, ")");
                return n;
            }
            case Token::Type::Ident:
                break;
            default:
                unexpected();
        }
        // Tested before names, so a field called true can be reached only as [true].
        if (isWord(tok_, "true") || isWord(tok_, "false")) {
            auto n = makeNode(Node::Kind::Literal);
            n->literal = Value(isWord(tok_, "true"));
            advance();
            return n;
        }
        // Operator words cannot serve as bare names, which turns `a and or b` into an error at the
        // second word. A field of such a name still works in brackets.
        if (isWord(tok_, "and") || isWord(tok_, "or") || isWord(tok_, "not") ||
            isWord(tok_, "div") || isWord(tok_, "mod"))
            unexpected();
        // Copied because advance() overwrites tok_, and the parenthesis after the identifier
        // decides what it is.
        const Token ident = tok_;
        advance();
        // Without a parenthesis even a function's name is an ordinary name, so a field called
        // Length can be written bare.
        if (tok_.type != Token::Type::LParen) return makeName(ident.text);

        const FunctionInfo* info = findFunction(ident.text);
        if (!info) throw ExpressionError(QStringLiteral("unknown function \"%1\"").arg(ident.text));
        advance();
        auto call = makeNode(info->aggregate ? Node::Kind::Aggregate : Node::Kind::Call);
        call->index = info->id;
        // An empty list is let through here and judged by the count below: COUNT() is valid,
        // Trim() is not.
        if (tok_.type != Token::Type::RParen) {
            for (;;) {
                // Each argument is a full expression. After a comma another one must follow, so
                // Trim(a,) fails at the closing parenthesis.
                adopt(*call, parseOr());
                if (tok_.type == Token::Type::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        expect(Token::Type::RParen, ")");
        const int n = int(call->args.size());
        // A negative maximum means no upper limit. Round(1, 2, 3) fails with "Round takes 1 to 2
        // argument(s), not 3".
        if (n < info->minArgs || (info->maxArgs >= 0 && n > info->maxArgs)) {
            const QString wanted =
                info->maxArgs < 0 ? QStringLiteral("at least %1").arg(info->minArgs)
                : info->minArgs == info->maxArgs
                    ? QString::number(info->minArgs)
                    : QStringLiteral("%1 to %2").arg(info->minArgs).arg(info->maxArgs);
            throw ExpressionError(QStringLiteral("%1 takes %2 argument(s), not %3")
                                      .arg(QLatin1String(info->name), wanted)
                                      .arg(n));
        }
        // The text a dataset column named after this call would carry,
        // e.g. "COUNT(Extension)": only calls over plain names qualify.
        QStringList parts;
        // The text is rebuilt from the parsed parts, so spaces and brackets vanish but the
        // spelling of the call stays: `count( [Extension] )` gives count(Extension). SUM(a + 1)
        // and COUNT(Date) get no name, as neither argument is a Name node. COUNT() counts as
        // plain.
        bool plain = true;
        for (const auto& a : call->args) {
            if (a->kind != Node::Kind::Name)
                plain = false;
            else
                parts << a->name;
        }
        if (plain)
            call->name =
                ident.text + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
        return call;
    }

    Lexer lexer_;
    Token tok_;
    int depth_ = 0;
};

// ---- binding -------------------------------------------------------------

void bindNode(Node& n, Binder& binder, bool insideAggregate) {
    // A dataset column named like the call takes precedence over computing it. The node turns into
    // a Field and its arguments are dropped unbound, so the binder is never asked for their names.
    // This runs before the nesting check, so SUM(COUNT(x)) is accepted when the dataset has a
    // COUNT(x) column.
    if ((n.kind == Node::Kind::Call || n.kind == Node::Kind::Aggregate) && !n.name.isEmpty()) {
        const int slot = binder.fieldSlot(n.name);
        if (slot >= 0) {
            n.kind = Node::Kind::Field;
            n.index = slot;
            n.args.clear();
            return;
        }
    }
    switch (n.kind) {
        case Node::Kind::Name:
        case Node::Kind::Field:
        case Node::Kind::Variable: {
            const int slot = binder.fieldSlot(n.name);
            if (slot >= 0) {
                n.kind = Node::Kind::Field;
                n.index = slot;
            } else {
                n.kind = Node::Kind::Variable;
                n.index = binder.variableSlot(n.name);
            }
            return;
        }
        case Node::Kind::Aggregate:
            // The flag is passed down through calls and operators as well, so SUM(Abs(SUM(x))) is
            // refused just like SUM(SUM(x)).
            if (insideAggregate)
                throw ExpressionError(QStringLiteral("an aggregate cannot contain another"));
            // Arguments are bound before the aggregate is registered, so the binder receives a
            // node whose operands are already resolved.
            for (auto& a : n.args) bindNode(*a, binder, true);
            // Up to this point index holds the AggregateFn id, which the binder can read from the
            // node; from here on it is the slot passed to EvalContext::aggregate().
            n.index = binder.aggregateSlot(n);
            return;
        default:
            for (auto& a : n.args) bindNode(*a, binder, insideAggregate);
    }
}

// System nodes are fixed by the parser, so the answer does not depend on binding for them to be
// recognised. Arguments of calls and aggregates are searched too.
bool usesSystem(const Node& n, SystemValue which) {
    if (n.kind == Node::Kind::System && n.index == int(which)) return true;
    for (const auto& a : n.args)
        if (usesSystem(*a, which)) return true;
    return false;
}

// ---- evaluation ----------------------------------------------------------

Value negate(const Value& v) {
    // The smallest 64-bit integer has no positive counterpart, so negating it would overflow; it
    // goes on as a double, like any value that is not an Int.
    if (v.type() == Value::Type::Int && v.toInt() != std::numeric_limits<qint64>::min())
        return Value(-v.toInt());
    return Value(-v.toDouble());
}

// A double as a whole number, clamped to what one can hold.
qint64 clampToInt(double d) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++. The bound of
    // 9.2e18 lies just below the 64-bit limit of about 9.223e18, so the final cast stays in range.
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Null and Bool count as whole numbers here, so adding an Int to a null gives an Int and not a
// double.
bool bothInts(const Value& a, const Value& b) {
    const auto intLike = [](const Value& v) {
        return v.type() == Value::Type::Int || v.type() == Value::Type::Null ||
               v.type() == Value::Type::Bool;
    };
    return intLike(a) && intLike(b);
}

bool numericOperand(const Value& v) {
    return v.isNumber() || v.isNull() || v.type() == Value::Type::Bool;
}

// x + y, exact where both are decimal amounts.
Value decimalSum(double x, double y) {
    qint64 u = 0, v = 0;
    // Adding whole units avoids the rounding error of binary fractions, where 0.1 + 0.2 comes out
    // slightly above 0.3. If either number does not convert, the plain sum is used.
    if (toDecimalUnits(x, &u) && toDecimalUnits(y, &v)) return Value(fromDecimalUnits(u + v));
    return Value(x + y);
}

Value arithmetic(Node::Op op, const Value& a, const Value& b, const Formatting& fmt) {
    switch (op) {
        case Node::Op::Add:
            // Numbers, nulls and Bools are added. An integer sum that would overflow drops through
            // to decimalSum() as doubles.
            if (numericOperand(a) && numericOperand(b)) {
                qint64 r = 0;
                if (bothInts(a, b) && !__builtin_add_overflow(a.toInt(), b.toInt(), &r))
                    return Value(r);
                return decimalSum(a.toDouble(), b.toDouble());
            }
            // A number and a text that reads as one add up, as in the
            // classic report scripts; two texts, or a text that is not a
            // number, join.
            if (a.isString() != b.isString() && (a.isNumber() || b.isNumber())) {
                double x = 0, y = 0;
                if (a.numericLike(&x) && b.numericLike(&y)) {
                    const Value& text = a.isString() ? a : b;
                    // The result is an Int if the text has no point and the other side is an Int:
                    // '5' + 2 gives the whole number 7, while '5.0' + 2 and '5' + 2.5 give
                    // doubles.
                    const bool integral =
                        !text.toString().contains(QLatin1Char('.')) &&
                        (a.type() == Value::Type::Int || b.type() == Value::Type::Int);
                    // The bound keeps llround() within the 64-bit range; larger sums stay doubles.
                    if (integral && std::fabs(x + y) < 9e18)
                        return Value(qint64(std::llround(x + y)));
                    return Value(x + y);
                }
            }
            // A text next to a null or a Bool also ends here, since neither passes the isNumber()
            // test above: they are joined, not added.
            return Value(displayText(a, fmt) + displayText(b, fmt));
        // Whole numbers stay whole until they would overflow, then go on as doubles.
        case Node::Op::Sub: {
            qint64 r = 0;
            if (bothInts(a, b) && !__builtin_sub_overflow(a.toInt(), b.toInt(), &r))
                return Value(r);
            // Subtraction adds the negated operand so that it shares the decimal handling. Unlike
            // +, it never joins texts: operands that are not whole are read as doubles.
            return decimalSum(a.toDouble(), -b.toDouble());
        }
        case Node::Op::Mul: {
            qint64 r = 0;
            if (bothInts(a, b) && !__builtin_mul_overflow(a.toInt(), b.toInt(), &r))
                return Value(r);
            return Value(a.toDouble() * b.toDouble());
        }
        case Node::Op::Div: {
            // A report must print even when a divisor is zero (an average
            // over no calls); it prints 0 rather than stopping the run.
            const double d = b.toDouble();
            // The quotient is a double even for whole operands: 7 / 2 gives 3.5, where 7 div 2
            // gives 3.
            return Value(d == 0 ? 0.0 : a.toDouble() / d);
        }
        case Node::Op::IntDiv: {
            const qint64 d = b.toInt();
            if (d == -1) return negate(Value(a.toInt()));  // the one quotient that overflows
            // Division truncates towards zero, so -7 div 2 is -3. A zero divisor gives 0, as with
            // /.
            return Value(d == 0 ? qint64(0) : a.toInt() / d);
        }
        case Node::Op::Mod: {
            const qint64 d = b.toInt();
            // The remainder by -1 is 0 for any number, but computing it for the smallest integer
            // would overflow, so it is answered directly. Otherwise the sign follows the dividend:
            // -7 mod 3 is -1.
            return Value(d == 0 || d == -1 ? qint64(0) : a.toInt() % d);
        }
        default:
            break;
    }
    // The arithmetic operators have all returned by now, so what remains is the six comparisons,
    // each read from the sign of a single compare().
    const int c = Value::compare(a, b);
    switch (op) {
        case Node::Op::Eq:
            return Value(c == 0);
        case Node::Op::Ne:
            return Value(c != 0);
        case Node::Op::Lt:
            return Value(c < 0);
        case Node::Op::Le:
            return Value(c <= 0);
        case Node::Op::Gt:
            return Value(c > 0);
        case Node::Op::Ge:
            return Value(c >= 0);
        default:
            return {};
    }
}

Value callFunction(const Node& n, const EvalContext& ctx) {
    const Fn fn = Fn(n.index);
    // Handled before any argument is evaluated, so the branch not chosen is never computed.
    if (fn == Fn::Iif)
        return evaluate(*n.args[0], ctx).toBool() ? evaluate(*n.args[1], ctx)
                                                  : evaluate(*n.args[2], ctx);
    const Formatting& fmt = ctx.formatting();
    if (fn == Fn::Decode) {
        const Value key = evaluate(*n.args[0], ctx);
        const size_t count = n.args.size();
        size_t i = 1;
        // Arguments after the key are pairs of match and result, and the first match wins.
        // Requiring i + 1 < count keeps a lone last argument out of the comparison. Decode(x, 1,
        // 'a', 2, 'b', 'other') has six arguments, so without a match i stops at 5 and 'other' is
        // returned; without that last argument the result is an empty text.
        for (; i + 1 < count; i += 2)
            if (Value::compare(key, evaluate(*n.args[i], ctx)) == 0)
                return evaluate(*n.args[i + 1], ctx);
        return i < count ? evaluate(*n.args[i], ctx) : Value(QString());
    }
    // Every function handled below takes at least one argument, so the first can be evaluated up
    // front.
    const Value a = evaluate(*n.args[0], ctx);
    switch (fn) {
        case Fn::Trim:
            return Value(displayText(a, fmt).trimmed());
        case Fn::Upper:
            return Value(displayText(a, fmt).toUpper());
        case Fn::Lower:
            return Value(displayText(a, fmt).toLower());
        case Fn::Copy: {  // 1-based start, as the classic function
            const qint64 start = evaluate(*n.args[1], ctx).toInt();
            const qint64 len = evaluate(*n.args[2], ctx).toInt();
            // A negative length must not reach mid(), which takes -1 to mean the rest of the text.
            if (len <= 0) return Value(QString());
            // Copy('report', 3, 2) gives 'po'. A start below 1 is read as 1, without shortening
            // the length.
            return Value(displayText(a, fmt).mid(qMax<qint64>(start, 1) - 1, len));
        }
        case Fn::Length:
            return Value(qint64(displayText(a, fmt).size()));
        case Fn::Round: {
            const qint64 digits = n.args.size() > 1 ? evaluate(*n.args[1], ctx).toInt() : 0;
            // Without digits, or with zero or fewer, the result is an Int; the scaling below
            // yields a double.
            if (digits <= 0) return Value(a.toInt());
            const double scale = std::pow(10.0, double(digits));
            // Round(3.14159, 2) scales to 314.159, rounds to 314 and scales back to 3.14. Halves
            // go away from zero, so 0.125 becomes 0.13 and -0.125 becomes -0.13.
            return Value(std::round(a.toDouble() * scale) / scale);
        }
        case Fn::Trunc:
            // Cuts towards zero, so -2.7 gives -2, and limits values beyond the 64-bit range.
            return Value(clampToInt(std::trunc(a.toDouble())));
        case Fn::Abs:
            // An Int stays an Int, except the smallest one, which negate() turns into a double.
            return a.type() == Value::Type::Int && a.toInt() < 0 ? negate(a)
                   : a.type() == Value::Type::Int                ? a
                                                                 : Value(std::fabs(a.toDouble()));
        case Fn::FormatNumber:
            // The digit count is clamped while still 64 bits wide; narrowing it to int first could
            // wrap a huge value into the valid range.
            return Value(numberText(
                a.toDouble(),
                int(std::clamp<qint64>(evaluate(*n.args[1], ctx).toInt(), 0, kMaxDecimals)),
                fmt.locale));
        case Fn::HourText:
            return Value(hourText(a.toInt()));
        case Fn::MaskedCode:
            return Value(
                maskedCode(displayText(a, fmt), displayText(evaluate(*n.args[1], ctx), fmt)));
        case Fn::MoneyText:
            return Value(moneyText(a.toDouble(), fmt.locale, fmt.currencySymbol));
        case Fn::Duration:
            return Value(durationText(a.toInt()));
        case Fn::FormatDateTime:
            return Value(
                formatDateTime(displayText(a, fmt), evaluate(*n.args[1], ctx).toDateTime()));
        case Fn::IsEmpty:
            // A text of blanks counts as empty too.
            return Value(displayText(a, fmt).trimmed().isEmpty());
        default:
            return {};
    }
}

}  // namespace

// What index means depends on the kind: a slot for fields, variables and aggregates, an enum value
// for system names and calls.
Value evaluate(const Node& n, const EvalContext& ctx) {
    switch (n.kind) {
        case Node::Kind::Literal:
            return n.literal;
        case Node::Kind::Field:
            return ctx.field(n.index);
        case Node::Kind::Variable:
            return ctx.variable(n.index);
        case Node::Kind::System:
            return ctx.system(SystemValue(n.index));
        case Node::Kind::Aggregate:
            // The arguments of an aggregate are not evaluated here; the context is asked for the
            // result by slot.
            return ctx.aggregate(n.index);
        case Node::Kind::Unary: {
            const Value v = evaluate(*n.args[0], ctx);
            if (n.op == Node::Op::Not) return Value(!v.toBool());
            return negate(v);
        }
        case Node::Kind::Binary: {
            // The right side is skipped when the left one decides, and the result is a Bool
            // whatever the operands were. The other binary operators evaluate both sides.
            if (n.op == Node::Op::And)
                return Value(evaluate(*n.args[0], ctx).toBool() &&
                             evaluate(*n.args[1], ctx).toBool());
            if (n.op == Node::Op::Or)
                return Value(evaluate(*n.args[0], ctx).toBool() ||
                             evaluate(*n.args[1], ctx).toBool());
            return arithmetic(n.op, evaluate(*n.args[0], ctx), evaluate(*n.args[1], ctx),
                              ctx.formatting());
        }
        case Node::Kind::Call:
            return callFunction(n, ctx);
        case Node::Kind::Name:
            return {};  // not bound: cannot happen after bind()
    }
    return {};
}

Expression::Expression(const QString& text) : text_(text) {
    // Checked up front so that blank text gets a clearer message than the parser's "unexpected end
    // of expression".
    if (text.trimmed().isEmpty()) throw ExpressionError(QStringLiteral("empty expression"));
    Parser parser(text);
    root_ = parser.parseAll();
}

Expression::~Expression() = default;
// Moving leaves the source with a null root_, so methods that read the tree must not be called on
// it until it is assigned again.
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

void Expression::bind(Binder& binder) {
    bindNode(*root_, binder, false);
}

bool Expression::isTotalPages() const {
    // Looks at the root alone: `TotalPages# + 1` gives false here, though uses() reports the page
    // total for it.
    return root_->kind == Node::Kind::System && root_->index == int(SystemValue::TotalPages);
}

Expression::CellFormat Expression::cellFormat() const {
    // The kind is tested first because index is a slot in other nodes: a field in slot 14 would
    // otherwise pass for Fn::Duration.
    if (root_->kind != Node::Kind::Call) return CellFormat::None;
    if (root_->index == int(Fn::Duration)) return CellFormat::Duration;
    if (root_->index == int(Fn::MoneyText)) return CellFormat::Money;
    // A formatter deeper in the tree does not count, so 'Total ' + MoneyText(x) is treated as
    // ordinary text.
    return CellFormat::None;
}

Value Expression::evaluateCellArgument(const EvalContext& context) const {
    // Skips the outer formatter and returns the bare value it would have formatted. The root must
    // have an argument, which holds whenever cellFormat() is not None, as both formatters take
    // exactly one.
    return report::evaluate(*root_->args[0], context);
}

bool Expression::uses(SystemValue which) const {
    return usesSystem(*root_, which);
}

}  // namespace report
