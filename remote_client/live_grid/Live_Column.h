#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>
#include <Qt>

#include "remote_client/live_grid/Live_Highlight.h"
#include "remote_client/startup/Records.h"

// How a live-grid column decides whether it is shown.
enum class Live_Column_Rule {
    Always,          // shown whatever the settings say
    Switch,          // shown exactly when its settings switch is on
    Account_Real,    // the account-code pair: real or masked by password level
    Account_Masked,  //   (both hidden with Display_AccNum off)
    Pin_Real,        // the PIN pair: real or masked by password level
    Pin_Masked,      //   (with Display_PinNum off the masked one follows Display_PinName)
};

// One column of a live call grid: the control's name, its caption, the call
// record field it shows and the rules it follows.
struct Live_Column {
    QString objectName;
    QString caption;
    QString field;  // column of TelephoneCalls
    int slot = -1;  // LiveDisplayWidths slot; -1 for none
    Live_Column_Rule rule = Live_Column_Rule::Always;
    bool LiveDisplay_Record::*setting = nullptr;  // for Live_Column_Rule::Switch
    Live_Highlight highlight = Live_Highlight::None;
    bool icon = false;  // the call type drawn as a picture
    int designWidth = 80;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// The columns of the embedded live display panel, in screen order.
const QList<Live_Column>& Live_Display_Columns();
// The columns of the live records window: no picture, no "Name", and
// "Cost (inc VAT)" always shown.
const QList<Live_Column>& Live_Records_Columns();

// The column switches of every live grid. `visible` holds each column's
// current state (same order as `columns`) and receives the new one; at a
// password level other than 0, 1, 5 and 9 a shown code pair keeps its state.
void Apply_Live_Column_Switches(const QList<Live_Column>& columns,
                                const LiveDisplay_Record& settings, int level,
                                QList<bool>& visible);

// After a password change: the level's choice between real and masked codes,
// for each pair whose switch is on; nothing at other levels.
void Apply_Live_Code_Masking(const QList<Live_Column>& columns, const LiveDisplay_Record& settings,
                             int level, QList<bool>& visible);

// The LiveDisplayWidths slot a column caption saves to; 0 for any caption
// not in the list (the picture column has none).
int Live_Width_Slot(const QString& caption);

// Position of the column with that control name; -1 when there is none.
int Live_Column_Index(const QList<Live_Column>& columns, const QString& objectName);

// What the live grids' models answer for their headers (captions and their
// alignment across, an empty row indicator down) and their cells' flags.
QVariant Live_Column_Header(const QList<Live_Column>& columns, int section,
                            Qt::Orientation orientation, int role);
Qt::ItemFlags Live_Cell_Flags(const QModelIndex& index);
