/*
 * Describes the alert rule list and its dialog, where a single table holds the parameters of all
 * rule kinds and each field names the kinds it belongs to. The column list at the top drives the
 * copying of a row into the record, the parameter order and both save statements. Dialog values
 * travel as text, and the SQL built here turns them into numbers, times and arrays, with a blank
 * parameter becoming NULL. Adding a parameter therefore means changing the column list, the value
 * expressions, the query and the dialog fields together.
 */
#include "remote_client/reference/Alert_Rules_Form.h"

namespace {

// The kinds for which the dialog offers "Outbound calls only"; Unanswered and Budget are not among
// them. The spellings must match the choices of cmbRuleKind.
const QStringList Outbound_Kinds = {"Cost", "Duration", "Number", "AfterHours", "Burst"};

// A typed parameter sent as text: empty is NULL.
QString typed(int n, const char* type) {
    // NULLIF has to come before the cast, because an empty text cannot be cast to a number or a
    // time. typed(6, "numeric") gives NULLIF(btrim($6), '')::numeric, so " 2.50 " is stored as
    // 2.50 and "  " as NULL.
    return QStringLiteral("NULLIF(btrim($%1), '')::%2").arg(n).arg(QLatin1String(type));
}
// A list typed as "0900, 0860" or as the server shows it, "{0900,0860}".
QString list(int n, const char* type) {
    // Braces and white space are removed first, so both spellings end as "0900,0860" and split
    // into two elements. A blank text becomes NULL before the split, and the result is a NULL
    // array, not an empty one. The cast applies to each element: "{1,2}" with smallint gives the
    // numbers 1 and 2.
    return QStringLiteral(
               "string_to_array(NULLIF(regexp_replace($%1, '[{}[:space:]]', '', 'g'), ''), "
               "',')::%2[]")
        .arg(n)
        .arg(QLatin1String(type));
}

// The order is binding: the column at position i, counted from 0, takes parameter $(i + 2).
// MinCost is at position 4 and so matches typed(6, "numeric") in values(). Inserting a name in the
// middle shifts every number after it.
const QStringList Columns = {"RuleName",       "Enabled",      "RuleKind",      "OutboundOnly",
                             "MinCost",        "MaxDuration",  "Prefixes",      "AllowedNumbers",
                             "BusinessDays",   "BusinessFrom", "BusinessTo",    "BurstKey",
                             "MaxCalls",       "MaxAmount",    "WindowMinutes", "CallCenterUserBcc",
                             "CallCenterPage", "BudgetKind",   "BudgetPercent"};

// $1 the rule's ID, then the columns in order.
QString values() {
    // The first four expressions do not turn blanks into NULL: name and kind go in as they are,
    // and the two flags are cast to boolean. The insert and the update share this text, so both
    // convert a value in the same way.
    return QStringList{QStringLiteral("$2"), QStringLiteral("$3::boolean"),
                       QStringLiteral("$4"), QStringLiteral("$5::boolean"),
                       typed(6, "numeric"),  typed(7, "integer"),
                       list(8, "text"),      list(9, "text"),
                       list(10, "smallint"), typed(11, "time"),
                       typed(12, "time"),    typed(13, "text"),
                       typed(14, "integer"), typed(15, "numeric"),
                       typed(16, "integer"), typed(17, "text"),
                       typed(18, "integer"), typed(19, "integer"),
                       typed(20, "numeric")}
        .join(QStringLiteral(", "));
}

// An empty kinds list is for a field not tied to a kind, such as the rule's name. Leaving out the
// last argument gives the field no blank warning, which suits a parameter that may be NULL.
Reference_Field text(const char* object, const char* label, const char* key, QStringList kinds,
                     const char* blank = "") {
    Reference_Field f;
    f.objectName = QString::fromLatin1(object);
    f.label = QString::fromLatin1(label);
    f.key = QString::fromLatin1(key);
    f.kinds = std::move(kinds);
    f.blankWarning = QString::fromLatin1(blank);
    return f;
}

// Makes a lookup field whose rows come from a fixed list instead of a table: {"Cost", "Burst"}
// becomes unnest('{Cost,Burst}'::text[]). The choices go straight into the SQL text, so they must
// be plain words without commas, quotes or braces. Shown text and ID are the same column, and the
// "_Choice" suffix keeps the ID's key apart from the field's own, as in RuleKind_Choice.
Reference_Field choice(const char* object, const char* label, const char* key,
                       const QStringList& choices, const char* start, QStringList kinds = {}) {
    Reference_Field f;
    f.kind = Field_Kind::Lookup;
    f.objectName = QString::fromLatin1(object);
    f.label = QString::fromLatin1(label);
    f.key = QString::fromLatin1(key);
    f.start = QString::fromLatin1(start);
    f.lookupStatement = QStringLiteral("SELECT c AS Choice FROM unnest('{%1}'::text[]) AS c")
                            .arg(choices.join(QLatin1Char(',')));
    f.lookupShow = f.lookupIdColumn = QStringLiteral("Choice");
    f.idKey = f.key + QStringLiteral("_Choice");
    f.lookupFailure = QStringLiteral("SQL Query Failed: Populate_Choices");
    f.kinds = std::move(kinds);
    return f;
}

// Fills the list part first, then the dialog part, which is copied into the list description at
// the end.
Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmAlertRules", "Alert Rules", "cxGrid_AlertRules", "Screen_AlertRules.ini");
    // The query must return AlertRuleID and every name in Columns, because toRecord below looks up
    // each of them in the row. AlertRuleID also settles the order of rules whose names sort alike.
    Describe_Query(d,
                   "SELECT AlertRuleID, RuleName, Enabled, RuleKind, OutboundOnly, MinCost, "
                   "MaxDuration, Prefixes, AllowedNumbers, BusinessDays, BusinessFrom, BusinessTo, "
                   "BurstKey, MaxCalls, MaxAmount, WindowMinutes, CallCenterUserBcc, "
                   "CallCenterPage, BudgetKind, BudgetPercent FROM AlertRules ORDER BY RuleName, "
                   "AlertRuleID",
                   "SQL Query Failed: Populate_AlertRules_SQLData", "AlertRuleID");
    // AlertRuleID is an integer, which is also why the duplicate test and both saves cast its
    // parameter.
    d.numericKey = true;
    d.columns = {{"Rule", "RuleName", Column_Show::Text, 180},
                 {"On", "Enabled", Column_Show::Check, 40},
                 {"Kind", "RuleKind", Column_Show::Text, 90},
                 {"Cost over", "MinCost", Column_Show::Text, 80},
                 {"Seconds over", "MaxDuration", Column_Show::Text, 80},
                 {"Numbers", "Prefixes"},
                 {"Calls over", "MaxCalls", Column_Show::Text, 70},
                 {"Minutes", "WindowMinutes", Column_Show::Text, 60}};
    // Level 9 only opens the window; it may do everything.
    d.levels = {.allAtShow = {9}};
    Describe_Delete(d, "DELETE FROM AlertRules WHERE AlertRuleID = $1",
                    "Delete AlertRuleID information SQL Query Failed.", "Alert Rule", "RuleName",
                    "RuleKind", 160, 161);
    // Copies the ID and the names in Columns, so helper values such as RuleKind_Choice stay out of
    // the record. A flag that arrives as text becomes a real boolean: "t" and "True" give true,
    // "f" and an empty text give false. A flag that is already a boolean passes through unchanged.
    d.toRecord = [](AppContext& c, const Reference_Values& v) {
        Reference_Values r;
        for (const QString& column : QStringList{QStringLiteral("AlertRuleID")} + Columns) {
            QVariant value = Ref_Value(v, column);
            if (value.typeId() == QMetaType::QString) value = value.toString().trimmed();
            // The flags come from the list as the server's "t" and "f".
            if ((column == QLatin1String("Enabled") || column == QLatin1String("OutboundOnly")) &&
                value.typeId() == QMetaType::QString)
                value = value.toString() == QLatin1String("t") ||
                        value.toString().toLower() == QLatin1String("true");
            Ref_Set(r, column, value);
        }
        // The record is replaced as a whole, so nothing of the rule selected before remains in it.
        c.Records.AlertRule = r;
    };
    d.fromRecord = [](const AppContext& c) { return c.Records.AlertRule; };

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_AlertRules", "Alert Rule");
    // The kinds that count calls within a span of minutes; they share MaxCalls and WindowMinutes.
    const QStringList windowed = {"Burst", "Unanswered"};
    // Each key is a name from Columns, and each kinds entry is spelled as in cmbRuleKind. MinCost,
    // AllowedNumbers, MaxCalls and MaxAmount have no blank warning; left empty, they are written
    // as NULL by typed() and list().
    g.fields = {
        text("edtRuleName", "Rule Name:", "RuleName", {},
             "Rule Name cant be blank, Please correct."),
        {.kind = Field_Kind::Check,
         .objectName = "chkEnabled",
         .label = "Rule switched on",
         .key = "Enabled",
         .start = "1"},
        choice("cmbRuleKind", "Kind:", "RuleKind",
               {"Cost", "Duration", "Number", "AfterHours", "Burst", "Unanswered", "Budget"},
               "Cost"),
        {.kind = Field_Kind::Check,
         .objectName = "chkOutboundOnly",
         .label = "Outbound calls only",
         .key = "OutboundOnly",
         .start = "1",
         .kinds = Outbound_Kinds},
        text("edtMinCost", "Cost more than:", "MinCost", {"Cost", "AfterHours"}),
        text("edtMaxDuration", "Seconds more than:", "MaxDuration", {"Duration"},
             "Seconds cant be blank, Please correct."),
        text("edtPrefixes", "Numbers starting:", "Prefixes", {"Number"},
             "Numbers cant be blank, Please correct."),
        text("edtAllowedNumbers", "Except numbers starting:", "AllowedNumbers", {"Number"}),
        text("edtBusinessDays", "Business days (0 Sun - 6 Sat):", "BusinessDays", {"AfterHours"},
             "Business days cant be blank, Please correct."),
        text("edtBusinessFrom", "Business from (HH:MM):", "BusinessFrom", {"AfterHours"},
             "Business hours cant be blank, Please correct."),
        text("edtBusinessTo", "Business to (HH:MM):", "BusinessTo", {"AfterHours"},
             "Business hours cant be blank, Please correct."),
        choice("cmbBurstKey", "Calls of one:", "BurstKey", {"Extension", "PinCode", "TrunkNumber"},
               "Extension", {"Burst"}),
        text("edtMaxCalls", "Calls more than:", "MaxCalls", windowed),
        text("edtMaxAmount", "Amount more than:", "MaxAmount", {"Burst"}),
        text("edtWindowMinutes", "Within minutes:", "WindowMinutes", windowed,
             "Minutes cant be blank, Please correct."),
        text("edtCallCenterUserBcc", "Call-centre workstation:", "CallCenterUserBcc",
             {"Unanswered"}, "Call-centre workstation cant be blank, Please correct."),
        text("edtCallCenterPage", "Call-centre tab (1-4):", "CallCenterPage", {"Unanswered"},
             "Call-centre tab cant be blank, Please correct."),
        text("edtBudgetKind", "Budget (0 extension, 1 PIN):", "BudgetKind", {"Budget"},
             "Budget cant be blank, Please correct."),
        text("edtBudgetPercent", "Percent used:", "BudgetPercent", {"Budget"},
             "Percent cant be blank, Please correct."),
    };
    // The key whose value decides which fields apply; it is compared with the kinds lists above.
    g.kindField = QStringLiteral("RuleKind");
    // Case is ignored, so "Night calls" clashes with "night calls". The rule's own ID is excluded,
    // which lets an edit keep its name.
    g.duplicate = Duplicate_Test{"RuleName",
                                 "SELECT count(*) FROM AlertRules WHERE lower(RuleName) = "
                                 "lower($1) AND AlertRuleID <> $2::integer",
                                 "SQL Query Failed: Check_AlertRule_Name_Valid",
                                 "Rule Name: {RuleName}\r\rHas already been used \r\r"
                                 "Please add unique rule name.",
                                 "edtRuleName"};
    const QString insertSource =
        "frmAddEdit_AlertRules: Add_AlertRule_SQL_Insert(Rule :AlertRule_Record)";
    const QString updateSource =
        "frmAddEdit_AlertRules: Edit_AlertRule_SQL_Update(Rule :AlertRule_Record)";
    // Twenty names for $1 to $20: the ID first, then the columns in the order values() counts on.
    const QStringList params = QStringList{QStringLiteral("AlertRuleID")} + Columns;
    // Both statements are put together from Columns and values(), so names and expressions line up
    // by position. The update reads SET (RuleName, Enabled, ...) = ($2, $3::boolean, ...) WHERE
    // AlertRuleID = $1::integer.
    Describe_Saves(g,
                   {"INSERT INTO AlertRules (AlertRuleID, " + Columns.join(QStringLiteral(", ")) +
                        ") VALUES ($1::integer, " + values() + ")",
                    params,
                    "SQL \"INSERT ALERTRULES\" Failed: Add_AlertRule_SQL_Insert",
                    {162, "INSERT INTO AlertRules Info: {RuleName}, {RuleKind}", insertSource},
                    {163, "INSERT INTO AlertRules Info: {RuleName} {RuleKind}", insertSource}},
                   {"UPDATE AlertRules SET (" + Columns.join(QStringLiteral(", ")) + ") = (" +
                        values() + ") WHERE AlertRuleID = $1::integer",
                    params,
                    "SQL \"UPDATE AlertRules SET\" Failed: Edit_AlertRule_SQL_Update",
                    {164, "UPDATE AlertRules SET {RuleName} {RuleKind}", updateSource},
                    {165, "UPDATE AlertRules SET Failed: {RuleName} {RuleKind}", updateSource}});
    // A rule another workstation changed while the dialog was open is not
    // overwritten: the save goes through only while every column is as read.
    Describe_Written(g, "AlertRules", Columns, "alert rule");
    // Copied only now that the dialog is complete; a later change to g would not reach d.
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Alert_Rules_Description() {
    // The first call builds the description from Columns, a global of this source, so the call
    // must not come from another global's initializer, when Columns may still be empty.
    static const Reference_Description description = make();
    return description;
}
