#pragma once

#include "remote_client/report_windows/Report_Window.h"

// Every call of the range, grouped by trunk line, with the trunk filter.
class TfrmReport_TrunkDetail : public TReport_Window {
    Q_OBJECT
public:
    explicit TfrmReport_TrunkDetail(AppContext& context, QWidget* parent = nullptr);

    Report_Check_List* trunkLines() const { return checkList(); }
};

// The trunk check list: "Number - Name" ("????" for an empty name), the
// number kept whole as the key.
Report_Check_List* Trunk_Line_List(AppContext& context, QWidget* parent);
