/*
 * Builds the column lists of two live grids and works out which of their columns are shown. Both
 * lists come from one table, callColumns, are made on first use and then shared as constants, so
 * visibility lives with the caller as a list of flags in the same order. The two Apply functions
 * change those flags from the settings and a level, which picks the real or the masked column of a
 * code pair. The flags are input as well as output, since some levels leave them as they came in.
 * The rest are lookups and the header and cell-flag answers for table models.
 */
#include "remote_client/live_grid/Live_Column.h"

#include <QHash>

namespace {

using R = Live_Column_Rule;
using H = Live_Highlight;
using S = LiveDisplay_Record;

constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment Centre = Qt::AlignCenter;

// `setting` points to a bool member of the settings record, so a column names its switch without a
// record at hand. It is null for the rules that read their switches directly or need none.
Live_Column column(const char* name, const char* caption, const char* field, int slot, R rule,
                   bool S::*setting, int width,
                   Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
                   H highlight = H::None) {
    Live_Column c;
    c.objectName = QString::fromLatin1(name);
    c.caption = QString::fromLatin1(caption);
    c.field = QString::fromLatin1(field);
    c.slot = slot;
    c.rule = rule;
    c.setting = setting;
    c.designWidth = width;
    c.alignment = alignment;
    c.highlight = highlight;
    return c;
}

// The columns both grids share, with the panel's names; `prefix` replaces
// "cxGrid_LiveDisplay" for another grid.
QList<Live_Column> callColumns(const QString& prefix, bool withName, bool vatAlways) {
    // The slot is a fixed number, not a position: the VAT-inclusive cost has 20 yet stands between
    // 8 and 9. The masked code columns have slot -1 and the same caption as their real partner, so
    // the heading reads the same whichever is shown. With the icon column of the live display this
    // makes 24 columns; Live_Calls_Model keeps a bit per column in 32 bits, which limits how many
    // can be added.
    QList<Live_Column> c = {
        column("_DateTime", "Date/Time", "Show_CallDateTime", 0, R::Switch, &S::Display_DateTime,
               142),
        column("_Ext", "Extension", "Extension", 1, R::Switch, &S::Display_ExtNum, 66),
        column("_ExtName", "Ext Name", "ExtensionName", 2, R::Switch, &S::Display_ExtName, 130),
        column("_Type", "Type", "CallType", 3, R::Switch, &S::Display_CallType, 40, Centre),
        column("_Area", "Place", "AreaName", 4, R::Switch, &S::Display_CallPlace, 110),
        column("_NumberOut", "Number", "NumberOut", 5, R::Switch, &S::Display_Number, 112),
        column("_Name", "Name", "DestinationName", 6, R::Always, nullptr, 150),
        column("_Duration", "Duration", "Show_Duration", 7, R::Switch, &S::Display_Duration, 64,
               Right, H::Duration),
        column("_Cost", "Cost (exc VAT)", "Show_CallCost", 8, R::Switch, &S::Display_Cost, 90,
               Right, H::Cost),
        column("_CostExc", "Cost (inc VAT)", "Show_CallCostVAT", 20,
               vatAlways ? R::Always : R::Switch, vatAlways ? nullptr : &S::Display_Cost_VAT, 90,
               Right, H::Cost),
        column("_RingTime", "Ring", "Show_RingTime", 9, R::Switch, &S::Display_RingTime, 48, Right,
               H::Ring),
        column("_Trunk", "Trunk Line", "TrunkNumber", 10, R::Switch, &S::Display_ExcNum, 76),
        column("_TrunkName", "Trunk Name", "TrunkName", 11, R::Switch, &S::Display_ExcName, 110),
        column("_Division", "Division", "Division_Number", 12, R::Switch, &S::Display_DivNum, 64),
        column("_DivisionName", "Division Name", "Division_Name", 13, R::Switch,
               &S::Display_DivName, 110),
        column("_Department", "Department", "Department_Number", 14, R::Switch, &S::Display_DepNum,
               78),
        column("_DepName", "Department Name", "Department_Name", 15, R::Switch, &S::Display_DepName,
               130),
        column("_AccountCode", "Account Code", "AccountCode", 16, R::Account_Real, nullptr, 90),
        column("_AccountDummy", "Account Code", "Show_AccDummy", -1, R::Account_Masked, nullptr,
               90),
        column("_AccountName", "Account Name", "AccountName", 17, R::Switch, &S::Display_AccName,
               110),
        column("_PinCode", "Pin Code", "PinCode", 18, R::Pin_Real, nullptr, 70),
        column("_PinCodeDummy", "Pin Code", "Show_PinDummy", -1, R::Pin_Masked, nullptr, 70),
        column("_PinName", "Pin Name", "PinName", 19, R::Switch, &S::Display_PinName, 130),
    };
    // Removing the name column moves the later ones up a place, so a position in one grid's list
    // doesn't hold for the other. Slots stay as they are.
    if (!withName)
        c.removeIf(
            [](const Live_Column& x) { return x.field == QLatin1String("DestinationName"); });
    // The table holds just the endings: "_PinCode" becomes "cxGrid_LiveRecords_PinCode".
    for (Live_Column& x : c) x.objectName.prepend(prefix);
    return c;
}

enum class Code_Choice { Masked, Real, Keep };

// Levels other than 0, 1, 5 and 9 give Keep, which leaves a code pair as it was.
Code_Choice choiceFor(int level) {
    if (level == 0 || level == 1) return Code_Choice::Masked;
    if (level == 5 || level == 9) return Code_Choice::Real;
    return Code_Choice::Keep;
}

// The level's choice for one column of a code pair.
void choose(Code_Choice choice, bool realColumn, bool& visible) {
    // Masked at level 1: the real column gets (false == true), hidden, and the masked one (false
    // == false), shown. Level 5 gives the reverse. At level 3 both flags stay untouched, so they
    // must hold a meaningful state beforehand.
    if (choice == Code_Choice::Keep) return;
    visible = (choice == Code_Choice::Real) == realColumn;
}

}  // namespace

const QList<Live_Column>& Live_Display_Columns() {
    static const QList<Live_Column> columns = [] {
        QList<Live_Column> c = callColumns(QStringLiteral("cxGrid_LiveDisplay"), true, false);
        Live_Column icons;
        icons.objectName = QStringLiteral("cxGrid_LiveDisplay_Icons");
        icons.field = QStringLiteral("CallType");
        icons.icon = true;
        icons.designWidth = 24;
        icons.alignment = Qt::AlignCenter;
        // Put in front, the picture column takes position 0 and Date/Time moves to 1. It reads the
        // same field as the Type column, which shows it as text.
        c.prepend(icons);
        return c;
    }();
    return columns;
}

const QList<Live_Column>& Live_Records_Columns() {
    static const QList<Live_Column> columns =
        callColumns(QStringLiteral("cxGrid_LiveRecords"), false, true);
    return columns;
}

// Flags are matched to columns by position; if the lists differ in length, the surplus of the
// longer one is ignored.
void Apply_Live_Column_Switches(const QList<Live_Column>& columns,
                                const LiveDisplay_Record& settings, int level,
                                QList<bool>& visible) {
    const Code_Choice choice = choiceFor(level);
    for (qsizetype i = 0; i < columns.size() && i < visible.size(); ++i) {
        const Live_Column& c = columns[i];
        bool& v = visible[i];
        switch (c.rule) {
            case R::Always:
                v = true;
                break;
            case R::Switch:
                // The null test comes first because reading through a null member pointer is
                // undefined; a switch column without a setting is hidden.
                v = c.setting && settings.*(c.setting);
                break;
            case R::Account_Real:
            case R::Account_Masked:
                // With the account switch off both columns of the pair are hidden, whatever the
                // level.
                if (settings.Display_AccNum)
                    choose(choice, c.rule == R::Account_Real, v);
                else
                    v = false;
                break;
            case R::Pin_Real:
                if (settings.Display_PinNum)
                    choose(choice, true, v);
                else
                    v = false;
                break;
            case R::Pin_Masked:
                if (settings.Display_PinNum)
                    choose(choice, false, v);
                else
                    v = settings.Display_PinName;
                break;
        }
    }
}

// Unlike Apply_Live_Column_Switches, this touches nothing but the code pairs whose number switch
// is on. A pair switched off keeps its flags instead of being hidden, and other columns are left
// alone.
void Apply_Live_Code_Masking(const QList<Live_Column>& columns, const LiveDisplay_Record& settings,
                             int level, QList<bool>& visible) {
    const Code_Choice choice = choiceFor(level);
    for (qsizetype i = 0; i < columns.size() && i < visible.size(); ++i) {
        const Live_Column_Rule rule = columns[i].rule;
        if ((rule == R::Account_Real || rule == R::Account_Masked) && settings.Display_AccNum)
            choose(choice, rule == R::Account_Real, visible[i]);
        else if ((rule == R::Pin_Real || rule == R::Pin_Masked) && settings.Display_PinNum)
            choose(choice, rule == R::Pin_Real, visible[i]);
    }
}

int Live_Width_Slot(const QString& caption) {
    // Repeats the slots of callColumns by caption, so a caption or slot changed there must be
    // changed here too. By caption the masked account column finds 16, although its own slot is
    // -1.
    static const QHash<QString, int> bySlot = {
        {QStringLiteral("Date/Time"), 0},
        {QStringLiteral("Extension"), 1},
        {QStringLiteral("Ext Name"), 2},
        {QStringLiteral("Type"), 3},
        {QStringLiteral("Place"), 4},
        {QStringLiteral("Number"), 5},
        {QStringLiteral("Name"), 6},
        {QStringLiteral("Duration"), 7},
        {QStringLiteral("Cost (exc VAT)"), 8},
        {QStringLiteral("Ring"), 9},
        {QStringLiteral("Trunk Line"), 10},
        {QStringLiteral("Trunk Name"), 11},
        {QStringLiteral("Division"), 12},
        {QStringLiteral("Division Name"), 13},
        {QStringLiteral("Department"), 14},
        {QStringLiteral("Department Name"), 15},
        {QStringLiteral("Account Code"), 16},
        {QStringLiteral("Account Name"), 17},
        {QStringLiteral("Pin Code"), 18},
        {QStringLiteral("Pin Name"), 19},
        {QStringLiteral("Cost (inc VAT)"), 20},
    };
    // An unknown caption gets 0, which can't be told from Date/Time.
    return bySlot.value(caption, 0);
}

// The match is exact and case-sensitive, on the full name with its grid prefix.
int Live_Column_Index(const QList<Live_Column>& columns, const QString& objectName) {
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].objectName == objectName) return static_cast<int>(i);
    return -1;
}

QVariant Live_Column_Header(const QList<Live_Column>& columns, int section,
                            Qt::Orientation orientation, int role) {
    if (orientation == Qt::Horizontal && section >= 0 && section < columns.size()) {
        if (role == Qt::DisplayRole) return columns[section].caption;
        // Headings take the alignment of their cells, so a right-aligned cost has its caption on
        // the right as well.
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns[section].alignment);
        return {};
    }
    // An empty text replaces the row numbers that Qt's base model would give.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole) return QString();
    return {};
}

Qt::ItemFlags Live_Cell_Flags(const QModelIndex& index) {
    // Cells can be selected but not edited, and the no-children flag spares views from asking for
    // child rows.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}
