/*
 * Shows reference rows as tickable lines and turns the ticked ones into an SQL condition. Each
 * fill runs the source's statement, makes the line text for the current password level and stores
 * the key in the item's user data, apart from what is shown. Checked_Keys reads those keys back
 * and Key_Condition binds them as a parameter.
 */
#include "remote_client/report_windows/Report_Check_List.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "remote_client/startup/AppContext.h"

Report_Check_List::Report_Check_List(AppContext& context, const QString& filterCaption,
                                     const QString& listName, Source source, QWidget* parent)
    : QWidget(parent), context_(context), source_(std::move(source)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chkBoxFilter = new QCheckBox(filterCaption, this);
    chkBoxFilter->setObjectName(QStringLiteral("chkBoxFilter"));
    list_ = new QListWidget(this);
    list_->setObjectName(listName);
    list_->setUniformItemSizes(true);
    layout->addWidget(chkBoxFilter);
    layout->addWidget(list_, 1);
    // clicked follows the user's action and is not sent by setChecked(), so code that sets the box
    // must fill the list itself.
    connect(chkBoxFilter, &QCheckBox::clicked, this, &Report_Check_List::chkBoxFilterClick);
}

void Report_Check_List::chkBoxFilterClick() {
    list_->clear();
    if (chkBoxFilter->isChecked()) Fill();
}

void Report_Check_List::Refill() {
    list_->clear();
    Fill();
}

void Report_Check_List::Refill_After(int delayMs) {
    QPointer<Report_Check_List> self(this);
    // Passing this as the timer's context cancels the call if the widget is destroyed first.
    QTimer::singleShot(delayMs, this, [self] {
        if (self) self->Refill();
    });
}

// Appends without clearing, so callers empty the list first. If the statement fails, the error is
// logged and the list stays empty.
void Report_Check_List::Fill() {
    try {
        const db::Result rows = context_.session().exec(source_.sql, source_.params);
        const int level = context_.values.Password_Level;
        for (int r = 0; r < rows.rows(); ++r) {
            const std::optional<QString> text =
                source_.line ? source_.line(rows, r, level) : std::optional(rows.text(r, 0));
            if (!text) continue;
            auto* item = new QListWidgetItem(*text, list_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            // A kept key is the row's own: the line may not show it at all.
            const QString kept = rows.text(r, source_.keyColumn);
            const QString key = source_.keyBeforeDash ? Key_Before_Dash(*text)
                                : source_.trimKey     ? kept.trimmed()
                                                      : kept;
            item->setData(Qt::UserRole, key);
        }
    } catch (const db::Error& e) {
        context_.logbook().Log_Exception(source_.logSource, e.message(), source_.routine);
    }
}

// Cuts at the first dash: "12 - Sales" gives "12", but "A-12 - Sales" gives "A". A masked line
// gives "****", so confidential lines need their key from keyColumn.
QString Report_Check_List::Key_Before_Dash(const QString& text) {
    const int dash = text.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : text.left(dash).trimmed();
}

std::optional<QString> Report_Check_List::Confidential_Line(const QString& code,
                                                            const QString& firstName,
                                                            const QString& lastName, int level) {
    const bool noName = firstName.isEmpty() && lastName.isEmpty();
    const QString names = noName ? QStringLiteral("???? ????") : firstName + u' ' + lastName;
    if (level == 0 || level == 1) return QStringLiteral("**** - ") + names;
    if (level == 5 || level == 9) return code + QStringLiteral(" - ") + names;
    return std::nullopt;
}

QStringList Report_Check_List::Checked_Keys() const {
    QStringList keys;
    if (!chkBoxFilter->isChecked()) return keys;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked && !key.isEmpty()) keys << key;
    }
    return keys;
}

QString Report_Check_List::Key_Condition(const QString& column, db::Params& params) const {
    const QStringList keys = Checked_Keys();
    // An empty array would match no row at all, so the condition is left out instead.
    if (keys.isEmpty()) return {};
    // The list goes in as one array. With two parameters already present it becomes the third,
    // giving " AND (PinCode = ANY($3::text[]))" for PinCode. The column is pasted in as text and
    // must be a fixed name.
    params << keys;
    return QStringLiteral(" AND (%1 = ANY($%2::text[]))").arg(column).arg(params.size());
}
