/*
 * Builds the SQL for the company top lists and for the call directory. Both scripts drop a
 * temporary work table, fill it from the calls or the day summaries in the range, and select the
 * report's rows from it. The top report's chosen type, 1 to 5, is the thread through its code: it
 * picks the template, messages, work table and grouping. The directory keeps a tickable list of
 * destinations, filled shortly after the first show and refilled as the category filter changes,
 * and its ticks and number search narrow the calls.
 */
#include "remote_client/report_windows/Report_Company.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/widgets/placement_store.h"
#include "remote_client/report_windows/Report_Filters.h"
#include "remote_client/startup/AppContext.h"
#include "remote_client/startup/CallSummaries.h"

namespace {

const QString Top_Source = QStringLiteral("frmReport_TopReport.ReportRun(...)");

// What differs from one top list to the next: the radio button's caption and object name, the
// template, the work table, and the log number and text for success and for failure.
struct Top_Type {
    const char* caption;
    const char* button;
    const char* templateFile;
    const char* workTable;
    int okID;
    const char* okName;
    int failID;
    const char* failName;
};

// The order is fixed: entry t belongs to type t + 1. Build_Script branches on those numbers, so
// moving an entry would pair a template with the wrong query.
const Top_Type Top_Types[5] = {
    {" Longest Duration Call Report", "rdoLongestDuration", "Report_LongDuration.fr3",
     "temp_TOPLDUR", 814, "Report: Top Longest Duration Generated OK. ", 815,
     "Report: Top Longest Duration Generated Failed. "},
    {" Expensive Call Report", "rdoExpensiveCall", "Report_ExpensiveCall.fr3", "temp_TOPECALL", 814,
     "Report: Top Expensive Call Report Generated OK. ", 815,
     "Report: Top Expensive Call Report Generated Failed. "},
    {" Frequently Called Phone Numbers Report ", "rdoFreqDialNum", "Report_FreqDialNum.fr3",
     "temp_TOPFDNUM", 815, "Report: Top Frequently Dialled Numbers Generated OK. ", 816,
     "Report: Top Frequently Dialled Numbers Call Report Generated Failed. "},
    {" Active Extension Report ", "rdoActiveExt", "Report_ActiveExt.fr3", "temp_MSTACTE", 817,
     "Report: Most Active Extension Generated OK. ", 818,
     "Report: Most Active Extension Report Generated Failed. "},
    {" Active Pin Code Report ", "rdoActivePin", "Report_ActivePin.fr3", "temp_MSTACTP", 817,
     "Report: Most Active Pin Code Report Generated OK. ", 818,
     "Report: Most Active Pin Code Report Generated Failed. "},
};

// type must be 1 to 5, as it indexes the table without a check. The PIN list, type 5, is the one
// that also names Level among its template variables.
Report_Window_Info Top_Info(int type) {
    const Top_Type& t = Top_Types[type - 1];
    Report_Window_Info i =
        Report_Info(QStringLiteral("frmReport_TopReport"), QStringLiteral("Company Top Report"),
                    QString::fromLatin1(t.templateFile),
                    type == 5 ? QStringLiteral("DateTimeRange CompanyName Level")
                              : QStringLiteral("DateTimeRange CompanyName"),
                    t.okID, QString::fromLatin1(t.okName), Top_Source, t.failID,
                    QString::fromLatin1(t.failName), Top_Source);
    i.title = QStringLiteral("Kalvo Remote:  Company Top Report");
    i.toTodayOnShow = true;
    i.rangeBox = true;
    return i;
}

Report_Window_Info Directory_Info() {
    Report_Window_Info i = Report_Info(
        QStringLiteral("frmReport_CallDirectory"), QStringLiteral("Call Directory Report"),
        QStringLiteral("Report_CallDirectory.fr3"),
        QStringLiteral("DateTimeRange CompanyName VATValue Page_Split"), 823,
        QStringLiteral("Report: Destination Detail Report Generated OK. "),
        QStringLiteral("TfrmReport_CallDirectory.ReportRun(...)"), 824,
        QStringLiteral("Report: Destinations Detail Report Generated Failed. "),
        QStringLiteral("TfrmReport_CallDirectory.ReportRun(...)"));
    i.title = QStringLiteral("Kalvo Remote:  Call Directory Report");
    i.settingsFile = QStringLiteral("Report_DestDetail.ini");
    i.keepsPlacement =
        PlacementStore::Height | PlacementStore::Left | PlacementStore::Top | PlacementStore::Width;
    i.toTodayOnShow = true;
    i.pageBreakBox = true;
    return i;
}

// Reads the N of a top-N list. " 25 " gives 25 and "0" gives 0, which makes an empty list. Empty
// text, letters, a negative number or one too big for 64 bits throws Report_Build_Error. The plus
// sign needs its own test because toLongLong would accept "+5".
qint64 List_Length(const QString& text) {
    bool ok = false;
    const QString typed = text.trimmed();
    const qint64 n = typed.toLongLong(&ok);
    if (!ok || n < 0 || typed.startsWith(u'+'))
        throw Report_Build_Error(QStringLiteral("\"%1\" is not a whole number").arg(typed));
    return n;
}

}  // namespace

// Type 1 is only the starting description; Run_Info() describes the type chosen at the time of a
// run.
TfrmReport_TopReport::TfrmReport_TopReport(AppContext& context, QWidget* parent)
    : TReport_Window(context, Top_Info(1), parent) {
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* pageLayout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Report Type:"), page);
    auto* groupLayout = new QVBoxLayout(group);
    // Radio buttons with the same parent exclude each other, so one type at most is ticked. None
    // is ticked here at the start.
    for (int t = 0; t < 5; ++t) {
        types_[t] = new QRadioButton(QString::fromLatin1(Top_Types[t].caption), group);
        types_[t]->setObjectName(QString::fromLatin1(Top_Types[t].button));
        groupLayout->addWidget(types_[t]);
    }
    pageLayout->addWidget(group);
    pageLayout->addStretch(1);
    tabs->addTab(page, QStringLiteral("  Group By Company "));
    filters()->addWidget(tabs, 1);
    resize(460, 420);
}

// Returns 1 to 5, and 1 when no button is ticked, so the result can index Top_Types after
// subtracting one.
int TfrmReport_TopReport::Report_Type() const {
    for (int t = 0; t < 5; ++t)
        if (types_[t]->isChecked()) return t + 1;
    return 1;
}

Report_Window_Info TfrmReport_TopReport::Run_Info() const {
    return Top_Info(Report_Type());
}

// Types 1 and 2 list single calls, type 3 groups calls by dialled number, and types 4 and 5 add up
// the summaries by extension or PIN. Type, template and columns must agree, so a change to a
// column name here also concerns the template that reads it.
QList<Report_Statement> TfrmReport_TopReport::Build_Script() {
    const int type = Report_Type();
    // Read before any statement is put together, so a bad count ends the build with an exception
    // instead of a partial script.
    const qint64 n = List_Length(rangeBox()->text());
    const QString work =
        QStringLiteral("{WORK:%1}").arg(QString::fromLatin1(Top_Types[type - 1].workTable));
    db::Params p;
    const QString where = Range_Condition(p);
    // A temporary table lasts until its session ends. Without the drop, a second run on the same
    // session would fail at CREATE because the table is still there.
    QList<Report_Statement> script{{QStringLiteral("DROP TABLE IF EXISTS %1").arg(work), {}}};
    if (type <= 2) {
        // Equal values go by time, then extension, so the N-th place is the
        // same at every run. The range is read by its time index and only N
        // rows are ever held for the ordering (a bounded top-N sort).
        const QString order =
            (type == 1 ? QStringLiteral("Duration DESC") : QStringLiteral("CallCost DESC")) +
            QStringLiteral(", CallDateTime, Extension, TelephoneCallID");
        // The range already holds $1 and $2, so the count becomes $3, and p.size() gives that
        // number for the LIMIT.
        p << n;
        script << Report_Statement{
            QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM TelephoneCalls WHERE %2 "
                           "ORDER BY %3 LIMIT $%4")
                .arg(work, where, order)
                .arg(p.size()),
            p};
        // A table keeps no promised row order, so the order used to choose the rows is repeated to
        // list them. TelephoneCallID can still break ties here because the copy took every column.
        script << Report_Statement{
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(Dataset_Fields({"CallType", "Extension", "ExtensionName", "CallDateTime",
                                     "NumberOut", "Duration", "CallCost"}),
                     work, order),
            {}};
        return script;
    }
    // The key and name columns to group by, the column name given to the count, and the column
    // that is added up.
    struct Grouping {
        const char* key;
        const char* name;
        const char* total;
        const char* sum;
    };
    static const Grouping groupings[3] = {{"NumberOut", "DestinationName", "TOTAL1", "CallCost"},
                                          {"Extension", "ExtensionName", "ExtTotal", "Duration"},
                                          {"PinCode", "PinName", "PinTotal", "Duration"}};
    // Types 1 and 2 have returned by now, so type 3 maps to entry 0, type 4 to entry 1 and type 5
    // to entry 2.
    const Grouping& g = groupings[type - 3];
    const QString key = QString::fromLatin1(g.key), name = QString::fromLatin1(g.name);
    const QString total = QString::fromLatin1(g.total), sum = QString::fromLatin1(g.sum);
    if (type >= 4) {
        // The most active extensions and PINs: their outbound calls and the
        // seconds of those, from the day summaries and the partial days.
        script << Report_Statement{
            QStringLiteral("CREATE TEMP TABLE %1 AS ").arg(work) +
                Summary_Rows(type == 4 ? Call_Summary::Extension : Call_Summary::Code, {key, name},
                             {"OutBound", "Out_Duration"}, QStringLiteral("$1"),
                             QStringLiteral("$2")),
            p};
        // A key can have several rows in the work table, so they are added up here; keys without
        // outbound calls drop out. For type 4 the result columns are Extension, ExtensionName,
        // ExtTotal and "SUM(Duration)", the last being a quoted name and not a call. Parameters
        // are numbered per statement: $1 is the list length here, but the start of the range in
        // the CREATE above.
        script << Report_Statement{
            QStringLiteral("SELECT COALESCE(%2, '') AS \"%2\", COALESCE(%3, '') AS \"%3\", "
                           "SUM(OutBound)::bigint AS \"%4\", SUM(Out_Duration)::bigint AS "
                           "\"SUM(%5)\" FROM %1 GROUP BY COALESCE(%2, ''), COALESCE(%3, '') "
                           "HAVING SUM(OutBound) > 0 "
                           "ORDER BY SUM(OutBound) DESC, COALESCE(%2, ''), COALESCE(%3, '') "
                           "LIMIT $1")
                .arg(work, key, name, total, sum),
            {n}};
        return script;
    }
    // Only type 3 gets this far. CallType is copied although it is not shown, because the next
    // statement filters on it.
    script << Report_Statement{
        // Only the columns the grouping reads travel into the copy.
        QStringLiteral("CREATE TEMP TABLE %1 AS SELECT %3, %4, %5, CallType FROM TelephoneCalls "
                       "WHERE %2")
            .arg(work, where, key, name, sum),
        p};
    // Calls without a key (no PIN number) form one group with an empty key;
    // equal counts go by the key, so the N-th place is the same at every run.
    script << Report_Statement{
        QStringLiteral("SELECT COALESCE(%2, '') AS \"%2\", COALESCE(%3, '') AS \"%3\", "
                       "COUNT(*) AS \"%4\", SUM(%5) AS \"SUM(%5)\" FROM %1 "
                       "WHERE CallType IN ('O', 'OT') GROUP BY COALESCE(%2, ''), COALESCE(%3, '') "
                       "ORDER BY COUNT(*) DESC, COALESCE(%2, ''), COALESCE(%3, '') LIMIT $1")
            .arg(work, key, name, total, sum),
        {n}};
    return script;
}

TfrmReport_CallDirectory::TfrmReport_CallDirectory(AppContext& context, QWidget* parent)
    : TReport_Window(context, Directory_Info(), parent) {
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* layout = new QVBoxLayout(page);
    auto* categoryRow = new QHBoxLayout;
    chkBoxFilter = new QCheckBox(QStringLiteral("Filter Category"), page);
    chkBoxFilter->setObjectName(QStringLiteral("chkBoxFilter"));
    RxDBLookup_CatList = new QComboBox(page);
    RxDBLookup_CatList->setObjectName(QStringLiteral("RxDBLookup_CatList"));
    RxDBLookup_CatList->setToolTip(QStringLiteral("Category List"));
    // Stays disabled until the filter box is ticked, which is also when its categories are loaded.
    RxDBLookup_CatList->setEnabled(false);
    cxDBLabel_CatBcc = new QLabel(page);
    cxDBLabel_CatBcc->setObjectName(QStringLiteral("cxDBLabel_CatBcc"));
    cxDBLabel_CatBcc->hide();
    categoryRow->addWidget(chkBoxFilter);
    categoryRow->addWidget(RxDBLookup_CatList, 1);
    categoryRow->addWidget(cxDBLabel_CatBcc);
    layout->addLayout(categoryRow);
    cxListBox_Destinations = new QListWidget(page);
    cxListBox_Destinations->setObjectName(QStringLiteral("cxListBox_Destinations"));
    cxListBox_Destinations->setUniformItemSizes(true);
    layout->addWidget(cxListBox_Destinations, 1);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Number Search:"), page));
    edtNumber = new QLineEdit(page);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtNumber->setToolTip(QStringLiteral("Number Filter:"));
    search->addWidget(edtNumber, 1);
    search->addWidget(new QLabel(QStringLiteral("* = Wildcard"), page));
    layout->addLayout(search);
    tabs->addTab(page, QStringLiteral("    Additional Detail   "));
    filters()->addWidget(tabs, 1);
    connect(chkBoxFilter, &QCheckBox::clicked, this, &TfrmReport_CallDirectory::chkBoxFilterClick);
    // activated is sent for a choice by the user, not for changes made in code. Loading the
    // categories and resetting the index therefore does not start a fill.
    connect(RxDBLookup_CatList, &QComboBox::activated, this,
            &TfrmReport_CallDirectory::Category_Chosen);
    resize(560, 560);
}

// Fills the list on the first show only. Spontaneous events come from the window system, such as
// restoring a minimised window, and filled_ covers later shows, so ticks are not lost to a refill.
// The base class handles every show.
void TfrmReport_CallDirectory::showEvent(QShowEvent* event) {
    TReport_Window::showEvent(event);
    if (filled_ || event->spontaneous()) return;
    filled_ = true;
    cxListBox_Destinations->clear();
    // The window shows first; the list follows once the event loop has run.
    QPointer<TfrmReport_CallDirectory> self(this);
    QTimer::singleShot(350, this, [self] {
        if (self) self->Fill_Destinations(nullptr);
    });
}

// Unticking brings back all destinations. Ticking leaves the list empty until a category is
// chosen. Either way the earlier ticks are gone, since the items holding them are deleted.
void TfrmReport_CallDirectory::chkBoxFilterClick() {
    cxListBox_Destinations->clear();
    if (!chkBoxFilter->isChecked()) {
        RxDBLookup_CatList->setEnabled(false);
        Fill_Destinations(nullptr);
        return;
    }
    RxDBLookup_CatList->setEnabled(true);
    // The box may still hold the categories of an earlier tick; without this they would appear
    // twice.
    RxDBLookup_CatList->clear();
    try {
        const db::Result rows = context().session().exec(
            QStringLiteral("SELECT COALESCE(ListItemDesc, ''), COALESCE(ListItemBcc, '') FROM "
                           "GeneralLists WHERE ListID = 1 ORDER BY GeneralListsID"));
        for (int r = 0; r < rows.rows(); ++r)
            RxDBLookup_CatList->addItem(rows.text(r, 0), rows.text(r, 1));
        // A combo box selects its first entry when items are added to an empty one. Index -1
        // undoes that, so no category appears chosen while the destination list is still empty.
        RxDBLookup_CatList->setCurrentIndex(-1);
    } catch (const db::Error& e) {
        context().logbook().Log_Exception(QStringLiteral("frmExtensions"), e.message(),
                                          QStringLiteral("SQL Query Failed"));
    }
}

// The entry's data holds the category code that Destinations.CategoryID is compared with. An entry
// without a code clears the label and leaves the list as it was.
void TfrmReport_CallDirectory::Category_Chosen(int index) {
    const QString bcc = RxDBLookup_CatList->itemData(index).toString();
    cxDBLabel_CatBcc->setText(bcc);
    if (bcc.isEmpty()) return;
    Fill_Destinations(&bcc);
}

// A null category means all destinations; otherwise the pointer is read only during this call, so
// the caller may pass a local variable.
void TfrmReport_CallDirectory::Fill_Destinations(const QString* category) {
    cxListBox_Destinations->clear();
    db::Params p;
    // Makes lines such as "Main Depot - [12345] - Suppliers". In SQL, joining text with a null
    // gives null, so without COALESCE a missing number or category would blank the whole line.
    QString sql = QStringLiteral(
        "SELECT DestinationName || ' - [' || COALESCE(Show_PhoneNumber, '') || '] - ' || "
        "COALESCE(CategoryDesc, ''), PhoneNumber, DestinationID, CategoryID FROM Destinations");
    if (category) {
        sql += QStringLiteral(" WHERE CategoryID = $1");
        p << *category;
    }
    sql += QStringLiteral(" ORDER BY DestinationName, DestinationID");
    try {
        const db::Result rows = context().session().exec(sql, p);
        for (int r = 0; r < rows.rows(); ++r) {
            auto* item = new QListWidgetItem(rows.text(r, 0), cxListBox_Destinations);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // The key is PhoneNumber, not the Show_PhoneNumber in the line, because Build_Script
            // compares it with NumberOut.
            item->setData(Qt::UserRole, rows.text(r, 1).trimmed());
        }
    } catch (const db::Error& e) {
        context().logbook().Log_Exception(QStringLiteral("frmReport_CallDirectory"), e.message(),
                                          QStringLiteral("SQL Query Failed"));
    }
}

// The filter box is not consulted, unlike in Report_Check_List: here it decides which destinations
// are listed, and ticks count whether it is on or off.
QStringList TfrmReport_CallDirectory::Checked_Numbers() const {
    QStringList numbers;
    for (int i = 0; i < cxListBox_Destinations->count(); ++i) {
        const QListWidgetItem* item = cxListBox_Destinations->item(i);
        if (item->checkState() == Qt::Checked) numbers << item->data(Qt::UserRole).toString();
    }
    return numbers;
}

QList<Report_Statement> TfrmReport_CallDirectory::Build_Script() {
    db::Params p;
    QString where = Range_Condition(p);
    const QStringList numbers = Checked_Numbers();
    // With nothing ticked the condition is left out and the range is not narrowed by number.
    // Otherwise all numbers travel as one array, $3 after the two range values.
    if (!numbers.isEmpty()) {
        p << numbers;
        where += QStringLiteral(" AND NumberOut = ANY($%1::text[])").arg(p.size());
    }
    where += Number_Search_Condition(edtNumber->text(), QStringLiteral("NumberOut"), p);
    // Only the CREATE has placeholders, so it alone carries p. TelephoneCallID is copied just to
    // put calls with the same time in a fixed order.
    return {
        {QStringLiteral("DROP TABLE IF EXISTS {WORK:temp_DESTDTL}"), {}},
        {QStringLiteral("CREATE TEMP TABLE {WORK:temp_DESTDTL} AS SELECT TelephoneCallID, "
                        "CallDateTime, Duration, CallType, Extension, ExtensionName, NumberOut, "
                        "DestinationName, AreaName, CallCost, CallCost_VAT FROM TelephoneCalls "
                        "WHERE ") +
             where,
         p},
        {QStringLiteral("SELECT ") +
             Dataset_Fields({"CallDateTime", "CallType", "Extension", "ExtensionName", "NumberOut",
                             "DestinationName", "AreaName", "Duration", "CallCost",
                             "CallCost_VAT"}) +
             QStringLiteral(" FROM {WORK:temp_DESTDTL} ORDER BY CallDateTime, TelephoneCallID"),
         {}},
    };
}
