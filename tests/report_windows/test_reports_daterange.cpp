// The report date-range box: the named ranges on the days that matter, and
// the calendar for either end.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "remote_client/report_windows/Calendar.h"
#include "remote_client/report_windows/Report_Date_Range_Box.h"
#include "remote_client/startup/AppContext.h"

namespace {

TEST(DateRange, NamedRangesOnTheDaysThatMatter) {
    struct Case {
        QDate today;
        int line;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        // Sunday 20 Dec 2026
        {QDate(2026, 12, 20), 4, "2026-12-20 00:00", "2026-12-26 23:59"},
        {QDate(2026, 12, 20), 5, "2026-12-20 00:00", "2026-12-20 23:59"},
        // Saturday 26 Dec 2026
        {QDate(2026, 12, 26), 4, "2026-12-20 00:00", "2026-12-26 23:59"},
        // 29 February of a leap year
        {QDate(2028, 2, 29), 6, "2028-02-01 00:00", "2028-02-29 23:59"},
        {QDate(2028, 2, 10), 6, "2028-02-01 00:00", "2028-02-29 23:59"},
        {QDate(2028, 2, 29), 8, "2028-01-01 00:00", "2028-12-31 23:59"},
        {QDate(2028, 2, 29), 3, "2028-02-28 00:00", "2028-02-28 23:59"},
        // 31 December and 1 January
        {QDate(2026, 12, 31), 6, "2026-12-01 00:00", "2026-12-31 23:59"},
        {QDate(2026, 12, 31), 7, "2026-12-01 00:00", "2026-12-31 23:59"},
        {QDate(2026, 12, 31), 4, "2026-12-27 00:00", "2027-01-02 23:59"},
        {QDate(2027, 1, 1), 9, "2027-01-01 00:00", "2027-01-01 23:59"},
        {QDate(2027, 1, 1), 3, "2026-12-31 00:00", "2026-12-31 23:59"},
        {QDate(2027, 1, 1), 2, "2027-01-01 00:00", "2027-01-01 23:59"},
        {QDate(2027, 1, 1), 1, "2009-01-01 00:00", "2027-01-01 23:59"},
    };
    for (const Case& c : cases) {
        // The day is passed in rather than read from a clock, which is what lets one loop cover a
        // leap day and both sides of New Year.
        const Range_Choice choice = Range_For_Choice(c.line, c.today);
        // Range is an optional and is dereferenced just below, so a missing one has to end the
        // test here; the streamed number tells which line failed.
        ASSERT_TRUE(choice.Range.has_value()) << c.line;
        EXPECT_EQ(choice.Range->From, QString::fromLatin1(c.from))
            << c.today.toString().toStdString() << " line " << c.line;
        EXPECT_EQ(choice.Range->To, QString::fromLatin1(c.to))
            << c.today.toString().toStdString() << " line " << c.line;
        EXPECT_FALSE(choice.Calendars_Enabled);
    }
    EXPECT_FALSE(Range_For_Choice(0, QDate(2026, 12, 20)).Range.has_value());
    EXPECT_EQ(Range_For_Choice(4, QDate(2026, 12, 20)).Label,
              QStringLiteral("Sunday through Saterday of the current week"));
    EXPECT_EQ(Range_Names().size(), 10);
    const Report_Date_Range r{QStringLiteral("2026-12-01 00:00"),
                              QStringLiteral("2026-12-31 23:59")};
    EXPECT_EQ(r.Heading(),
              QStringLiteral("Date Range Between 2026-12-01 00:00 and 2026-12-31 23:59"));
    // The box works in whole minutes. The upper bound gets the seconds 59, so a call at 23:59:30
    // still falls into the range.
    EXPECT_EQ(r.To_Seconds(), QStringLiteral("2026-12-31 23:59:59"));
}

class DateRangeBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is replaced after the box member has been built, so the tests rely on the box
        // asking for the time when it is used and not when it is constructed.
        context.now = [] { return QDateTime(QDate(2026, 12, 21), QTime(9, 30)); };
    }
    template <class T>
    T* child(const char* name) {
        // findChild gives null for an unknown object name and the callers dereference the result
        // at once, so a control renamed in the box must be renamed here too.
        return box.findChild<T*>(QString::fromLatin1(name));
    }
    // setCurrentIndex does not emit the combo's activated signal, which only a user's choice does,
    // so the handler is called directly.
    void choose(int line) {
        auto* list = child<QComboBox>("cdRangeSelection");
        list->setCurrentIndex(line);
        box.cdRangeSelectionChange();
    }
    AppContext context;
    // Declared after the context it is built from: members are constructed in this order and
    // destroyed in reverse.
    Report_Date_Range_Box box{context};
};

TEST_F(DateRangeBoxTest, CustomKeepsTheLastNamedRangeAndEnablesCalendars) {
    EXPECT_EQ(child<QComboBox>("cdRangeSelection")->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(child<QLabel>("lblDateLabel")->text(), QStringLiteral("All Call Records"));
    EXPECT_TRUE(child<QLineEdit>("edtfromDateTime")->isReadOnly());
    choose(2);
    EXPECT_EQ(box.range().From, QStringLiteral("2026-12-21 00:00"));
    EXPECT_FALSE(child<QToolButton>("Image_CalFrom")->isEnabled());
    choose(0);
    EXPECT_EQ(box.range().To, QStringLiteral("2026-12-21 23:59"));
    EXPECT_TRUE(child<QToolButton>("Image_CalFrom")->isEnabled());
    EXPECT_TRUE(child<QToolButton>("Image_CalTo")->isEnabled());
    EXPECT_EQ(child<QLabel>("lblDateLabel")->text(),
              QStringLiteral("The date range you specify in the From and To fields"));
}

TEST_F(DateRangeBoxTest, CalendarsOpenAtTodayAndHandBackTheConfirmedValue) {
    QStringList seen;
    // Stands in for the user at the calendar: notes the time it opens with, picks 14:30 and
    // presses the button. The combos start at 00, so the index is the hour or minute itself.
    context.Show_Modal = [&](QDialog& d) {
        auto* hours = d.findChild<QComboBox*>(QStringLiteral("cmbHours"));
        auto* minutes = d.findChild<QComboBox*>(QStringLiteral("cmbMinutes"));
        seen << hours->currentText() + QLatin1Char(':') + minutes->currentText();
        EXPECT_EQ(hours->count(), 24);
        EXPECT_EQ(minutes->count(), 60);
        hours->setCurrentIndex(14);
        minutes->setCurrentIndex(30);
        d.findChild<QPushButton*>(QStringLiteral("btnRun"))->click();
        return d.result();
    };
    QTest::mouseClick(child<QToolButton>("Image_CalFrom"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>("Image_CalTo"), Qt::LeftButton);
    // The From calendar opens at the first minute of the day and the To calendar at the last. The
    // date is left alone, so both ends become today at 14:30.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("00:00"), QStringLiteral("23:59")}));
    EXPECT_EQ(box.range().From, QStringLiteral("2026-12-21 14:30"));
    EXPECT_EQ(box.range().To, QStringLiteral("2026-12-21 14:30"));
    EXPECT_EQ(context.Reports.Calendar_From_Value, QStringLiteral("2026-12-21 14:30"));

    // Closed without OK: the edit stays as it was.
    context.Show_Modal = [](QDialog& d) { return d.result(); };
    // A range unlike the confirmed one, so that a calendar writing its value back without OK would
    // show up in the From edit.
    box.setRange({QStringLiteral("2026-01-01 00:00"), QStringLiteral("2026-01-31 23:59")});
    QTest::mouseClick(child<QToolButton>("Image_CalFrom"), Qt::LeftButton);
    EXPECT_EQ(box.range().From, QStringLiteral("2026-01-01 00:00"));
}

}  // namespace
