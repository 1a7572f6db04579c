/*
 * Builds the SQL of the graph dashboard and turns its results into what the charts, read-outs and
 * counters show. A table of chart descriptions drives most of it: one entry supplies the
 * statement's text, the columns Chart_Data looks up by name and the read-outs computed from them,
 * so these must agree within an entry. Charts and totals count over summary rows, while the
 * drill-down and the blocks select from TelephoneCalls itself. No query runs here; the caller
 * executes a statement and hands the result back, for a chart together with the same kind.
 */
#include "remote_client/dashboards/Dashboard_Queries.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <vector>

#include "platform/db/result.h"
#include "remote_client/dashboards/Chart_Scale.h"

namespace {

// The three counts of a block's select. Transfers (OT, IT) count with their direction, and a call
// of another type falls in none of the three.
const QString Out = QStringLiteral("COUNT(*) FILTER (WHERE CallType IN ('O','OT'))");
const QString In = QStringLiteral("COUNT(*) FILTER (WHERE CallType IN ('I','IT'))");
const QString Un = QStringLiteral("COUNT(*) FILTER (WHERE CallType = 'U')");

// The entries must stand in the order of Chart_Kind, because Chart() uses the kind's value as the
// index into this list.
QList<Chart_Description> makeCharts() {
    QList<Chart_Description> c;
    {
        Chart_Description d;
        d.kind = Chart_Kind::ExtUsage;
        d.objectName = QStringLiteral("DBAdvGDIPChartView_ExtUsage");
        d.xField = QStringLiteral("Extension");
        d.nameField = QStringLiteral("ExtensionName");
        // The second text of each series must be a column name the select part yields. Chart_Data
        // finds it by name, and a column that is not there is drawn as 0 instead of failing.
        d.series = {{QStringLiteral("OutBound"), QStringLiteral("OutBound")},
                    {QStringLiteral("InBound"), QStringLiteral("InBound")},
                    {QStringLiteral("UnAnswered"), QStringLiteral("Unanswered")}};
        d.xCaption = QStringLiteral("Extensions");
        d.yCaption = QStringLiteral("Calls");
        // The numbers are positions in the series list above, so reordering the series means
        // renumbering these.
        d.readouts = {{QStringLiteral("OUT:"), 0},
                      {QStringLiteral("IN:"), 1},
                      {QStringLiteral("UN:"), 2},
                      {QStringLiteral("Tot:"), -1}};
        // Ends in FROM because chartText puts the bracketed summary rows right behind it.
        d.selectPart = QStringLiteral("SELECT Extension, ExtensionName, ") +
                       Summary_Count("OutBound", "OutBound") + u',' +
                       Summary_Count("InBound", "InBound") + u',' +
                       Summary_Count("Unanswered", "Unanswered") + u',' +
                       Summary_Count("Calls", "Calls") + QStringLiteral(" FROM");
        d.summaryKeys = {"Extension", "ExtensionName"};
        d.summaryValues = {"OutBound", "InBound", "Unanswered", "Calls"};
        d.groupPart =
            QStringLiteral(" GROUP BY Extension, ExtensionName ORDER BY Extension, ExtensionName");
        d.queryFailure = QStringLiteral("Builing SQL Query Graph [2] Occured.");
        d.refreshFailure = QStringLiteral("Builing Graph [1] - Exception Occured");
        c << d;
    }
    {
        Chart_Description d;
        d.kind = Chart_Kind::ExtCosts;
        d.objectName = QStringLiteral("DBAdvGDIPChartView_ExtCostBar");
        d.xField = QStringLiteral("Extension");
        d.nameField = QStringLiteral("ExtensionName");
        d.series = {{QStringLiteral("Outbound"), QStringLiteral("CallCost")}};
        d.xCaption = QStringLiteral("Extensions");
        d.yCaption = QStringLiteral("Cost");
        d.totalLabel = false;  // a single value per bar
        d.selectPart =
            QStringLiteral("SELECT Extension, ExtensionName, SUM(CallCost) AS CallCost FROM");
        // The inner rows bring these columns, and the outer select sums CallCost again because one
        // extension can have several of them.
        d.summaryKeys = {"Extension", "ExtensionName"};
        d.summaryValues = {"CallCost"};
        d.groupPart =
            QStringLiteral(" GROUP BY Extension, ExtensionName ORDER BY Extension, ExtensionName");
        d.queryFailure = QStringLiteral("Builing SQL Query Graph [3] Occured.");
        d.refreshFailure = QStringLiteral("Builing Graph [2] - Exception Occured");
        c << d;
    }
    {
        Chart_Description d;
        d.kind = Chart_Kind::LineInUse;
        d.objectName = QStringLiteral("DBAdvGDIPChartView_LineInUse");
        d.stacked = false;
        d.xField = QStringLiteral("TrunkNumber");
        d.nameField = QStringLiteral("TrunkName");
        d.series = {{QStringLiteral("OutBound"), QStringLiteral("Calls")}};
        d.xCaption = QStringLiteral("Exchange Lines");
        d.yCaption = QStringLiteral("Calls");
        d.valueLabels = false;  // left as the window is designed
        d.totalLabel = false;
        d.selectPart = QStringLiteral("SELECT TrunkNumber, TrunkName, ") +
                       Summary_Count("Calls", "Calls") + QStringLiteral(" FROM");
        d.summary = Call_Summary::Trunk;
        d.summaryKeys = {"TrunkNumber", "TrunkName"};
        d.summaryValues = {"Calls"};
        // Without an ORDER BY the rows may come in a varying order; the sort in Chart_Data is what
        // puts these bars in sequence.
        d.groupPart = QStringLiteral(" GROUP BY TrunkNumber, TrunkName");
        d.queryFailure = QStringLiteral("Builing SQL Query Graph [1] Occured.");
        d.refreshFailure = QStringLiteral("Builing Graph [3] - Exception Occured");
        c << d;
    }
    {
        Chart_Description d;
        d.kind = Chart_Kind::LineByType;
        d.objectName = QStringLiteral("DBAdvGDIPChartView_LineType");
        d.xField = QStringLiteral("TrunkNumber");
        d.nameField = QStringLiteral("TrunkName");
        d.series = {{QStringLiteral("OutBound"), QStringLiteral("OutBound")},
                    {QStringLiteral("Inbound"), QStringLiteral("InBound")}};
        d.xCaption = QStringLiteral("Trunk Lines");
        // "Tot:" adds the two read-outs before it. The Calls column is selected too, but no series
        // or read-out of this chart takes its value from it.
        d.readouts = {
            {QStringLiteral("OUT:"), 0}, {QStringLiteral("In:"), 1}, {QStringLiteral("Tot:"), -1}};
        d.selectPart = QStringLiteral("SELECT TrunkNumber, TrunkName, ") +
                       Summary_Count("OutBound", "OutBound") + u',' +
                       Summary_Count("InBound", "InBound") + u',' +
                       Summary_Count("Calls", "Calls") + QStringLiteral(" FROM");
        d.summary = Call_Summary::Trunk;
        d.summaryKeys = {"TrunkNumber", "TrunkName"};
        d.summaryValues = {"OutBound", "InBound", "Calls"};
        d.groupPart =
            QStringLiteral(" GROUP BY TrunkNumber, TrunkName ORDER BY TrunkNumber, TrunkName");
        d.queryFailure = QStringLiteral("Builing SQL Query Graph [4] Occured.");
        d.refreshFailure = QStringLiteral("Builing Graph [4] - Exception Occured");
        c << d;
    }
    {
        Chart_Description d;
        d.kind = Chart_Kind::LineByRoute;
        d.objectName = QStringLiteral("DBAdvGDIPChartView_RouteType");
        d.xField = QStringLiteral("TrunkNumber");
        d.nameField = QStringLiteral("TrunkName");
        // These three arrays are parallel: entry i is one route in each. The first, "Local", gives
        // the legend "Local", the summary value Route_Local, the result column MyLocal and the
        // read-out "Loc:".
        const char* const routes[] = {"Local",  "National", "International",
                                      "Mobile", "Neotel",   "VOIP"};
        const char* const columns[] = {"MyLocal", "MyNational", "International",
                                       "Mobile",  "Neotel",     "VOIP"};
        const char* const captions[] = {"Loc:", "Nat:", "Int:", "Mob:", "Neo:", "Voip:"};
        QString select = QStringLiteral("SELECT TrunkNumber, TrunkName");
        d.summary = Call_Summary::Trunk;
        d.summaryKeys = {"TrunkNumber", "TrunkName"};
        // The bound must equal the length of all three arrays. Series and read-out i are added in
        // the same pass, which is why i serves as the read-out's series index.
        for (int i = 0; i < 6; ++i) {
            d.series << Chart_Series{QString::fromLatin1(routes[i]),
                                     QString::fromLatin1(columns[i])};
            d.readouts << Chart_Readout{QString::fromLatin1(captions[i]), i};
            const QString value = QStringLiteral("Route_") + QLatin1String(routes[i]);
            d.summaryValues << value;
            select += u',' + Summary_Count(value, QString::fromLatin1(columns[i]));
        }
        d.summaryValues << QStringLiteral("Calls");
        d.readouts << Chart_Readout{QStringLiteral("Tot:"), -1};
        d.xCaption = QStringLiteral("Trunk Lines");
        d.selectPart = select + u',' + Summary_Count("Calls", "Calls") + QStringLiteral(" FROM");
        d.groupPart =
            QStringLiteral(" GROUP BY TrunkNumber, TrunkName ORDER BY TrunkNumber, TrunkName");
        d.queryFailure = QStringLiteral("Builing SQL Query Graph [5] Occured.");
        d.refreshFailure = QStringLiteral("Builing Graph [6] - Exception Occured");
        c << d;
    }
    return c;
}

// Built at the first call and kept for the whole run, so the references Chart() hands out stay
// valid.
const QList<Chart_Description>& charts() {
    static const QList<Chart_Description> c = makeCharts();
    return c;
}

}  // namespace

const Chart_Description& Chart(Chart_Kind kind) {
    // The index is not checked: a kind must have its entry in makeCharts before it is used here.
    return charts()[static_cast<int>(kind)];
}

const QList<Chart_Kind>& Chart_Pages() {
    static const QList<Chart_Kind> pages = {Chart_Kind::ExtUsage, Chart_Kind::ExtCosts,
                                            Chart_Kind::LineInUse, Chart_Kind::LineByType,
                                            Chart_Kind::LineByRoute};
    return pages;
}

namespace {

// Puts the parts together as "SELECT ... FROM (summary rows) AS s GROUP BY ...". The limits are
// passed as placeholder names, not values, so one text serves different dates.
QString chartText(Chart_Kind kind, const QString& from, const QString& to) {
    const Chart_Description& d = Chart(kind);
    return d.selectPart + QStringLiteral(" (") +
           Summary_Rows(d.summary, d.summaryKeys, d.summaryValues, from, to) +
           QStringLiteral(") AS s") + d.groupPart;
}

}  // namespace

Dashboard_Statement Chart_Statement(Chart_Kind kind, const Range_Where& range) {
    // The pages' own statements, between $1 and $2, put together once: the
    // text is the same at every read, only the limits' values change.
    static const std::array<QString, 5> pages = [] {
        // The size 5 is the number of chart kinds. A new kind needs a larger array and a place in
        // Chart_Pages, or its text here would be missing.
        std::array<QString, 5> texts;
        for (const Chart_Kind k : Chart_Pages())
            texts[static_cast<size_t>(k)] =
                chartText(k, QStringLiteral("$1"), QStringLiteral("$2"));
        return texts;
    }();
    // The kept texts fit only a range that has limits and numbers them from $1. For another range
    // the placeholders differ, so the text is built for that call.
    const bool usual = !range.empty() && range.firstParam == 1;
    return {usual ? pages[static_cast<size_t>(kind)]
                  : chartText(kind, range.fromParam(), range.toParam()),
            range.params, true};
}

// Looks up each column once by name, reads the rows into parallel lists and then puts them in
// label order. Labels, names and each series' values share the group index, so they must be filled
// and reordered together.
Chart_Data::Chart_Data(Chart_Kind kind, const db::Result& result) : kind_(kind) {
    const Chart_Description& d = Chart(kind);
    const int x = result.column(d.xField);
    const int name = result.column(d.nameField);
    QList<int> columns;
    for (const Chart_Series& s : d.series) columns << result.column(s.column);
    const int rows = result.rows();
    // The rows in the statement's order, each label's number beside it: read
    // once, not at every comparison; the rest of the order (texts, equal
    // numbers) is Chart_Label_Less's own.
    struct Number {
        bool is = false;
        double value = 0;
    };
    std::vector<Number> numbers(static_cast<size_t>(rows));
    QStringList labels, names;
    labels.reserve(rows);
    names.reserve(rows);
    // One list per series exists even when the result has no rows, so values() has the same outer
    // size for an empty chart.
    QList<QList<double>> values(d.series.size());
    for (QList<double>& v : values) v.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        Number& n = numbers[static_cast<size_t>(row)];
        if (x >= 0) {
            labels << result.text(row, x);
            const std::optional<double> number = result.number(row, x);
            n.is = number.has_value();
            // Without a number from the result the trimmed text is parsed, as Chart_Label_Less
            // does, and n.is becomes false when that fails. A label " 12 " therefore sorts as 12.
            n.value = n.is ? *number : labels.back().trimmed().toDouble(&n.is);
        } else {
            labels << QString();
        }
        names << (name >= 0 ? result.text(row, name) : QString());
        for (qsizetype s = 0; s < columns.size(); ++s)
            values[s] << (columns[s] >= 0 ? result.toDouble(row, columns[s], 0) : 0.0);
    }
    // Extension and line numbers are texts: the statement's order would put
    // line 11 before line 2, and the line-in-use statement has none.
    const auto less = [&labels, &numbers](int a, int b) {
        const Number& na = numbers[static_cast<size_t>(a)];
        const Number& nb = numbers[static_cast<size_t>(b)];
        if (na.is != nb.is) return na.is;
        if (na.is && na.value != nb.value) return na.value < nb.value;
        return Chart_Label_Less(labels[a], labels[b]);
    };
    // Extensions of one length come in their order already: kept as read.
    bool ordered = true;
    // Comparing neighbours is enough to know that the whole list is in order. Equal neighbours
    // pass, and with no row or one row the loop does not run.
    for (int g = 1; g < rows && ordered; ++g) ordered = !less(g, g - 1);
    if (ordered) {
        // less refers to the local labels, so they may be moved out only now that no further
        // comparison follows.
        labels_ = std::move(labels);
        names_ = std::move(names);
        values_ = std::move(values);
        return;
    }
    // Sorts row indices instead of the lists, so one order can be applied to all of them: labels
    // "11" and "2" give the order 1, 0. The stable sort keeps rows with the same label, such as
    // one extension under two names, in the statement's order.
    QList<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);
    labels_.reserve(rows);
    names_.reserve(rows);
    // Creates the empty list of each series first; the loops below append to lists that must
    // already exist.
    values_.resize(values.size());
    for (qsizetype s = 0; s < values.size(); ++s) values_[s].reserve(rows);
    for (const int g : order) {
        labels_ << labels[g];
        names_ << names[g];
        for (qsizetype s = 0; s < values.size(); ++s) values_[s] << values[s][g];
    }
}

// A series or group out of range gives 0, which lets the callers pass a group without checking it
// themselves.
double Chart_Data::value(int series, int group) const {
    if (series < 0 || series >= values_.size()) return 0;
    if (group < 0 || group >= values_[series].size()) return 0;
    return values_[series][group];
}

// Adds all series of the chart, whether or not a read-out shows them.
double Chart_Data::total(int group) const {
    double sum = 0;
    for (int s = 0; s < values_.size(); ++s) sum += value(s, group);
    return sum;
}

// A read-out with series -1 sums the other read-outs' series instead of calling total(). With OUT
// 3, IN 2 and UN 1 the texts are "3", "2", "1" and "6".
QStringList Chart_Data::Readout_Values(int group) const {
    const Chart_Description& d = Chart(kind_);
    const bool on = group >= 0 && group < groups();
    QStringList out;
    for (const Chart_Readout& r : d.readouts) {
        double v = 0;
        if (on) {
            if (r.series >= 0) {
                v = value(r.series, group);
            } else {
                // Entries with series -1 are passed over, so a sum never includes itself.
                for (const Chart_Readout& other : d.readouts)
                    if (other.series >= 0) v += value(other.series, group);
            }
        }
        out << QString::asprintf("%.0f", v);
    }
    return out;
}

QStringList Chart_Data::Readout_Texts(int group) const {
    const Chart_Description& d = Chart(kind_);
    const QStringList v = Readout_Values(group);
    QStringList out;
    // Caption and value pair up by position; this holds because Readout_Values gives one value per
    // entry of the same list.
    for (qsizetype i = 0; i < d.readouts.size(); ++i)
        out << d.readouts[i].caption + QLatin1Char(' ') + v[i];
    return out;
}

// With no key columns and no GROUP BY the counts run over the entire range. The column names are
// the ones Read_Counters asks for.
Dashboard_Statement Totals_Statement(const Range_Where& range) {
    return {QStringLiteral("SELECT ") + Summary_Count("OutBound", "OutBound") + u',' +
                Summary_Count("InBound", "InBound") + u',' +
                Summary_Count("Unanswered", "Unanswered") + u',' + Summary_Count("Calls", "Calls") +
                QStringLiteral(" FROM (") +
                Summary_Rows(Call_Summary::Extension, {},
                             {"OutBound", "InBound", "Unanswered", "Calls"}, range.fromParam(),
                             range.toParam()) +
                QStringLiteral(") AS s"),
            range.params, true};
}

// Reads only the first row, and a result without rows leaves all three counters 0. The statement's
// Calls column is not kept.
Graph_Counters Read_Counters(const db::Result& result) {
    Graph_Counters c;
    if (result.rows() < 1) return c;
    auto read = [&](const char* name) -> qint64 {
        const int col = result.column(QString::fromLatin1(name));
        if (col < 0) return 0;
        bool ok = false;
        // Only whole numbers are taken: an empty text or "3.5" fails the conversion and counts 0.
        const qint64 v = result.text(0, col).toLongLong(&ok);
        return ok ? v : 0;
    };
    c.InBound = read("InBound");
    c.Unanswered = read("Unanswered");
    c.OutBound = read("OutBound");
    return c;
}

// The kind numbers must mean the same classes as in Call_Details_Statement, or the question would
// announce other calls than the list shows. An unknown kind gives two empty texts.
Call_Class_Texts Call_Details_Texts(int kind) {
    const QString tail = QStringLiteral("\r\rContinue ?");
    switch (kind) {
        case 0:
            return {QStringLiteral("Show OutGoing / Outgoing Transfer Calls in detail ?") + tail,
                    QStringLiteral("Outbound")};
        case 1:
            return {QStringLiteral("Show Unanswered Calls in detail ?") + tail,
                    QStringLiteral("Unanswered")};
        case 2:
            return {QStringLiteral("Show Incoming / Incoming Transfer Calls in detail ?") + tail,
                    QStringLiteral("Inbound")};
        default:
            return {};
    }
}

// The class condition comes first, so the range can be joined to it with AND. An unknown kind
// returns an empty sql, which the caller has to check before running it.
Dashboard_Statement Call_Details_Statement(int kind, const Range_Where& range) {
    QString types;
    switch (kind) {
        case 0:
            types = QStringLiteral("CallType IN ('O','OT')");
            break;
        case 1:
            types = QStringLiteral("CallType = 'U'");
            break;
        case 2:
            types = QStringLiteral("CallType IN ('I','IT')");
            break;
        default:
            return {};
    }
    // The ID settles the order of calls with the same time, so repeated reads list them alike.
    return {QStringLiteral("SELECT * FROM TelephoneCalls WHERE ") + types + range.andClause() +
                QStringLiteral(" ORDER BY CallDateTime, TelephoneCallID"),
            range.params};
}

namespace {

// Column names cannot be sent as parameters, so they come from this fixed list and not from the
// caller. The empty text for an unknown type is the sign on which both users return nothing.
QString blockColumn(int type) {
    switch (type) {
        case 1:
            return QStringLiteral("DivisionsID");
        case 2:
            return QStringLiteral("DepartmentID");
        case 3:
            return QStringLiteral("Extension");
        case 4:
            return QStringLiteral("PinCode");
        default:
            return {};
    }
}

}  // namespace

QString Block_SQLCommand() {
    return QStringLiteral(
               "SELECT %1 AS OutBound, %2 AS InBound, %3 AS Unanswered "
               "FROM TelephoneCalls")
        .arg(Out, In, Un);
}

// Doubles the quotes so the key stays one SQL literal: O'Neil becomes 'O''Neil'. Both values go
// into one arg call, so a "%1" inside a key is left as it is. Type 4 reads as PinCode here,
// although Block_Statement selects by the mask.
QString Block_SQLWhere(int type, const QString& key) {
    const QString column = blockColumn(type);
    if (column.isEmpty()) return {};
    QString quoted = key;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QStringLiteral("AND %1 = '%2'").arg(column, quoted);
}

Dashboard_Statement Block_Statement(int type, const QString& key, const Range_Where& range) {
    const QString column = blockColumn(type);
    if (column.isEmpty()) return {};
    // The item first, so the range's limits follow as $2 and $3.
    Range_Where shifted = range;
    // The range's own condition may number its limits from $1, which is the key here, so it is
    // replaced by one that starts at $2. This is done on a copy, and an empty range keeps its
    // condition.
    if (!shifted.empty())
        shifted.condition = QStringLiteral("CallDateTime BETWEEN $2::timestamp AND $3::timestamp");
    // The order must follow the placeholders: for an extension block the key is $1, the start $2
    // and the end $3.
    db::Params params{key};
    params += shifted.params;
    // A PIN block's key is its PIN's row: the calls are those whose PIN has
    // that row's number, picked by the masks every row keeps beside its code,
    // so the block counts the same calls at every level, whether the server
    // shows the codes in clear or masked, and reads them by an index.
    const QString where = type == 4
                              ? QStringLiteral(
                                    " WHERE PinCode_Mask = (SELECT Number_Mask FROM PinNumbers "
                                    "WHERE PinNumberID = $1)")
                              : QStringLiteral(" WHERE %1 = $1").arg(column);
    // Counts without a GROUP BY return one row even when no call matches. A PIN key without a row
    // in PinNumbers makes the inner select null, which equals no mask, so all three counts are 0.
    return {Block_SQLCommand() + where + shifted.andClause(), params};
}
