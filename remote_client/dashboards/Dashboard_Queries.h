#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/session.h"
#include "remote_client/dashboards/Dashboard_Ranges.h"
#include "remote_client/startup/Call_Summaries.h"

namespace db {
class Result;
}

// What the graph dashboard reads, without widgets: the statements of the
// five charts, the live-stats totals, the drill-down and the MyCalls
// blocks, and the rows of a chart as the chart and its read-outs show them.

// A statement and its parameters. `prepared`: one of the program's own
// statements a page runs again and again (a chart, the totals), prepared
// once per connection and then only executed, instead of parsed and
// planned at every read.
struct Dashboard_Statement {
    QString sql;
    db::Params params;
    bool prepared = false;
};

// One series of a chart: its legend text and the result column it shows.
struct Chart_Series {
    QString legend;
    QString column;
};

// One read-out label: its caption and the series it shows (-1: the sum of
// the read-out's series).
struct Chart_Readout {
    QString caption;
    int series = -1;
};

enum class Chart_Kind { ExtUsage, ExtCosts, LineInUse, LineByType, LineByRoute };

// A chart as a description: statement, axis, series, read-outs and the
// texts its failures are logged with.
struct Chart_Description {
    Chart_Kind kind;
    QString objectName;  // "DBAdvGDIPChartView_ExtUsage"
    bool stacked = true;
    QString xField;     // x-axis label column
    QString nameField;  // the name beside it (ExtensionName, TrunkName)
    QList<Chart_Series> series;
    QString xCaption;
    QString yCaption;
    // Each bar's value and the stacked total printed on the bars.
    bool valueLabels = true;
    bool totalLabel = true;
    QList<Chart_Readout> readouts;
    // Select list and grouping over the range's rows of a day summary
    // (Summary_Rows: the whole days from the summary, the rest from the
    // calls), which go between.
    QString selectPart;  // "SELECT Extension, ..., SUM(OutBound) ... FROM"
    Call_Summary summary = Call_Summary::Extension;
    QStringList summaryKeys;
    QStringList summaryValues;
    QString groupPart;     // " GROUP BY ... ORDER BY ..."
    QString queryFailure;  // "Builing SQL Query Graph [2] Occured."
    // What a refresh logs when it fails before its read starts.
    QString refreshFailure;  // "Builing Graph [1] - Exception Occured"
};

const Chart_Description& Chart(Chart_Kind kind);
// The five charts in page order (pages 1 to 5).
const QList<Chart_Kind>& Chart_Pages();

// A chart's statement over a range.
Dashboard_Statement Chart_Statement(Chart_Kind kind, const Range_Where& range);

// The rows of one chart read: one group per row, one value per series.
class Chart_Data {
public:
    Chart_Data() = default;
    Chart_Data(Chart_Kind kind, const db::Result& result);

    Chart_Kind kind() const { return kind_; }
    int groups() const { return labels_.size(); }
    const QStringList& labels() const { return labels_; }  // x-axis texts
    const QStringList& names() const { return names_; }
    // values()[series][group]
    const QList<QList<double>>& values() const { return values_; }
    double value(int series, int group) const;
    double total(int group) const;  // the stacked total of a group

    // The read-out values for a group as shown ("%.0f"), one per read-out
    // label; every one "0" for a group outside the chart (the pointer on no
    // bar).
    QStringList Readout_Values(int group) const;
    // "OUT: 3", "IN: 0", ... as the labels read.
    QStringList Readout_Texts(int group) const;

private:
    Chart_Kind kind_ = Chart_Kind::ExtUsage;
    QStringList labels_;
    QStringList names_;
    QList<QList<double>> values_;
};

// The live-stats totals: OutBound, InBound, Unanswered and Calls as one row.
Dashboard_Statement Totals_Statement(const Range_Where& range);

// The three shared counters the totals query leaves.
struct Graph_Counters {
    qint64 InBound = 0;
    qint64 Unanswered = 0;
    qint64 OutBound = 0;
};
// A missing or non-numeric value counts 0.
Graph_Counters Read_Counters(const db::Result& result);

// Drill-down call classes: 0 outgoing, 1 unanswered, 2 incoming.
struct Call_Class_Texts {
    QString question;   // the confirmation, with its "Continue ?" paragraph
    QString titleWord;  // "Outbound", "Unanswered", "Inbound"
};
Call_Class_Texts Call_Details_Texts(int kind);
// Whole call records of the class in the range, oldest first.
Dashboard_Statement Call_Details_Statement(int kind, const Range_Where& range);

// A MyCalls block's statement: the three counts of the live-stats range and
// the block's own item (type 1 division, 2 department, 3 extension, 4 PIN)
// with the key as a parameter. Empty sql for an unknown type.
Dashboard_Statement Block_Statement(int type, const QString& key, const Range_Where& range);
// The readable record of a block's statement kept in MyCalls_SQL: its
// select part and its own condition (key written in quotes). Never run.
QString Block_SQLCommand();
QString Block_SQLWhere(int type, const QString& key);
