#pragma once

#include <QDialog>

class QCalendarWidget;
class QComboBox;
class QDate;
class QLabel;
class QPushButton;

// Picks one date and time for one end of a report range. The opener reads
// the choice with selectedValue() after an accepted run and keeps it where
// the report windows share it (Calendar_From_Value, Calendar_To_Value).
class TfrmCalendar : public QDialog {
    Q_OBJECT
public:
    // `end` is "from" or "to"; the calendar opens at `today` with 00:00 for
    // "from" and 23:59 for "to".
    TfrmCalendar(const QString& end, const QDate& today, QWidget* parent = nullptr);

    // "YYYY-MM-DD HH:MM" as confirmed with OK; empty until then.
    QString selectedValue() const { return selectedValue_; }

public slots:
    void btnRunClick();

    // Placed before it is shown, so the window manager takes the place as
    // the program's instead of putting the dialog over its own parent.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* Label_ToFrom = nullptr;
    QCalendarWidget* MonthCalendar1 = nullptr;
    QComboBox* cmbHours = nullptr;
    QComboBox* cmbMinutes = nullptr;
    QPushButton* btnRun = nullptr;
    QString selectedValue_;
};
