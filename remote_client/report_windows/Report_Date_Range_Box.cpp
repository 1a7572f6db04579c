/*
 * Keeps the date range of a report window in two read-only edits, which range() returns as they
 * stand. They are written from a predefined range, from a calendar, or by the owning window
 * through setRange() and Set_To_Today(). Choosing a range also decides whether the calendar
 * buttons can be used. Today's date comes from the context's clock throughout, so all these paths
 * agree on it.
 */
#include "remote_client/report_windows/Report_Date_Range_Box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "remote_client/report_windows/Calendar.h"
#include "remote_client/startup/AppContext.h"

namespace {

// The two parts join to the form the report bounds use: 2 January 2027 with 23:59 gives
// "2027-01-02 23:59".
QString at(const QDate& day, const char* time) {
    return day.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time);
}

}  // namespace

Report_Date_Range_Box::Report_Date_Range_Box(AppContext& context, QWidget* parent)
    : QGroupBox(QStringLiteral("  Report Date Range "), parent), context_(context) {
    setObjectName(QStringLiteral("grpReportDateRange"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Range"), this), 0, 0);
    cdRangeSelection = new QComboBox(this);
    cdRangeSelection->setObjectName(QStringLiteral("cdRangeSelection"));
    // cdRangeSelectionChange() passes the bare index to Range_For_Choice(), so the order of the
    // names must match the cases there.
    cdRangeSelection->addItems(Range_Names());
    cdRangeSelection->setMaxVisibleItems(10);
    cdRangeSelection->setEditable(false);
    grid->addWidget(cdRangeSelection, 0, 1, 1, 2);
    lblDateLabel = new QLabel(QStringLiteral("All Call Records"), this);
    lblDateLabel->setObjectName(QStringLiteral("lblDateLabel"));
    lblDateLabel->setStyleSheet(QStringLiteral("color: #1f4e79;"));
    grid->addWidget(lblDateLabel, 1, 0, 1, 3);

    auto edit = [this](const char* name, const char* value) {
        auto* e = new QLineEdit(QString::fromLatin1(value), this);
        e->setObjectName(QString::fromLatin1(name));
        // Users can't type here, so the text keeps the format that the code writes and nothing has
        // to parse or check it.
        e->setReadOnly(true);
        e->setMinimumWidth(130);
        return e;
    };
    auto calendarButton = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // The button shows its icon alone; this text appears only if the style supplies none.
        b->setText(QStringLiteral("\u2026"));
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        b->setToolTip(QStringLiteral("Select Date/Time"));
        return b;
    };
    // These values stand until a range, a calendar or the owning window replaces them. Filling the
    // combo doesn't do so, because the slot below listens to activated.
    edtfromDateTime = edit("edtfromDateTime", "2009-12-01 00:00");
    edtToDateTime = edit("edtToDateTime", "2009-12-01 23:59");
    Image_CalFrom = calendarButton("Image_CalFrom");
    Image_CalTo = calendarButton("Image_CalTo");
    auto* fromLabel = new QLabel(QStringLiteral("Fro&m Date/Time"), this);
    // The buddy gives the label's underlined letter its use: the shortcut moves the focus to the
    // edit.
    fromLabel->setBuddy(edtfromDateTime);
    auto* toLabel = new QLabel(QStringLiteral("T&o Date/Time"), this);
    toLabel->setBuddy(edtToDateTime);
    grid->addWidget(fromLabel, 2, 0);
    grid->addWidget(edtfromDateTime, 2, 1);
    grid->addWidget(Image_CalFrom, 2, 2);
    grid->addWidget(toLabel, 3, 0);
    grid->addWidget(edtToDateTime, 3, 1);
    grid->addWidget(Image_CalTo, 3, 2);

    // activated also fires when the current line is chosen again, so picking the same range later
    // recomputes it for the day it is then.
    connect(cdRangeSelection, &QComboBox::activated, this,
            &Report_Date_Range_Box::cdRangeSelectionChange);
    connect(Image_CalFrom, &QToolButton::clicked, this, &Report_Date_Range_Box::Image_CalFromClick);
    connect(Image_CalTo, &QToolButton::clicked, this, &Report_Date_Range_Box::Image_CalToClick);
}

Report_Date_Range Report_Date_Range_Box::range() const {
    return {edtfromDateTime->text(), edtToDateTime->text()};
}

// Changes the texts only. The range list and its label keep showing the last choice, even if it no
// longer describes these dates.
void Report_Date_Range_Box::setRange(const Report_Date_Range& range) {
    edtfromDateTime->setText(range.From);
    edtToDateTime->setText(range.To);
}

// From is left alone, so this extends or shortens the range at its end only.
void Report_Date_Range_Box::Set_To_Today() {
    edtToDateTime->setText(at(context_.now().date(), "23:59"));
}

void Report_Date_Range_Box::cdRangeSelectionChange() {
    // Both buttons are off while the choice is worked out; the result then switches them on or
    // leaves them off.
    Image_CalFrom->setEnabled(false);
    Image_CalTo->setEnabled(false);
    const Range_Choice choice =
        Range_For_Choice(cdRangeSelection->currentIndex(), context_.now().date());
    lblDateLabel->setText(choice.Label);
    // A choice without a range keeps the current dates as the starting point for picking others by
    // calendar.
    if (choice.Range) setRange(*choice.Range);
    Image_CalFrom->setEnabled(choice.Calendars_Enabled);
    Image_CalTo->setEnabled(choice.Calendars_Enabled);
}

void Report_Date_Range_Box::Image_CalFromClick() {
    Open_Calendar(true);
}
void Report_Date_Range_Box::Image_CalToClick() {
    Open_Calendar(false);
}

// Serves both buttons; from selects the calendar's caption and starting time, the shared value and
// the edit, which must all belong to the same end.
void Report_Date_Range_Box::Open_Calendar(bool from) {
    Report_State& state = context_.Reports;
    // A calendar closed without OK leaves the edit as it was.
    TfrmCalendar calendar(from ? QStringLiteral("from") : QStringLiteral("to"),
                          context_.now().date(), this);
    // Blocks until the dialog closes, which is why the calendar can live on the stack and still be
    // asked for its value afterwards.
    const int result = context_.Show_Modal(calendar);
    if (result != QDialog::Accepted) return;
    // A reference, so the assignment below stores the choice in the shared report state and not in
    // a copy. The edit then receives the same text.
    QString& value = from ? state.Calendar_From_Value : state.Calendar_To_Value;
    value = calendar.selectedValue();
    (from ? edtfromDateTime : edtToDateTime)->setText(value);
}
