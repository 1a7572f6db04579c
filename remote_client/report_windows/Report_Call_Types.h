#pragma once

#include <QGroupBox>
#include <QString>
#include <QStringList>

#include "platform/db/session.h"

class QCheckBox;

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
