#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <array>

// Records filled once at start from the server's settings tables and read by
// the rest of the program. Field names are the tables' column names.

struct HelpInfo_Record {
    QString SupportName;
    QString Contact;
    QString Mobile;
    QString Telephone;
    QString Fax;
    QString eMail;
    QString WebSite;
    bool Display_SupportName = false;
};

struct SystemDetail_Record {
    bool Geo_Pos_Set = false;
    QString CompanyName;
    QString Address;
    QString Fax;
    QString email;
    QString SiteName;
    QString AnniversryDate;
    QDateTime AnnDateTime;
    QString NDArea_Code;
    QString Area_Name;
    QString Number;
    QString ZMP;
    QString ZMP_Name;
    QDateTime Last_DateTime;
};

// Which live-grid columns show, and the highlight thresholds and colours.
struct LiveDisplay_Record {
    bool Display_DateTime = false;
    bool Display_CallType = false;
    bool Display_CallPlace = false;
    bool Display_Number = false;
    bool Display_Name = false;
    bool Display_Duration = false;
    bool Display_Cost = false;
    bool Display_Cost_VAT = false;
    bool Display_RingTime = false;
    bool Display_DivNum = false;
    bool Display_DivName = false;
    bool Display_DepNum = false;
    bool Display_DepName = false;
    bool Display_ExtNum = false;
    bool Display_ExtName = false;
    bool Display_PinNum = false;
    bool Display_PinName = false;
    bool Display_AccNum = false;
    bool Display_AccName = false;
    bool Display_ExcNum = false;
    bool Display_ExcName = false;
    double Highlight_Cost = 0;
    QColor Highlight_CostColor = Qt::black;
    int Highlight_Duration = 0;
    QColor Highlight_DurationColor = Qt::black;
    int Highlight_Ring = 0;
    QColor Highlight_RingColor = Qt::black;
};

// This workstation's live-grid column widths (row of LiveDisplayWidths keyed
// by the workstation key).
struct LiveDisplay_Widths {
    static constexpr int Count = 23;
    std::array<int, Count> Column_Width{};
    bool Widths_Present = false;
};

// One MyCalls block of this workstation (row of MyCallsDisplay).
struct MyCalls_Record {
    int PageID = 0;  // 0 = free
    int BlockID = 0;
    int MyCallsType = 0;  // 1 division, 2 department, 3 extension, 4 PIN
    QString MyCallsID;
    QString MyCallsNumber;
    QString MyCallsName;
    QString UserBcc;
    int RangeID = 0;
};

// The statement text recorded for a block number (row of MyCalls_SQL).
struct MyCalls_SQLCMD_Record {
    int BlockID = 0;
    QString SQLCommand;
    QString SQLWhere;
    bool Loaded = false;
};

struct Block_Count {
    int Used = 0;
    int BlockID = 0;
    int InBound = 0;
    int OutBound = 0;
    int Unanswered = 0;
};

// One member of a call-centre tab, copied from Extensions when added, with
// the figures of its last count. Counted is false after a recount failed,
// until the next one succeeds.
struct MyCallCenterMember_Record {
    QString ExtensionID;
    QString FirstName;
    QString LastName;
    QString Number;
    qint64 Inbound = 0;
    qint64 Outbound = 0;
    qint64 UnAnswered = 0;
    qint64 TalkSeconds = 0;
    bool Counted = true;
};

// The members of the four call-centre tabs ([1..4]), read from
// MyCalls_CallCenter on the first entry to the page and kept for the run.
struct Call_Centre_Members {
    std::array<QList<MyCallCenterMember_Record>, 5> Pages{};
    bool Loaded = false;
};

struct Free_Block_Slots {
    int Page1 = 9;
    int Page2 = 9;
};

// The two flags of w_dashconfig.kvx.
struct Dash_Config_Record {
    bool Live = false;
    bool Graph = false;
};
