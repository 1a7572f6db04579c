/*
 * Describes the list and dialog of bill formats, which record how a carrier's bill file names its
 * columns and writes its dates, durations and numbers. Delimiters and decimal marks are stored as
 * characters but shown as words, so the query translates one way and the save expressions
 * translate back. A format is identified by its name, which the user may change, so the old name
 * is kept beside the edited one. Columns, Values and expressions() run in parallel and must be
 * changed together.
 */
#include "remote_client/reference/Bill_Formats_Form.h"

#include "remote_client/bills/Bill_Import.h"

namespace {

// The delimiters and decimal marks by name, as the dialog's lists show them.
const char* const Delimiter_Shown =
    "CASE Delimiter WHEN ',' THEN 'comma' WHEN ';' THEN 'semicolon' WHEN E'\\t' THEN 'tab' "
    "ELSE 'bar' END AS Delimiter_Name";
// The reverse of Delimiter_Shown: "semicolon" is stored as ';' and "bar" as '|'. A word not listed
// falls to the comma, so the spellings must stay the same here, in Delimiter_Shown and in the
// dialog's choices. The doubled backslash leaves E'\t' in the SQL, which the server reads as a
// tab.
QString delimiter(int n) {
    return QStringLiteral(
               "CASE $%1 WHEN 'semicolon' THEN ';' WHEN 'tab' THEN E'\\t' WHEN 'bar' "
               "THEN '|' ELSE ',' END")
        .arg(n);
}
// Only "comma" gives ','; "point" reaches '.' through the ELSE, the mirror of the CASE in the list
// query.
QString mark(int n) {
    return QStringLiteral("CASE $%1 WHEN 'comma' THEN ',' ELSE '.' END").arg(n);
}
// For required texts: a blank stays an empty string here and is not turned into NULL.
QString trimmed(int n) {
    return QStringLiteral("btrim($%1)").arg(n);
}
// For columns a bill may lack: a blank becomes NULL, which the list query turns back into an empty
// text.
QString optional(int n) {
    return QStringLiteral("NULLIF(btrim($%1), '')").arg(n);
}

// The columns written, and the dialog's values they take, in order.
const QStringList Columns = {
    "Format_Name",     "Delimiter",     "Time_Column",  "Date_Column",    "Number_Column",
    "Duration_Column", "Amount_Column", "Trunk_Column", "Rate_Column",    "Date_Style",
    "Duration_Style",  "Decimal_Mark",  "Time_Zone",    "Time_Tolerance", "Duration_Tolerance"};
// Each entry feeds the column at the same position above. Three names differ: Name feeds
// Format_Name, Delimiter_Name feeds Delimiter, and Decimal_Name feeds Decimal_Mark.
const QStringList Values = {"Name",          "Delimiter_Name",  "Time_Column",       "Date_Column",
                            "Number_Column", "Duration_Column", "Amount_Column",     "Trunk_Column",
                            "Rate_Column",   "Date_Style",      "Duration_Style",    "Decimal_Name",
                            "Time_Zone",     "Time_Tolerance",  "Duration_Tolerance"};

// The values' expressions from parameter `first` on.
QString expressions(int first) {
    // The insert starts at 1 and uses $1 to $15. The update starts at 2 and uses $2 to $16,
    // because its $1 holds the old name. The decimal mark, at offset 11, is thus $12 in the insert
    // and $13 in the update.
    int n = first;
    // The order is that of Columns. The two tolerances are trimmed and cast, so " 5 " is stored as
    // 5; an empty text would fail the cast, and both of their fields carry a blank warning.
    return QStringList{trimmed(n),
                       delimiter(n + 1),
                       trimmed(n + 2),
                       optional(n + 3),
                       trimmed(n + 4),
                       trimmed(n + 5),
                       trimmed(n + 6),
                       optional(n + 7),
                       optional(n + 8),
                       QStringLiteral("$%1").arg(n + 9),
                       QStringLiteral("$%1").arg(n + 10),
                       mark(n + 11),
                       trimmed(n + 12),
                       QStringLiteral("btrim($%1)::integer").arg(n + 13),
                       QStringLiteral("btrim($%1)::integer").arg(n + 14)}
        .join(QStringLiteral(", "));
}

// The optional arguments stand in order of use: most fields stop at the blank warning, some add a
// start value, and the format name alone sets a maximum length.
Reference_Field text(const char* object, const char* label, const char* key, const char* blank = "",
                     const char* start = "", int maxLength = 0) {
    Reference_Field f;
    f.objectName = QString::fromLatin1(object);
    f.label = QString::fromLatin1(label);
    f.key = QString::fromLatin1(key);
    f.blankWarning = QString::fromLatin1(blank);
    f.start = QString::fromLatin1(start);
    f.maxLength = maxLength;
    return f;
}

// WITH ORDINALITY numbers the choices, so the list appears in the order written: comma 1,
// semicolon 2, tab 3, bar 4. The choices are joined by commas inside an SQL array, so one that
// contained a comma would split in two; words such as "comma" avoid that.
Reference_Field choice(const char* object, const char* label, const char* key,
                       const QStringList& choices, const char* start) {
    Reference_Field f;
    f.kind = Field_Kind::Lookup;
    f.objectName = QString::fromLatin1(object);
    f.label = QString::fromLatin1(label);
    f.key = QString::fromLatin1(key);
    f.start = QString::fromLatin1(start);
    f.lookupStatement =
        QStringLiteral(
            "SELECT c AS Choice FROM unnest('{%1}'::text[]) WITH ORDINALITY AS u(c, i) "
            "ORDER BY i")
            .arg(choices.join(QLatin1Char(',')));
    f.lookupShow = f.lookupIdColumn = QStringLiteral("Choice");
    // The suffix gives the ID a key of its own, such as Date_Style_Choice, apart from the field's
    // Date_Style.
    f.idKey = f.key + QStringLiteral("_Choice");
    f.lookupFailure = QStringLiteral("SQL Query Failed: Populate_Choices");
    return f;
}

// The list part comes first; the dialog part is built in g and copied in at the end.
Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmBillFormats", "Bill Formats", "cxGrid_BillFormats",
                  "Screen_BillFormats.ini");
    // Format_Name is selected twice: under its own name as the row's key, and as Name for the
    // dialog to edit. When "North" is renamed to "South", Format_Name still holds "North" and the
    // update can find the row. The coalesce calls show a missing optional column as an empty text.
    Describe_Query(d,
                   QStringLiteral("SELECT Format_Name, Format_Name AS Name, %1, Time_Column, "
                                  "coalesce(Date_Column, '') AS Date_Column, Number_Column, "
                                  "Duration_Column, Amount_Column, coalesce(Trunk_Column, '') AS "
                                  "Trunk_Column, coalesce(Rate_Column, '') AS Rate_Column, "
                                  "Date_Style, Duration_Style, CASE Decimal_Mark WHEN ',' THEN "
                                  "'comma' ELSE 'point' END AS Decimal_Name, Time_Zone, "
                                  "Time_Tolerance, Duration_Tolerance FROM Bill_Formats ORDER BY "
                                  "Format_Name")
                       .arg(QLatin1String(Delimiter_Shown)),
                   "SQL Query Failed: Populate_BillFormats_SQLData", "Format_Name");
    d.columns = {{"Format", "Name", Column_Show::Text, 140},
                 {"Delimiter", "Delimiter_Name", Column_Show::Text, 70},
                 {"Time", "Time_Column", Column_Show::Text, 90},
                 {"Number", "Number_Column", Column_Show::Text, 90},
                 {"Duration", "Duration_Column", Column_Show::Text, 80},
                 {"Amount", "Amount_Column", Column_Show::Text, 80},
                 {"Dates", "Date_Style", Column_Show::Text, 50},
                 {"Durations", "Duration_Style", Column_Show::Text, 70},
                 {"Decimal", "Decimal_Name", Column_Show::Text, 60},
                 {"Zone", "Time_Zone"}};
    // Level 9 only opens the window; it may do everything.
    d.levels = {.allAtShow = {9}};
    Describe_Delete(d, "DELETE FROM Bill_Formats WHERE Format_Name = $1",
                    "Delete Bill_Formats information SQL Query Failed.", "Bill Format",
                    "Format_Name", "Time_Zone", Bill_Audit::Format_Deleted,
                    Bill_Audit::Format_Delete_Failed);
    // Takes over every value of the row, with texts trimmed and other types unchanged. Both
    // Format_Name and Name must survive this step, or a rename would lose the old key.
    d.toRecord = [](AppContext& c, const Reference_Values& v) {
        Reference_Values r;
        for (auto it = v.begin(); it != v.end(); ++it)
            r.insert(it.key(), it.value().typeId() == QMetaType::QString
                                   ? QVariant(it.value().toString().trimmed())
                                   : it.value());
        // Assigned whole, so no value of an earlier format is left behind.
        c.Records.BillFormat = r;
    };
    d.fromRecord = [](const AppContext& c) { return c.Records.BillFormat; };

    Reference_Dialog_Description g;
    Describe_Dialog(g, "frmAddEdit_BillFormats", "Bill Format");
    // The keys are the names in Values. Date, trunk and rate column have no blank warning, in step
    // with optional() in expressions(). The words offered for delimiter and decimal mark are the
    // ones the CASE expressions test for, so a new word needs a branch there as well.
    g.fields = {
        text("edtFormatName", "Format Name:", "Name", "Format Name cant be blank, Please correct.",
             "", 50),
        choice("cmbDelimiter", "Delimiter:", "Delimiter_Name", {"comma", "semicolon", "tab", "bar"},
               "comma"),
        text("edtTimeColumn", "Time column:", "Time_Column",
             "Time column cant be blank, Please correct."),
        text("edtDateColumn", "Date column (if apart):", "Date_Column"),
        text("edtNumberColumn", "Number column:", "Number_Column",
             "Number column cant be blank, Please correct."),
        text("edtDurationColumn", "Duration column:", "Duration_Column",
             "Duration column cant be blank, Please correct."),
        text("edtAmountColumn", "Amount column:", "Amount_Column",
             "Amount column cant be blank, Please correct."),
        text("edtTrunkColumn", "Trunk column:", "Trunk_Column"),
        text("edtRateColumn", "Rate column:", "Rate_Column"),
        choice("cmbDateStyle", "Dates:", "Date_Style", {"YMD", "DMY", "MDY"}, "YMD"),
        choice("cmbDurationStyle", "Durations:", "Duration_Style", {"seconds", "hms"}, "seconds"),
        choice("cmbDecimalMark", "Decimal mark:", "Decimal_Name", {"point", "comma"}, "point"),
        text("edtTimeZone", "Carrier's time zone:", "Time_Zone",
             "Time zone cant be blank, Please correct.", "UTC"),
        text("edtTimeTolerance", "Time tolerance (s):", "Time_Tolerance",
             "Time tolerance cant be blank, Please correct.", "5"),
        text("edtDurationTolerance", "Duration tolerance (s):", "Duration_Tolerance",
             "Duration tolerance cant be blank, Please correct.", "2"),
    };
    // Compares without case or outer spaces and leaves out the format's own old name in $2.
    // Changing "North" to "north" therefore counts 0 rows and is allowed, unless another format
    // already has that name.
    g.duplicate = Duplicate_Test{"Name",
                                 "SELECT count(*) FROM Bill_Formats WHERE lower(Format_Name) = "
                                 "lower(btrim($1)) AND Format_Name <> $2",
                                 "SQL Query Failed: Check_BillFormat_Name_Valid",
                                 "Format Name: {Name}\r\rHas already been used \r\r"
                                 "Please add unique format name.",
                                 "edtFormatName"};
    const QString insertSource =
        "frmAddEdit_BillFormats: Add_BillFormat_SQL_Insert(Format :BillFormat_Record)";
    const QString updateSource =
        "frmAddEdit_BillFormats: Edit_BillFormat_SQL_Update(Format :BillFormat_Record)";
    // The insert passes the fifteen Values alone. The update puts Format_Name, the old name, in
    // front of them as $1 for the WHERE, while the new name arrives as $2.
    Describe_Saves(
        g,
        {"INSERT INTO Bill_Formats (" + Columns.join(QStringLiteral(", ")) + ") VALUES (" +
             expressions(1) + ")",
         Values,
         "SQL \"INSERT BILL_FORMATS\" Failed: Add_BillFormat_SQL_Insert",
         {Bill_Audit::Format_Added, "INSERT INTO Bill_Formats Info: {Name}", insertSource},
         {Bill_Audit::Format_Add_Failed, "INSERT INTO Bill_Formats Failed: {Name}", insertSource}},
        {"UPDATE Bill_Formats SET (" + Columns.join(QStringLiteral(", ")) + ") = (" +
             expressions(2) + ") WHERE Format_Name = $1",
         QStringList{QStringLiteral("Format_Name")} + Values,
         "SQL \"UPDATE Bill_Formats SET\" Failed: Edit_BillFormat_SQL_Update",
         {Bill_Audit::Format_Updated, "UPDATE Bill_Formats SET {Name}", updateSource},
         {Bill_Audit::Format_Update_Failed, "UPDATE Bill_Formats SET Failed: {Name}",
          updateSource}});
    // g is complete here; the copy would miss anything set on it afterwards.
    d.dialog = g;
    return d;
}

}  // namespace

const Reference_Description& Bill_Formats_Description() {
    // Built once, on first use, from the lists above, and handed out by reference to each later
    // caller.
    static const Reference_Description description = make();
    return description;
}
