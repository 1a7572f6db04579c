#pragma once

#include <QGroupBox>
#include <QString>

#include "platform/db/money.h"
#include "platform/db/session.h"
#include "remote_client/report_definitions/Report_Definition.h"

class QLineEdit;
class QRadioButton;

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
    // The edits' texts and the AND/OR choice into `choices`.
    void Read(Report_Choices& choices) const;
    // The three duration fields back to "00".
    void Reset_Duration();

    QLineEdit* edtCallCost = nullptr;
    QLineEdit* ovcHours = nullptr;
    QLineEdit* ovcMinutes = nullptr;
    QLineEdit* ovcSeconds = nullptr;
    QRadioButton* rdoAND = nullptr;
    QRadioButton* rdoOR = nullptr;
};
