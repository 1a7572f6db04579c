#include "remote_client/report_windows/Calendar.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const Caption = "Kalvo Remote:  Select Date/Time";

// Lays a drop-down list's lines out in columns of `linesPerColumn`, so that
// every line is in view at once: sixty minutes in one column would run off a
// laptop screen and need scrolling.
void Show_All_Lines(QComboBox* box, int linesPerColumn) {
    auto* view = new QListView(box);
    view->setFlow(QListView::TopToBottom);
    view->setWrapping(true);
    view->setUniformItemSizes(true);
    view->setResizeMode(QListView::Adjust);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setView(view);
    box->setMaxVisibleItems(linesPerColumn);
    const int columns = (box->count() + linesPerColumn - 1) / linesPerColumn;
    const int columnWidth = view->sizeHintForColumn(0) + view->fontMetrics().averageCharWidth();
    view->setMinimumWidth(columns * columnWidth + 2 * view->frameWidth());
    // The list wraps before a line that would touch its lower edge: half a
    // line to spare keeps `linesPerColumn` in each column.
    const int line = view->sizeHintForRow(0);
    view->setMinimumHeight(linesPerColumn * line + line / 2 + 2 * view->frameWidth());
}

}  // namespace

TfrmCalendar::TfrmCalendar(const QString& end, const QDate& today, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmCalendar"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // The lists drop below their boxes with as many lines as they are given,
    // instead of the style's own popup that stands over the box as one column
    // as high as the screen.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    auto* layout = new QVBoxLayout(this);
    Label_ToFrom = new QLabel(end, this);
    Label_ToFrom->setObjectName(QStringLiteral("Label_ToFrom"));
    Label_ToFrom->setVisible(false);
    layout->addWidget(Label_ToFrom);
    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setFirstDayOfWeek(Qt::Sunday);
    MonthCalendar1->setSelectedDate(today);
    MonthCalendar1->setGridVisible(true);
    layout->addWidget(MonthCalendar1);

    auto* heading = new QLabel(QStringLiteral("Time Selection"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Hours"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minutes"), this), 0, 1);
    cmbHours = new QComboBox(this);
    cmbHours->setObjectName(QStringLiteral("cmbHours"));
    for (int h = 0; h < 24; ++h)
        cmbHours->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    cmbHours->setMaxVisibleItems(24);
    cmbMinutes = new QComboBox(this);
    cmbMinutes->setObjectName(QStringLiteral("cmbMinutes"));
    for (int m = 0; m < 60; ++m)
        cmbMinutes->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    Show_All_Lines(cmbMinutes, 10);
    const bool to = end == QLatin1String("to");
    cmbHours->setCurrentIndex(to ? 23 : 0);
    cmbMinutes->setCurrentIndex(to ? 59 : 0);
    grid->addWidget(cmbHours, 1, 0);
    grid->addWidget(cmbMinutes, 1, 1);
    btnRun = new QPushButton(QStringLiteral("OK"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setDefault(true);
    grid->addWidget(btnRun, 1, 2);
    layout->addLayout(grid);
    connect(btnRun, &QPushButton::clicked, this, &TfrmCalendar::btnRunClick);

    // Wide enough for the title bar to show the whole caption beside its
    // buttons.
    QFont titleFont = font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(QString::fromLatin1(Caption)) + 120);
}

void TfrmCalendar::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Centred on the main window, the outermost of the windows it opens
        // from, not on the report window that owns it.
        QWidget* main = parentWidget();
        while (main && main->parentWidget()) main = main->parentWidget();
        if (main) {
            ensurePolished();
            if (!testAttribute(Qt::WA_Resized)) adjustSize();
            // move() places the frame; the main window's own frame stands in
            // for this one's, which the window manager adds only later.
            const QPoint frame = main->geometry().topLeft() - main->frameGeometry().topLeft();
            move(main->geometry().center() - QPoint(width() / 2, height() / 2) - frame);
        }
    }
    QDialog::setVisible(visible);
}

void TfrmCalendar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setWindowTitle(QString::fromLatin1(Caption));
}

void TfrmCalendar::btnRunClick() {
    selectedValue_ = MonthCalendar1->selectedDate().toString(QStringLiteral("yyyy-MM-dd ")) +
                     cmbHours->currentText() + QLatin1Char(':') + cmbMinutes->currentText();
    accept();
}
