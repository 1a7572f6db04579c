#include "remote_client/reference/TrunkLines_Form.h"

namespace {

Reference_Description make() {
    Reference_Description d;
    d.windowName = QStringLiteral("frmTrunkLines");
    d.caption = QStringLiteral("Kalvo Remote:  Trunk Lines");
    d.heading = QStringLiteral("Trunk Lines");
    d.gridName = QStringLiteral("cxGrid_TrunkLines");
    d.placementFile = QStringLiteral("Screen_TrunkLines.ini");
    // Line numbers sort as text: 10 before 9.
    d.listStatement = QStringLiteral(
        "SELECT TrunkLineID, TrunkNumber, TrunkName, TrunkGroup, TrunkGroupBcc, Cost_ProviderID, "
        "Cost_ProviderName, Unknown_Trunk FROM TrunkLines ORDER BY TrunkNumber COLLATE \"C\"");
    d.listFailure = QStringLiteral("SQL Query Failed");
    d.keyField = QStringLiteral("TrunkLineID");
    d.columns = {
        {QStringLiteral("Line"), QStringLiteral("TrunkNumber"), Column_Show::Text, 70},
        {QStringLiteral("Line Name"), QStringLiteral("TrunkName"), Column_Show::Text, 200},
        {QStringLiteral("Trunk Group"), QStringLiteral("TrunkGroup"), Column_Show::Text, 150},
        {QStringLiteral("Tarrif Plan"), QStringLiteral("Cost_ProviderName"), Column_Show::Text,
         200},
        {QString(), QStringLiteral("Unknown_Trunk"), Column_Show::Marker, 28}};
    return d;
}

}  // namespace

const Reference_Description& TrunkLines_Description() {
    static const Reference_Description description = make();
    return description;
}
