#pragma once

#include <QGroupBox>
#include <QList>
#include <QString>
#include <optional>

#include "platform/db/money.h"
#include "platform/db/session.h"
#include "remote_client/report_windows/Report_Check_List.h"
#include "remote_client/report_windows/Report_Window.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

// The dialled-number search of the detailed reports, as a condition on
// `column` (" AND ...", or "" when the trimmed text is empty or "*"). The
// text is matched literally: without a "*" the number ends with it, with
// one the number starts with the part before the first "*".
QString Number_Search_Condition(const QString& text, const QString& column, db::Params& params);

// The five call-type boxes, all ticked at first.
class Report_Call_Types : public QGroupBox {
    Q_OBJECT
public:
    explicit Report_Call_Types(QWidget* parent = nullptr);

    // The codes of the ticked boxes, in the order I, IT, O, OT, U.
    QStringList Checked_Types() const;
    // " AND CallType = ANY(...)" over the ticked types; "" when none is
    // ticked (every type).
    QString Condition(db::Params& params) const;

    QCheckBox* chkIn = nullptr;
    QCheckBox* chkInTrf = nullptr;
    QCheckBox* chkOut = nullptr;
    QCheckBox* chkOutTrf = nullptr;
    QCheckBox* chkUn = nullptr;
};

// The amount typed in "Cost Greater:" ("R 5.00", "5", "4.995"): the
// currency symbol before it left out, two decimals; nullopt when the text
// is no amount (exponents, "NaN", "inf", grouping marks, nothing), which
// the window takes as 0. One rule for the window and the report runner.
std::optional<db::Money> Cost_Greater_Amount(const QString& text);
// One field of "Duration Greater:" as typed: a whole number of one or two
// digits (blanks around allowed); nullopt for anything else, which the
// window takes as 0.
std::optional<int> Duration_Field_Value(const QString& text);

// "Cost Greater:" and "Duration Greater:" with the AND/OR choice.
class Report_Call_Options : public QGroupBox {
    Q_OBJECT
public:
    explicit Report_Call_Options(QWidget* parent = nullptr);

    // Cost_Greater_Amount of the edit; 0 when it does not read.
    db::Money Cost() const;
    // hours × 3600 + minutes × 60 + seconds, a field that is not a whole
    // number (Duration_Field_Value) counting 0.
    qint64 Seconds() const;
    // " AND (CallCost >= $a AND|OR Duration >= $b)".
    QString Condition(db::Params& params) const;
    // The three duration fields back to "00".
    void Reset_Duration();

    QLineEdit* edtCallCost = nullptr;
    QLineEdit* ovcHours = nullptr;
    QLineEdit* ovcMinutes = nullptr;
    QLineEdit* ovcSeconds = nullptr;
    QRadioButton* rdoAND = nullptr;
    QRadioButton* rdoOR = nullptr;
};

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

// The reports' check lists of reference rows. Extensions: "Number -
// FirstName LastName", the key before the dash. Departments: "[Division]
// - Number - Name", the kept DepartmentID as key. PIN numbers and account
// codes: Report_Check_List::Confidential_Line, the kept code as key.
Report_Check_List::Source Extension_List(const QString& logSource);
Report_Check_List::Source Department_List();
Report_Check_List::Source Pin_Number_List();
Report_Check_List::Source Account_Code_List();
