/*
 * Describes the trunk line list for the shared list window: its query, its key and its columns.
 * The description is built at the first request and reused after that.
 */
#include "remote_client/reference/TrunkLines_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    Describe_List(d, "frmTrunkLines", "Trunk Lines", "cxGrid_TrunkLines", "Screen_TrunkLines.ini");
    // Line numbers sort as text: 10 before 9.
    Describe_Query(d,
                   "SELECT TrunkLineID, TrunkNumber, TrunkName, TrunkGroup, TrunkGroupBcc, "
                   "Cost_ProviderID, Cost_ProviderName, Unknown_Trunk FROM TrunkLines "
                   "ORDER BY TrunkNumber COLLATE \"C\"",
                   "SQL Query Failed", "TrunkLineID");
    // The key, TrunkGroupBcc and Cost_ProviderID are selected but not shown. The last column shows
    // a warning icon where Unknown_Trunk is 1.
    d.columns = {{"Line", "TrunkNumber", Column_Show::Text, 70},
                 {"Line Name", "TrunkName", Column_Show::Text, 200},
                 {"Trunk Group", "TrunkGroup", Column_Show::Text, 150},
                 {"Tarrif Plan", "Cost_ProviderName", Column_Show::Text, 200},
                 {"", "Unknown_Trunk", Column_Show::Marker, 28}};
    // No delete statement and no dialog: the list only reads.
    return d;
}

}  // namespace

const Reference_Description& TrunkLines_Description() {
    // List windows keep a reference to this object, so it must be static.
    static const Reference_Description description = make();
    return description;
}
