/*
 * Builds the description of the list of imported bills: its query, columns, delete and extra
 * buttons. The first call of the accessor at the end runs make(), and later calls hand out the
 * same object. Rows come in through the import action, so there is no dialog, and the two record
 * conversions are empty. The bill check button depends on a report lookup made during that one
 * build.
 */
#include "remote_client/reference/Bills_Form.h"

#include <memory>

#include "remote_client/bills/Bill_Import.h"
#include "remote_client/reference/Import_Bill.h"
#include "remote_client/report_definitions/Report_Definitions.h"

namespace {

// The report that holds a bill against the calls, looked up by its name so
// the list offers it only where the program has it.
const char* const Bill_Report = "bill-check";

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmBills", "Carriers' Bills", "cxGrid_Bills", "Screen_Bills.ini");
    // The database formats times and totals as text for the grid, so a total of 12.345 shows as
    // 12.35. A bill with no Matched_At gives an empty string instead of null. The highest Bill_ID
    // comes first.
    Describe_Query(d,
                   "SELECT Bill_ID, TrunkNumber, Format_Name, File_Name, to_char(Imported_At, "
                   "'YYYY-MM-DD HH24:MI') AS Imported_At, Imported_By, Line_Count, Skipped_Lines, "
                   "round(Total_Amount, 2) AS Total_Amount, coalesce(to_char(Matched_At, "
                   "'YYYY-MM-DD HH24:MI'), '') AS Matched_At FROM Bills ORDER BY Bill_ID DESC",
                   "SQL Query Failed: Populate_Bills_SQLData", "Bill_ID");
    d.numericKey = true;
    d.columns = {{"Bill", "Bill_ID", Column_Show::Text, 45},
                 {"Trunk", "TrunkNumber", Column_Show::Text, 60},
                 {"Format", "Format_Name", Column_Show::Text, 95},
                 {"File", "File_Name", Column_Show::Text, 130},
                 {"Imported", "Imported_At", Column_Show::Text, 110},
                 {"By", "Imported_By", Column_Show::Text, 70},
                 {"Lines", "Line_Count", Column_Show::Text, 50},
                 {"Skipped", "Skipped_Lines", Column_Show::Text, 55},
                 {"Total", "Total_Amount", Column_Show::Text, 80},
                 {"Matched", "Matched_At"}};
    d.levels = {.allAtShow = {9}};
    d.addAndEdit = false;
    Describe_Delete(d, "DELETE FROM Bills WHERE Bill_ID = $1",
                    "Delete Bill_ID information SQL Query Failed.", "Bill", "File_Name", "Bill_ID",
                    Bill_Audit::Deleted, Bill_Audit::Delete_Failed);
    // No current record stands behind this list; the report action passes its bill through
    // c.Reports instead.
    d.toRecord = [](AppContext&, const Reference_Values&) {};
    d.fromRecord = [](const AppContext&) { return Reference_Values{}; };

    d.actions << List_Action{"btnImport",
                             "Import...",
                             {9},
                             false,
                             [](AppContext& c, QWidget* list, const Reference_Values&) {
                                 // The dialog must outlive Show_Modal, because its result is read
                                 // afterwards. A billId of 0 means nothing was stored, and the
                                 // action then returns false.
                                 auto dialog = std::make_unique<TfrmImport_Bill>(c, list);
                                 c.Show_Modal(*dialog);
                                 return dialog->stored().billId != 0;
                             }};
    d.actions << List_Action{"btnFormats",
                             "Formats...",
                             {9},
                             false,
                             [](AppContext& c, QWidget* list, const Reference_Values&) {
                                 c.Windows.Open_Modal(c, QStringLiteral("TfrmBillFormats"), list);
                                 return false;
                             }};
    if (const Report_Definition* report =
            Find_Report_Definition(QString::fromLatin1(Bill_Report))) {
        // The lambda outlives this block, so it captures its own copy of the window name, not the
        // report pointer.
        const QString window = report->windowClass;
        d.actions << List_Action{
            "btnBillCheck",
            "Bill Check...",
            {9},
            true,
            [window](AppContext& c, QWidget* list, const Reference_Values& row) {
                // Set this before the window opens: Open_Modal gets the window name and the
                // parent, not the chosen row.
                c.Reports.Bill_ID = Ref_Value(row, "Bill_ID").toLongLong();
                c.Windows.Open_Modal(c, window, list);
                // The report may have matched the bill again.
                return true;
            }};
    }
    return d;
}

}  // namespace

const Reference_Description& Bills_Description() {
    static const Reference_Description description = make();
    return description;
}
