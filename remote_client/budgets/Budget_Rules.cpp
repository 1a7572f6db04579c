/*
 * Turns a stored reset rule into list selections and back, and money amounts into field text and
 * back. The fixed lists supply both the positions that are stored and the words that go into
 * ResetType, so both directions must use the same lists. Choice_From_Columns replaces positions
 * outside a list with defaults; Columns_From_Choice writes positions and text from a choice.
 * Parse_Amount_Field reads the form that Amount_Field_Text writes.
 */
#include "remote_client/budgets/Budget_Rules.h"

#include <QLocale>

#include "platform/report/formatters.h"

namespace budgets {

// The hour runs on the 24-hour clock with am or pm added: slot 17 gives 17 / 2 = 8 and is odd, so
// "08:30 am", and slot 27 gives "13:30 pm". Positions are stored, so the order must not change.
QStringList Half_Hour_Slots() {
    QStringList halfHours;
    for (int slot = 0; slot < 48; ++slot)
        halfHours << QStringLiteral("%1:%2 %3")
                         .arg(slot / 2, 2, 10, QLatin1Char('0'))
                         .arg(slot % 2 ? QStringLiteral("30") : QStringLiteral("00"))
                         .arg(slot < 24 ? QStringLiteral("am") : QStringLiteral("pm"));
    return halfHours;
}

// The words go into ResetType as spelled here, so a changed spelling changes the text of later
// saves. The eighth entry makes position 7 count as inside the list.
QStringList Weekdays() {
    return {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
            QStringLiteral("Tuesday"),  QStringLiteral("Wednsday"),
            QStringLiteral("Thursday"), QStringLiteral("Friday"),
            QStringLiteral("Saterday"), QString()};
}

QStringList Month_Days() {
    QStringList days;
    for (int day = 1; day <= 30; ++day) {
        const int last = day % 10;
        // 11, 12 and 13 end in 1, 2 and 3 but take "th"; 21 also ends in 1 but is no teen, so it
        // becomes "21st of Month".
        const bool teen = day >= 11 && day <= 13;
        const char* suffix = teen        ? "th"
                             : last == 1 ? "st"
                             : last == 2 ? "nd"
                             : last == 3 ? "rd"
                                         : "th";
        days << QString::number(day) + QLatin1String(suffix) + QStringLiteral(" of Month");
    }
    return days;
}

QStringList Months() {
    return {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
            QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
            QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
            QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
}

namespace {

int inList(int index, const QStringList& list, int fallback) {
    return index >= 0 && index < list.size() ? index : fallback;
}

}  // namespace

// ResetID 1, ResetHow 3, ResetWhen 3 and ResetTime 27 give Weekly, Wednsday, "13:30 pm". Lists the
// period does not use keep their defaults.
Reset_Choice Choice_From_Columns(int ResetID, int ResetHow, int ResetWhen, int ResetTime) {
    Reset_Choice c;
    if (ResetID == 0) {
        c.mode = Reset_Mode::Manual;
        return c;
    }
    if (ResetID != 1) return c;
    c.mode = Reset_Mode::Automatic;
    switch (ResetHow) {
        case Daily:
            c.dailySlot = inList(ResetWhen, Half_Hour_Slots(), Default_Slot);
            break;
        case Weekly:
            c.weekday = inList(ResetWhen, Weekdays(), Default_Weekday);
            c.weeklySlot = inList(ResetTime, Half_Hour_Slots(), Default_Slot);
            break;
        case Monthly:
            c.monthDay = inList(ResetWhen, Month_Days(), Default_Month_Day);
            break;
        case Yearly:
            c.month = inList(ResetWhen, Months(), Default_Month);
            break;
        default:
            return c;
    }
    // Set last, so an unknown ResetHow returns Automatic with No_Period.
    c.period = ResetHow;
    return c;
}

// ResetWhen holds a slot, a weekday, a month day or a month depending on the period; ResetTime is
// filled for Weekly alone. value() gives an empty string for a position outside the list instead
// of failing.
Reset_Columns Columns_From_Choice(const Reset_Choice& c) {
    Reset_Columns r;
    if (c.mode == Reset_Mode::Manual) {
        r.ResetType = QStringLiteral("Manual");
        return r;
    }
    if (c.mode != Reset_Mode::Automatic) return r;
    r.ResetID = 1;
    const QString automatic = QStringLiteral("Automatic - ");
    switch (c.period) {
        case Daily:
            r.ResetWhen = c.dailySlot;
            r.ResetType =
                automatic + QStringLiteral("Daily ") + Half_Hour_Slots().value(c.dailySlot);
            break;
        case Weekly:
            r.ResetWhen = c.weekday;
            r.ResetTime = c.weeklySlot;
            r.ResetType = automatic + QStringLiteral("Weekly ") + Weekdays().value(c.weekday) +
                          QStringLiteral(" - ") + Half_Hour_Slots().value(c.weeklySlot);
            break;
        case Monthly:
            r.ResetWhen = c.monthDay;
            r.ResetType = automatic + QStringLiteral("Montlh ") + Month_Days().value(c.monthDay);
            break;
        case Yearly:
            r.ResetWhen = c.month;
            r.ResetType = automatic + QStringLiteral("Yearly ") + Months().value(c.month);
            break;
        default:
            return r;
    }
    r.ResetHow = c.period;
    return r;
}

bool Amount_Fits(db::Money amount) {
    return amount <= Largest_Amount && amount >= -Largest_Amount;
}

namespace {

qint64 magnitude(db::Money amount) {
    return amount.cents() < 0 ? -amount.cents() : amount.cents();
}

// Needs a non-negative count, because % keeps the sign in C++; 5 gives "05".
QString hundredths(qint64 cents) {
    return QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString Money_Text(db::Money amount, const QString& currencySymbol) {
    return report::moneyTextOfHundredths(amount.cents(), QLocale(), currencySymbol);
}

QString Amount_Field_Text(db::Money amount, const QString& currencySymbol) {
    const qint64 cents = magnitude(amount);
    // The sign comes from the amount itself, since the whole part can lose it: -5 cents gives 0
    // and "05", shown as "-0.05" without a symbol.
    QString text = amount.cents() < 0 ? QStringLiteral("-") : QString();
    if (!currencySymbol.isEmpty()) text += currencySymbol + QLatin1Char(' ');
    return text + QString::number(cents / 100) + QLatin1Char('.') + hundredths(cents);
}

std::optional<db::Money> Parse_Amount_Field(const QString& text, const QString& currencySymbol) {
    QString figure = text.trimmed();
    bool negative = false;
    if (figure.startsWith(QLatin1Char('-'))) {
        negative = true;
        figure = figure.mid(1).trimmed();
    }
    if (!currencySymbol.isEmpty() && figure.startsWith(currencySymbol))
        figure = figure.mid(currencySymbol.size()).trimmed();
    // The one sign allowed stands before the symbol and is already taken off, so "--3" and "R -3"
    // are refused here.
    if (figure.isEmpty() || figure.startsWith(QLatin1Char('-')) ||
        figure.startsWith(QLatin1Char('+')))
        return std::nullopt;
    // Hundredths at most: a typed amount is kept as typed, never rounded.
    const qsizetype point = figure.indexOf(QLatin1Char('.'));
    // "12.505" has three characters after the point and is refused; "12.5" has one and goes on.
    if (point >= 0 && figure.size() - point - 1 > 2) return std::nullopt;
    const auto amount = db::Money::parse(figure);
    if (!amount) return std::nullopt;
    return negative ? -*amount : *amount;
}

}  // namespace budgets
