// The calendar window: what it hands back, its two lists, and where it opens.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "remote_client/report_windows/Calendar.h"

namespace {

// Drives the calendar window as a user would, through its named child widgets, and reads back the
// text it returns. The tests cover the value before and after the run button, closing without it,
// the full height of the opened hour and minute lists, and the window's position. The two helpers
// turn a combo box and an expected range into string lists, so that one comparison covers count,
// order and text.
QStringList lines(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Pads to two digits, so numbers(24) runs from 00 to 23.
QStringList numbers(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

TEST(Calendar, HandsBackTheConfirmedValueOnly) {
    struct Case {
        const char* end;
        QDate date;        // picked in the calendar; null: left at today
        int hour, minute;  // -1: left as opened
        const char* value;
    };
    // With nothing picked, "from" opens at 00:00 and "to" at 23:59, so an untouched pair covers
    // whole days. The last row has hour 0, which is a real choice, hence -1 for leaving a list
    // alone.
    const Case cases[] = {
        {"from", {}, -1, -1, "2026-12-21 00:00"},
        {"to", {}, -1, -1, "2026-12-21 23:59"},
        {"from", QDate(2024, 2, 29), 14, 30, "2024-02-29 14:30"},
        {"to", QDate(2027, 1, 1), 0, 5, "2027-01-01 00:05"},
    };
    for (const Case& c : cases) {
        TfrmCalendar calendar(QString::fromLatin1(c.end), QDate(2026, 12, 21));
        calendar.show();
        if (c.date.isValid())
            calendar.findChild<QCalendarWidget*>(QStringLiteral("MonthCalendar1"))
                ->setSelectedDate(c.date);
        if (c.hour >= 0)
            calendar.findChild<QComboBox*>(QStringLiteral("cmbHours"))->setCurrentIndex(c.hour);
        if (c.minute >= 0)
            calendar.findChild<QComboBox*>(QStringLiteral("cmbMinutes"))->setCurrentIndex(c.minute);
        EXPECT_TRUE(calendar.selectedValue().isEmpty()) << "nothing before OK";
        QTest::mouseClick(calendar.findChild<QPushButton*>(QStringLiteral("btnRun")),
                          Qt::LeftButton);
        EXPECT_EQ(calendar.result(), QDialog::Accepted) << c.value;
        EXPECT_EQ(calendar.selectedValue(), QString::fromLatin1(c.value));
    }

    TfrmCalendar closed(QStringLiteral("from"), QDate(2026, 12, 21));
    closed.show();
    closed.close();
    EXPECT_EQ(closed.result(), QDialog::Rejected);
    EXPECT_TRUE(closed.selectedValue().isEmpty()) << "closed without OK hands back nothing";
}

TEST(Calendar, ListsShowEveryLineAtOnce) {
    TfrmCalendar calendar(QStringLiteral("from"), QDate(2026, 12, 21));
    calendar.show();
    // Positions are measured below, which needs a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    struct Case {
        const char* list;
        int count;
    };
    for (const Case& c : {Case{"cmbHours", 24}, Case{"cmbMinutes", 60}}) {
        auto* box = calendar.findChild<QComboBox*>(QString::fromLatin1(c.list));
        EXPECT_EQ(lines(box), numbers(c.count)) << c.list;
        box->showPopup();
        QAbstractItemView* view = box->view();
        ASSERT_TRUE(view->isVisible()) << c.list;
        int inView = 0;
        // Counts a line only if its whole rectangle lies inside the viewport, so a half-hidden
        // last line fails the test.
        for (int i = 0; i < c.count; ++i)
            inView +=
                view->viewport()->rect().contains(view->visualRect(box->model()->index(i, 0)));
        EXPECT_EQ(inView, c.count) << c.list << ": every line in view without scrolling";
        box->hidePopup();
    }
}

TEST(Calendar, OpensCentredOnTheMainWindowNotOnItsReportWindow) {
    QWidget main;
    main.setGeometry(100, 80, 1000, 700);
    main.show();
    QDialog report(&main);
    report.setGeometry(110, 90, 360, 240);  // near the main window's corner
    // Passed as the calendar's parent, two levels below the main window, so the calendar has to
    // look past the report window.
    auto* box = new QWidget(&report);
    report.show();
    TfrmCalendar calendar(QStringLiteral("to"), QDate(2026, 12, 21), box);
    calendar.show();
    // Centring on the report window would miss by about 310 across and 220 down. The allowance of
    // 2 covers rounding of the centres.
    const QPoint offset = calendar.geometry().center() - main.geometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

}  // namespace
