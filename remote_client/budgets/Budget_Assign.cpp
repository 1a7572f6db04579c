/*
 * Shows one stored budget and lets the user change its amount, zero its used total and choose how
 * it resets, then writes the result as one record. The constructor builds the widgets, and each
 * real show loads them from current_. Edits touch only the widgets and the working values used_,
 * balance_, entered_ and cleared_. Each edit ends in Show_OK(), which reveals the OK button, and
 * nothing is stored before cmdOKClick(). The reset rule travels from stored columns through a
 * Reset_Choice to the widgets, and back the same way on saving.
 */
#include "remote_client/budgets/Budget_Assign.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/dialog_service.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/window_heading.h"
#include "remote_client/budgets/Budget_Amount_Assign.h"
#include "remote_client/budgets/Budget_Store.h"
#include "remote_client/startup/AppContext.h"

using namespace budgets;

namespace {

// Hands the label back so that creating, naming and placing it can be a single expression inside
// addWidget().
QLabel* named(QLabel* label, const char* name) {
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The list opens to its full length without scrolling. It starts disabled, and only Enable_Lists()
// enables it, once its period is clicked.
QComboBox* list(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setMaxVisibleItems(items.size());
    box->setEnabled(false);
    return box;
}

QRadioButton* radio(const char* name, const char* caption, QWidget* parent) {
    auto* button = new QRadioButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
// of them. Switching that off keeps a stray Enter from starting an assignment or a clear.
QPushButton* button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

// used_ and balance_ start as copies of the stored figures and change with the user's actions,
// while current_ keeps what was loaded and still supplies the values that were not edited.
TBudget_Assign::TBudget_Assign(AppContext& context, Budget_Assign_Info info,
                               const PinBudget_Record& current, const QString& budgetId,
                               const QString& number, const QString& name, QWidget* parent)
    : QDialog(parent),
      context_(context),
      info_(std::move(info)),
      current_(current),
      budgetId_(budgetId),
      number_(number),
      name_(name),
      used_(current.Used),
      balance_(current.Balance) {
    // Reads the member, not the parameter: info was moved from in the initialiser list and its
    // strings can no longer be relied on.
    setObjectName(info_.objectName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Window_Heading(info_.heading, this));

    auto* details = new QGridLayout;
    details->addWidget(named(new QLabel(info_.detailLabel, this), "lblDetails"), 0, 0);
    lblNumber = named(new QLabel(number_, this), "lblNumber");
    lblName = named(new QLabel(name_, this), "lblName");
    details->addWidget(lblNumber, 0, 1);
    details->addWidget(lblName, 0, 2, 1, 3);
    details->addWidget(new QLabel(QStringLiteral("Current Budget: "), this), 1, 0);
    lblBudget = named(new QLabel(this), "lblBudget");
    details->addWidget(lblBudget, 1, 1);
    details->addWidget(new QLabel(QStringLiteral("Used: "), this), 2, 0);
    lblUsed = named(new QLabel(this), "lblUsed");
    details->addWidget(lblUsed, 2, 1);
    details->addWidget(new QLabel(QStringLiteral("Current Balance:"), this), 3, 0);
    lblBalance = named(new QLabel(this), "lblBalance");
    details->addWidget(lblBalance, 3, 1);
    for (QLabel* amount : {lblBudget, lblUsed, lblBalance})
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblLastReset = named(new QLabel(this), "lblLastReset");
    details->addWidget(lblLastReset, 4, 0, 1, 5);
    // Amounts keep their place whatever their length.
    details->setColumnMinimumWidth(1, 150);
    details->setColumnStretch(4, 1);
    layout->addLayout(details);

    auto* group = new QGroupBox(QStringLiteral("Account Reset Type"), this);
    group->setObjectName(QStringLiteral("grpResetType"));
    auto* rules = new QGridLayout(group);
    rbManual = radio("rbManual", " Manual ", group);
    rbAutomatic = radio("rbAutomatic", " Automatic", group);
    // Radio buttons with the same parent exclude one another by default. Two button groups split
    // them, so picking Weekly does not uncheck Automatic.
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbManual);
    modes->addButton(rbAutomatic);
    rules->addWidget(rbManual, 0, 0);
    rules->addWidget(rbAutomatic, 0, 1);

    rbDaily = radio("rbDaily", " Daily", group);
    rbWeekly = radio("rbWeekly", " Weekly", group);
    rbMonthly = radio("rbMonthly", " Monthly", group);
    rbYearly = radio("rbYearly", " Yearly", group);
    periods_ = new QButtonGroup(this);
    // The group ids are the period constants themselves, so checkedId() gives the chosen period
    // and button(period) finds its radio button without a lookup table.
    periods_->addButton(rbDaily, Daily);
    periods_->addButton(rbWeekly, Weekly);
    periods_->addButton(rbMonthly, Monthly);
    periods_->addButton(rbYearly, Yearly);
    for (QAbstractButton* b : periods_->buttons()) b->setEnabled(false);

    cmbDailyTime = list("cmbDailyTime", Half_Hour_Slots(), group);
    cmbWeekday = list("cmbWeekday", Weekdays(), group);
    lblWeeklyTime = named(new QLabel(QStringLiteral("Time"), group), "lblWeeklyTime");
    lblWeeklyTime->setEnabled(false);
    cmbWeeklyTime = list("cmbWeeklyTime", Half_Hour_Slots(), group);
    cmbMonthDay = list("cmbMonthDay", Month_Days(), group);
    cmbMonth = list("cmbMonth", Months(), group);
    // A default Reset_Choice supplies the starting positions, so the lists show something sensible
    // for a budget with no automatic rule. The signals are connected further down, so setting
    // these positions does not count as an edit.
    const Reset_Choice defaults;
    cmbDailyTime->setCurrentIndex(defaults.dailySlot);
    cmbWeekday->setCurrentIndex(defaults.weekday);
    cmbWeeklyTime->setCurrentIndex(defaults.weeklySlot);
    cmbMonthDay->setCurrentIndex(defaults.monthDay);
    cmbMonth->setCurrentIndex(defaults.month);

    rules->addWidget(rbDaily, 1, 0);
    rules->addWidget(cmbDailyTime, 1, 1);
    rules->addWidget(rbWeekly, 2, 0);
    rules->addWidget(cmbWeekday, 2, 1);
    rules->addWidget(lblWeeklyTime, 2, 2);
    rules->addWidget(cmbWeeklyTime, 2, 3);
    rules->addWidget(rbMonthly, 3, 0);
    rules->addWidget(cmbMonthDay, 3, 1);
    rules->addWidget(rbYearly, 4, 0);
    rules->addWidget(cmbMonth, 4, 1);
    rules->setColumnStretch(4, 1);
    // Yearly resets exist in the stored rule but are not offered.
    rbYearly->setVisible(false);
    // Hidden, but still in the group and still read by resetChoice(), so a stored yearly rule can
    // be loaded and saved again without turning into another period.
    cmbMonth->setVisible(false);
    layout->addWidget(group);

    if (info_.carriesCos) {
        // Carried through the save unchanged; not for the user to edit here.
        auto* cos = new QHBoxLayout;
        edtCOS_Open = new QSpinBox(this);
        edtCOS_Open->setObjectName(QStringLiteral("edtCOS_Open"));
        edtCOS_Close = new QSpinBox(this);
        edtCOS_Close->setObjectName(QStringLiteral("edtCOS_Close"));
        auto* lblOpen = named(new QLabel(QStringLiteral("COS Open:"), this), "lblCOS_Open");
        auto* lblClose = named(new QLabel(QStringLiteral("COS Close:"), this), "lblCOS_Close");
        // The range must be widened before the values are set. A QSpinBox holds 0 to 99 by default
        // and would clamp: a stored 120 would become 99 and be written back as 99 on saving.
        for (QSpinBox* box : {edtCOS_Open, edtCOS_Close}) box->setRange(INT_MIN, INT_MAX);
        edtCOS_Open->setValue(current_.COS_Open);
        edtCOS_Close->setValue(current_.COS_Close);
        for (QWidget* w :
             std::initializer_list<QWidget*>{lblOpen, edtCOS_Open, lblClose, edtCOS_Close}) {
            cos->addWidget(w);
            w->setVisible(false);
        }
        layout->addLayout(cos);
    }

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    cmdAssign = button("cmdAssign", "Assign", this);
    cmdClear = button("cmdClear", "Clear", this);
    cmdOK = button("cmdOK", "OK", this);
    cmdClose = button("cmdClose", "Close", this);
    buttons->addWidget(cmdAssign);
    buttons->addWidget(cmdClear);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    connect(cmdAssign, &QPushButton::clicked, this, &TBudget_Assign::cmdAssignClick);
    connect(cmdClear, &QPushButton::clicked, this, &TBudget_Assign::cmdClearClick);
    connect(cmdOK, &QPushButton::clicked, this, &TBudget_Assign::cmdOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &TBudget_Assign::cmdCloseClick);
    // clicked, unlike toggled, is not emitted by setChecked(), so FormShow() can set the radio
    // buttons without running these handlers.
    connect(rbManual, &QRadioButton::clicked, this, &TBudget_Assign::rbManualClick);
    connect(rbAutomatic, &QRadioButton::clicked, this, &TBudget_Assign::rbAutomaticClick);
    connect(rbDaily, &QRadioButton::clicked, this, &TBudget_Assign::rbDailyClick);
    connect(rbWeekly, &QRadioButton::clicked, this, &TBudget_Assign::rbWeeklyClick);
    connect(rbMonthly, &QRadioButton::clicked, this, &TBudget_Assign::rbMonthlyClick);
    connect(rbYearly, &QRadioButton::clicked, this, &TBudget_Assign::rbYearlyClick);
    // currentIndexChanged does fire when code moves a list, which is why FormShow() raises
    // loading_ while it fills them.
    for (QComboBox* box : {cmbDailyTime, cmbWeekday, cmbWeeklyTime, cmbMonthDay, cmbMonth})
        connect(box, &QComboBox::currentIndexChanged, this, &TBudget_Assign::ListChange);

    resize(sizeWithinScreen(this, QSize(540, 400)));
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Loading again then would put the stored rule back over the user's unsaved choices and
// hide OK.
void TBudget_Assign::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

// Fills the window from current_ and the working amounts, and leaves OK hidden because nothing has
// been edited yet.
void TBudget_Assign::FormShow() {
    setWindowTitle(QStringLiteral("Kalvo Remote:  ") + info_.title);
    loading_ = true;
    const Reset_Choice choice = Choice_From_Columns(current_.ResetID, current_.ResetHow,
                                                    current_.ResetWhen, current_.ResetTime);
    // With a mode of Neither both buttons stay unchecked, and resetChoice() reads that state back
    // as Neither.
    rbManual->setChecked(choice.mode == Reset_Mode::Manual);
    rbAutomatic->setChecked(choice.mode == Reset_Mode::Automatic);
    if (choice.mode == Reset_Mode::Automatic) {
        for (QAbstractButton* b : periods_->buttons()) b->setEnabled(true);
        // button() returns null for an id that is not in the group, such as a rule without a
        // period; no period is checked then.
        if (QAbstractButton* period = periods_->button(choice.period)) period->setChecked(true);
        cmbDailyTime->setCurrentIndex(choice.dailySlot);
        cmbWeekday->setCurrentIndex(choice.weekday);
        cmbWeeklyTime->setCurrentIndex(choice.weeklySlot);
        cmbMonthDay->setCurrentIndex(choice.monthDay);
        cmbMonth->setCurrentIndex(choice.month);
    }
    loading_ = false;

    lblUsed->setText(money(used_));
    lblBudget->setText(money(current_.Budget));
    lblBalance->setText(money(balance_));
    // The C locale gives English day and month names whatever the workstation's regional settings.
    // A budget without a valid date shows the caption alone.
    lblLastReset->setText(QStringLiteral("Last Reset: ") +
                          (current_.LastDateTime.isValid()
                               ? QLocale::c().toString(current_.LastDateTime,
                                                       QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
                               : QString()));
    cmdOK->setVisible(false);
}

QString TBudget_Assign::money(db::Money amount) const {
    return Money_Text(amount, context_.values.Currency_Symbol);
}

// Collects the rule as the widgets show it, the reverse of the loading in FormShow(). The lists
// are read whether enabled or not.
Reset_Choice TBudget_Assign::resetChoice() const {
    Reset_Choice c;
    c.mode = rbManual->isChecked()      ? Reset_Mode::Manual
             : rbAutomatic->isChecked() ? Reset_Mode::Automatic
                                        : Reset_Mode::Neither;
    // checkedId() is -1 when no period is checked, which is the case after Manual, and that
    // becomes No_Period.
    c.period = periods_->checkedId() > 0 ? periods_->checkedId() : No_Period;
    c.dailySlot = cmbDailyTime->currentIndex();
    c.weekday = cmbWeekday->currentIndex();
    c.weeklySlot = cmbWeeklyTime->currentIndex();
    c.monthDay = cmbMonthDay->currentIndex();
    c.month = cmbMonth->currentIndex();
    return c;
}

// The one place where OK is revealed. While loading_ is set the call does nothing, so filling the
// lists is not taken for an edit.
void TBudget_Assign::Show_OK() {
    if (!loading_) cmdOK->setVisible(true);
}

// Used after a change to the budget or the used amount. A balance below zero turns red; zero and
// above are blue.
void TBudget_Assign::Show_Balance() {
    lblBalance->setText(money(balance_));
    QPalette palette = lblBalance->palette();
    palette.setColor(QPalette::WindowText, balance_ < db::Money() ? Qt::red : Qt::blue);
    lblBalance->setPalette(palette);
}

// Enables the lists of the given period and disables the others. No_Period matches none of them,
// so it disables all.
void TBudget_Assign::Enable_Lists(int period) {
    cmbDailyTime->setEnabled(period == Daily);
    cmbWeekday->setEnabled(period == Weekly);
    lblWeeklyTime->setEnabled(period == Weekly);
    cmbWeeklyTime->setEnabled(period == Weekly);
    cmbMonthDay->setEnabled(period == Monthly);
    cmbMonth->setEnabled(period == Yearly);
}

void TBudget_Assign::rbManualClick() {
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while the
    // periods are cleared and restored afterwards. Without this the old period would stay checked
    // and be saved along with Manual.
    periods_->setExclusive(false);
    for (QAbstractButton* b : periods_->buttons()) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    periods_->setExclusive(true);
    Enable_Lists(No_Period);
    Show_OK();
}

void TBudget_Assign::rbAutomaticClick() {
    for (QAbstractButton* b : periods_->buttons()) b->setEnabled(true);
    Show_OK();
}

void TBudget_Assign::rbDailyClick() {
    Enable_Lists(Daily);
    Show_OK();
}

void TBudget_Assign::rbWeeklyClick() {
    Enable_Lists(Weekly);
    Show_OK();
}

void TBudget_Assign::rbMonthlyClick() {
    Enable_Lists(Monthly);
    Show_OK();
}

void TBudget_Assign::rbYearlyClick() {
    Enable_Lists(Yearly);
    Show_OK();
}

void TBudget_Assign::ListChange() {
    Show_OK();
}

// Asks for a new amount and recalculates the balance from it: with 30 used, entering 100 leaves
// 70, and entering 20 leaves -10, shown in red. Cancelling changes nothing.
void TBudget_Assign::cmdAssignClick() {
    const db::Money used = used_;
    const QString symbol = context_.values.Currency_Symbol;
    TfrmAssignAmount amount(
        context_,
        [used, symbol](db::Money entered) {
            // The balance is stored beside the budget and must fit as well.
            if (Amount_Fits(entered - used)) return QString();
            return QStringLiteral("With ") + Money_Text(used, symbol) +
                   QStringLiteral(" used, a budget of ") + Money_Text(entered, symbol) +
                   QStringLiteral(" leaves a balance too large to keep.");
        },
        this);
    if (context_.Show_Modal(amount) != QDialog::Accepted) return;
    entered_ = amount.amount();
    lblBudget->setText(money(*entered_));
    balance_ = *entered_ - used_;
    Show_Balance();
    Show_OK();
}

// Zeroes the used amount after a confirmation; with no dialog service to ask through, nothing is
// cleared. For a budget of 100 with 30 used, the balance goes from 70 to 100. The stored row is
// untouched until OK.
void TBudget_Assign::cmdClearClick() {
    if (!context_.dialogs ||
        !context_.dialogs->askYesNo(QStringLiteral("Are you sure you want to clear ?"), this))
        return;
    used_ = db::Money();
    cleared_ = true;
    lblUsed->setText(money(used_));
    // Before any "Assign" the budget is the stored one, so the balance kept
    // is always budget minus used.
    balance_ = budgetAmount() - used_;
    Show_Balance();
    Show_OK();
}

// Names the budget in messages: an itemName of "Extension" with number 201 and name "Reception"
// gives "Extension 201 (Reception)". A blank name drops the brackets.
QString TBudget_Assign::Budget_Named() const {
    return info_.itemName + QLatin1Char(' ') + number_ +
           (name_.trimmed().isEmpty() ? QString()
                                      : QStringLiteral(" (") + name_.trimmed() + QLatin1Char(')'));
}

// Builds a fresh record from the working values and the widgets and saves it. It ends in one of
// three ways: a database error keeps the window open with the edits intact, a vanished row closes
// it as rejected, and success closes it as accepted.
void TBudget_Assign::cmdOKClick() {
    PinBudget_Record r = Clear_PinBudget_Record();
    r.BudgetID = budgetId_;
    r.Number = number_;
    r.Name = name_;
    r.Budget = budgetAmount();
    r.Balance = balance_;
    r.Used = used_;
    const Reset_Columns rule = Columns_From_Choice(resetChoice());
    r.ResetID = rule.ResetID;
    r.ResetHow = rule.ResetHow;
    r.ResetWhen = rule.ResetWhen;
    r.ResetTime = rule.ResetTime;
    r.ResetType = rule.ResetType;
    // The spin boxes exist only when carriesCos is set, so they must not be touched otherwise.
    if (info_.carriesCos) {
        r.COS_Open = edtCOS_Open->value();
        r.COS_Close = edtCOS_Close->value();
    }
    const QDateTime now = context_.now();
    // Drops the milliseconds, so 10:15:30.750 is kept as 10:15:30.
    r.LastDateTime =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    std::optional<PinBudget_Record> stored;
    try {
        // Lives only inside the try block, so it is gone before an error or warning box waits for
        // the user.
        BusyCursor busy;
        // Besides the record, the save is told what the user did: entered_ is empty unless an
        // amount was assigned, and cleared_ is set only by a confirmed clear.
        stored = Save_Budget_Row(context_.session(), info_.kind, r, {entered_, cleared_},
                                 info_.carriesCos, r.LastDateTime);
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(info_.objectName, e.message(),
                                         QStringLiteral("SQL Query Failed"));
        if (context_.dialogs)
            context_.dialogs->error(QStringLiteral("The budget of ") + Budget_Named() +
                                        QStringLiteral(" could not be saved.\r\r") + e.message(),
                                    this);
        return;
    }
    if (!stored) {
        if (context_.dialogs)
            context_.dialogs->warning(
                QStringLiteral("The budget of ") + Budget_Named() +
                    QStringLiteral(" was not saved: it is no longer in the budget list.\r\r"
                                   "It may have been removed at another workstation."),
                this);
        reject();
        return;
    }
    // Set before accept(), so the stored record is in place by the time the opener sees an
    // accepted close.
    saved_ = *stored;
    accept();
}

void TBudget_Assign::cmdCloseClick() {
    reject();
}
