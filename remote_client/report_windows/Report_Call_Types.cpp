/*
 * Turns five check boxes into the call type codes that limit a report. Checked_Types() reads the
 * boxes, and Condition() passes that list to the shared Call_Types_Condition(), which writes the
 * SQL and binds its values.
 */
#include "remote_client/report_windows/Report_Call_Types.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "remote_client/report_definitions/Report_Definition.h"

Report_Call_Types::Report_Call_Types(QWidget* parent)
    : QGroupBox(QStringLiteral("  Filter Report by  "), parent) {
    auto* layout = new QVBoxLayout(this);
    // Creates a box, stores it in the member passed by reference and ticks it, so an untouched
    // group names all five types.
    const auto box = [&](QCheckBox*& b, const char* name, const char* caption) {
        b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setChecked(true);
        layout->addWidget(b);
    };
    box(chkIn, "chkIn", "Incoming Calls");
    box(chkInTrf, "chkInTrf", "Incoming Transfered Calls");
    box(chkOut, "chkOut", "Outgoing Calls");
    box(chkOutTrf, "chkOutTrf", "Outgoing Transfered Calls");
    box(chkUn, "chkUn", "Unanswered Calls");
}

// Each box stands for exactly one code: with both transfer boxes unticked the result is I, O, U.
// Plain and transferred calls are therefore chosen independently.
QStringList Report_Call_Types::Checked_Types() const {
    QStringList types;
    if (chkIn->isChecked()) types << QStringLiteral("I");
    if (chkInTrf->isChecked()) types << QStringLiteral("IT");
    if (chkOut->isChecked()) types << QStringLiteral("O");
    if (chkOutTrf->isChecked()) types << QStringLiteral("OT");
    if (chkUn->isChecked()) types << QStringLiteral("U");
    return types;
}

// The boxes are read at the moment of the call, so later clicks don't affect a condition already
// built.
QString Report_Call_Types::Condition(db::Params& params) const {
    return Call_Types_Condition(Checked_Types(), params);
}
