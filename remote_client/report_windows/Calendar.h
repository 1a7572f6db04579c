#pragma once

#include <QDialog>

class AppContext;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;

// Picks one date and time for one end of a report range.
class TfrmCalendar : public QDialog {
    Q_OBJECT
public:
    // `end` is "from" or "to"; the calendar opens at `today` with 00:00 for
    // "from" and 23:59 for "to".
    TfrmCalendar(AppContext& context, const QString& end, const QDate& today,
                 QWidget* parent = nullptr);

public slots:
    void btnRunClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& context_;
    QLabel* Label_ToFrom = nullptr;
    QCalendarWidget* MonthCalendar1 = nullptr;
    QComboBox* cmbHours = nullptr;
    QComboBox* cmbMinutes = nullptr;
    QPushButton* btnRun = nullptr;
};
