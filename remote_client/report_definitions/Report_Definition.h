#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <stdexcept>

#include "platform/db/money.h"
#include "platform/db/session.h"
#include "remote_client/report_definitions/Report_Date_Range.h"

// A report as data: what its window offers, what a run of it writes to the
// audit trail, and the statements it sends for the user's choices. Nothing
// here knows a widget; the report windows edit a Report_Choices and the
// report runner fills one from its options, and both run the same
// definition.

// One statement of a report's script. `sql` may hold "{WORK:<base name>}",
// replaced by this run's quoted work-table name.
struct Report_Statement {
    QString sql;
    db::Params params;
};

// The placement of a window its settings file keeps, numbered as the
// window-placement store numbers its properties (the report windows check
// that they agree).
namespace Kept_Placement {
enum : int { Height = 1, Left = 2, Top = 4, Width = 8, WindowState = 16 };
inline constexpr int All = Height | Left | Top | Width | WindowState;
}  // namespace Kept_Placement

// What makes one report window differ from the others.
struct Report_Window_Info {
    QString objectName;    // "frmReport_ExtOverview"
    QString heading;       // shown at the top of the window
    QString title;         // window caption set on show; empty: none set
    QString templateFile;  // below the "reports" folder, e.g. "Report_ExtOverview.fr3"
    QString settingsFile;  // the window's kept choices, empty for none
    // What the settings file keeps, item by item: Keep_* values, and the
    // window's placement as PlacementStore properties (0: none).
    enum Keep : unsigned { Keep_From = 1, Keep_To = 2, Keep_PageBreak = 4, Keep_Range = 8 };
    unsigned keeps = 0;
    int keepsPlacement = 0;
    bool toTodayOnShow = false;
    bool pageBreakBox = false;  // "Insert Report Page Breaks"
    bool rangeBox = false;      // the Top reports' "Range:", the list length N
    int rangeDefault = 50;
    bool clearsRangeTextOnClose = false;  // DateTimeRange_Text emptied when it closes
    QSet<QString> variables;              // the variables it answers, lower case
    int okItemID = 0;
    QString okItemName;
    QString okSource;
    int failItemID = 0;
    QString failItemName;
    QString failSource;
    // The exception entry a failed run writes besides its audit entry
    // (source, type); none when the type is empty.
    QString failLogSource;
    QString failLogText;
    // A printed reference list's exception type when its template cannot be
    // read or shown, and the audit type of its entries (the reports' 0).
    QString templateFailLogText;
    int auditType = 0;
};

// The texts of a window and its audit entries; `variables` as the names
// the template may ask, blank-separated ("DateTimeRange CompanyName").
Report_Window_Info Report_Info(const QString& objectName, const QString& heading,
                               const QString& templateFile, const QString& variables, int okItemID,
                               const QString& okItemName, const QString& okSource, int failItemID,
                               const QString& failItemName, const QString& failSource);

// "<column> AS "<column>", ..." for the dataset's fields, so the names
// keep the case the templates and exports show.
QString Dataset_Fields(const QStringList& fields, const QString& tableAlias = {});

// A report that cannot be built from the choices; fails the run.
struct Report_Build_Error : std::runtime_error {
    explicit Report_Build_Error(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

// The largest list length "Range:" takes, and the characters "Cost
// Greater:" holds.
inline constexpr int Range_Box_Maximum = 100000;
inline constexpr int Cost_Greater_Max_Length = 15;

// The five call types of the "Filter Report by" boxes, in their order.
const QStringList& All_Call_Types();

// Everything a user chooses for one run, as the window's controls hold it
// (texts as typed): a report reads what its controls offer and ignores the
// rest.
struct Report_Choices {
    Report_Date_Range range;
    bool pageBreaks = false;                   // "Insert Report Page Breaks"
    QString top = QStringLiteral("50");        // "Range:", the list length as typed
    QStringList keys;                          // the ticked lines' keys; empty: every row
    QString number;                            // "Number Search:"
    QStringList callTypes = All_Call_Types();  // ticked; empty: every type
    QString cost = QStringLiteral("R 0.00");   // "Cost Greater:"
    QString hours = QStringLiteral("00"), minutes = QStringLiteral("00"),
            seconds = QStringLiteral("00");  // "Duration Greater:"
    bool costOrDuration = false;             // "OR" rather than "AND"
    int type = 1;                            // the Company Top report's type, 1 to 5
    int level = 0;                           // the password level of the run

    bool operator==(const Report_Choices&) const = default;
};

// A check list of reference rows a report is limited by: the statement of
// its rows and how a row becomes a line and a key.
struct Report_List_Source {
    // The text of row `row`'s line at the password level; nullopt: the row
    // gets no line at this level.
    using Line_Text = std::function<std::optional<QString>(const db::Result&, int row, int level)>;

    QString sql;                 // the rows, in list order (program constant)
    bool keyBeforeDash = false;  // the key is the line's text before its first "-"
    QString logSource;           // the window's name for the exception log
    QString routine;             // "Populate_..." the exception log names
    db::Params params{};         // the statement's parameters
    Line_Text line{};            // null: column 0 is the line's text
    int keyColumn = 1;           // the kept key, unless keyBeforeDash
    bool trimKey = true;         // false: the kept key as the row has it, blanks and all
};

// One line of a check list: its text and the key it stands for.
struct Report_List_Line {
    QString text;
    QString key;
};
// The lines `rows` (the source's statement's rows) give at `level`.
QList<Report_List_Line> List_Lines(const Report_List_Source& source, const db::Result& rows,
                                   int level);
// The key of a line text under the before-the-dash rule; empty when the
// text has no dash.
QString Key_Before_Dash(const QString& text);
// The line of a confidential code (PIN number, account code) by level:
// "**** - " and the names at 0 and 1, the code and the names at 5 and 9,
// no line at any other level; "????" for each name when both are empty.
std::optional<QString> Confidential_Line(const QString& code, const QString& firstName,
                                         const QString& lastName, int level);

// The check list a report window shows and the runner's option for it.
struct Report_List {
    QString caption;  // "Filter Extension"
    QString name;     // "cxListBox_Extensions"
    QString option;   // the runner's "extensions"
    QString noun;     // "extension", as the runner's messages name a key
    Report_List_Source source;
};

// The controls of a report beyond the date range (and the page-break and
// "Range:" boxes of Report_Window_Info).
struct Report_Controls {
    std::optional<Report_List> list;
    bool numberSearch = false;  // "Number Search:"
    bool callTypes = false;     // the five call-type boxes
    bool callOptions = false;   // "Cost Greater:", "Duration Greater:", AND/OR
    bool reportTypes = false;   // the Company Top report's "Report Type:"

    // How the skeleton shows them (a window with controls of its own
    // arranges them itself): the list in the "  Additional Detail  " box,
    // on its own, or on the "  Additional Detail  " tab above the number
    // search with the call-type and call-option tabs beside it; the Top
    // reports' checked " Frequently Called Phone Numbers Report " button
    // above the list; the report types on their "  Group By Company " tab;
    // and the window's size when it is made.
    enum class List_Frame { Own, Detail_Box, Plain, Detail_Tabs };
    List_Frame listFrame = List_Frame::Own;
    bool frequentNumbersButton = false;
    int width = 460, height = 300;
};

struct Report_Definition {
    QString windowClass;  // "TfrmReport_ExtDetail", the name the ribbon opens it by
    QString runnerName;   // "extension-detail"
    Report_Window_Info info;
    Report_Controls controls;
    // The run's script for the choices; the rows of the last statement are
    // the dataset. Throws Report_Build_Error for choices it cannot run.
    std::function<QList<Report_Statement>(const Report_Choices&)> script;
    // The template and audit texts of a run when they depend on the
    // choices; null: `info`.
    std::function<Report_Window_Info(const Report_Choices&)> runInfo;

    Report_Window_Info Run_Info(const Report_Choices& c) const;
};

// ---- the pieces the definitions share ------------------------------------

// The usual range condition on CallDateTime, with its two parameters
// appended to `params` ($n, $n+1).
QString Range_Condition(const Report_Date_Range& range, db::Params& params);
// " AND (<column> = ANY($n::text[]))" with the keys appended to `params`,
// or "" when there are none.
QString Key_Condition(const QString& column, const QStringList& keys, db::Params& params);
// The dialled-number search of the detailed reports, as a condition on
// `column` (" AND ...", or "" when the trimmed text is empty or "*"). The
// text is matched literally: without a "*" the number ends with it, with
// one the number starts with the part before the first "*".
QString Number_Search_Condition(const QString& text, const QString& column, db::Params& params);
// " AND CallType = ANY(...)" over `types`; "" when none is ticked (every type).
QString Call_Types_Condition(const QStringList& types, db::Params& params);

// The amount typed in "Cost Greater:" ("R 5.00", "5", "4.995"): the
// currency symbol before it left out, two decimals; nullopt when the text
// is no amount (exponents, "NaN", "inf", grouping marks, nothing), which
// the window takes as 0. One rule for the window and the report runner.
std::optional<db::Money> Cost_Greater_Amount(const QString& text);
// One field of "Duration Greater:" as typed: a whole number of one or two
// digits (blanks around allowed); nullopt for anything else, which the
// window takes as 0.
std::optional<int> Duration_Field_Value(const QString& text);
// hours × 3600 + minutes × 60 + seconds of the choices, a field that is
// not a whole number counting 0.
qint64 Duration_Seconds(const Report_Choices& c);
// " AND (CallCost >= $a AND|OR Duration >= $b)".
QString Call_Options_Condition(const Report_Choices& c, db::Params& params);

// The rank-within-group script of the Top reports: the range's calls
// (with the key condition) into `copyTable`, the outbound calls grouped by
// key and dialled number into `groupTable`, numbered in the order key,
// count descending, number ascending into "tmp", each key's first number
// into "minrank", and the positions up to N returned with fields
// <key>, <name>, Total1, CallCost1, NumberOut, DestinationName, Rank.
struct Top_Rank_Names {
    QString copyTable;   // "temp_TOPEXTFD1"
    QString groupTable;  // "temp_TOPEXTFD2"
    QString keyColumn;   // "Extension"
    QString nameColumn;  // "ExtensionName"
};
// `n` is the list length as typed; a text that is not a whole number
// (from 0) fails the run with Report_Build_Error. `where` is the range and
// key condition on TelephoneCalls, with its parameters.
QList<Report_Statement> Top_Rank_Script(const Top_Rank_Names& names, const QString& n,
                                        const QString& where, const db::Params& params);

// The overview and detailed scripts of the reports over a confidential code
// column (PinCode, AccountCode). Only calls with a non-empty code count.
struct Code_Report_Names {
    QString workTable;   // "PINOVV"
    QString codeColumn;  // "PinCode"
    QString nameColumn;  // "PinName"
};
// The overview reads the range ($1, $2 of `params`) from the day summaries
// and the partial days' calls.
QList<Report_Statement> Code_Overview_Script(const Code_Report_Names& names,
                                             const db::Params& params);
// `fields` in dataset order; the rows come ordered by code, then time.
QList<Report_Statement> Code_Detail_Script(const Code_Report_Names& names,
                                           const QStringList& fields, const QString& where,
                                           const db::Params& params);

// The reports' check lists of reference rows. Extensions: "Number -
// FirstName LastName", the key before the dash. Departments: "[Division]
// - Number - Name", the kept DepartmentID as key. PIN numbers and account
// codes: Confidential_Line, the kept code as key. Trunk lines: "Number -
// Name" ("????" for an empty name), the number kept whole.
Report_List_Source Extension_List(const QString& logSource);
Report_List_Source Department_List();
Report_List_Source Pin_Number_List();
Report_List_Source Account_Code_List();
Report_List_Source Trunk_List();
// The call directory's entries, all of them: the kept phone number as key.
Report_List_Source Destination_List();
