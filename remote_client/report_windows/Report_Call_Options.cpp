/*
 * Collects the cost and duration thresholds of a report and how the two are joined. Read() is the
 * one place that copies the duration fields and the AND/OR choice out of the widgets. Seconds()
 * and Condition() go through it and leave parsing and SQL to the shared functions of the report
 * definitions, so the window and the report interpret the fields alike.
 */
#include "remote_client/report_windows/Report_Call_Options.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

Report_Call_Options::Report_Call_Options(QWidget* parent)
    : QGroupBox(QStringLiteral("  Call Options "), parent) {
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Cost Greater:"), this), 0, 0);
    edtCallCost = new QLineEdit(QStringLiteral("R 0.00"), this);
    edtCallCost->setObjectName(QStringLiteral("edtCallCost"));
    edtCallCost->setMaxLength(Cost_Greater_Max_Length);
    grid->addWidget(edtCallCost, 0, 1, 1, 3);

    grid->addWidget(new QLabel(QStringLiteral("Duration Greater:"), this), 1, 0);
    auto* duration = new QHBoxLayout;
    // Takes the member pointer by reference, so that the new edit is stored in the field the
    // caller names. Call order sets the order on screen.
    const auto field = [&](QLineEdit*& e, const char* name, const char* label) {
        e = new QLineEdit(QStringLiteral("00"), this);
        e->setObjectName(QString::fromLatin1(name));
        // Two characters at most, but no range check: 75 minutes can be entered and would count as
        // 4500 seconds.
        e->setMaxLength(2);
        e->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
        duration->addWidget(e);
        duration->addWidget(new QLabel(QString::fromLatin1(label), this));
    };
    field(ovcHours, "ovcHours", "(hh)");
    field(ovcMinutes, "ovcMinutes", ":(mm)");
    field(ovcSeconds, "ovcSeconds", ":(ss)");
    duration->addStretch(1);
    grid->addLayout(duration, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("(Hours:Minutes:Seconds)"), this), 2, 1, 1, 3);

    rdoAND = new QRadioButton(QStringLiteral("AND"), this);
    rdoAND->setObjectName(QStringLiteral("rdoAND"));
    // Radio buttons with the same parent exclude each other, so ticking this one is enough to give
    // a definite choice from the start, and reading rdoOR alone tells which is set.
    rdoAND->setChecked(true);
    rdoOR = new QRadioButton(QStringLiteral("OR"), this);
    rdoOR->setObjectName(QStringLiteral("rdoOR"));
    grid->addWidget(rdoAND, 3, 1);
    grid->addWidget(rdoOR, 3, 2);
}

// Text that can't be read as an amount gives a default Money instead of an error.
db::Money Report_Call_Options::Cost() const {
    return Cost_Greater_Amount(edtCallCost->text()).value_or(db::Money());
}

void Report_Call_Options::Read(Report_Choices& c) const {
    c.cost = edtCallCost->text();
    c.hours = ovcHours->text();
    c.minutes = ovcMinutes->text();
    c.seconds = ovcSeconds->text();
    c.costOrDuration = rdoOR->isChecked();
}

// For example, 01, 30 and 15 give 3600 + 1800 + 15 = 5415.
qint64 Report_Call_Options::Seconds() const {
    Report_Choices c;
    Read(c);
    return Duration_Seconds(c);
}

// The values go into params and the text refers to them by position, so both must end up in the
// same statement.
QString Report_Call_Options::Condition(db::Params& params) const {
    Report_Choices c;
    Read(c);
    return Call_Options_Condition(c, params);
}

// Leaves the cost and the AND/OR choice as they are.
void Report_Call_Options::Reset_Duration() {
    ovcHours->setText(QStringLiteral("00"));
    ovcMinutes->setText(QStringLiteral("00"));
    ovcSeconds->setText(QStringLiteral("00"));
}
