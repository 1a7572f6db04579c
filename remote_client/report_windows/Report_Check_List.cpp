/*
 * Shows reference rows from the database as lines to tick and gives back the keys of the ticked
 * ones. Each fill runs the source's statement, lets List_Lines() turn the rows into text and key,
 * and stores the key in the item. Checked_Keys() reads these back, and Key_Condition() makes SQL
 * of them. The filter box has the last word: while it is unticked, no key is reported.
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
    // Reacts to the user's clicks only; ticking the box from code doesn't fill the list.
    connect(chkBoxFilter, &QCheckBox::clicked, this, &Report_Check_List::chkBoxFilterClick);
}

Report_Check_List::Report_Check_List(AppContext& context, const Report_List& list, QWidget* parent)
    : Report_Check_List(context, list.caption, list.name, list.source, parent) {}

// Ticks are lost when the box is unticked, as ticking it again loads new lines.
void Report_Check_List::chkBoxFilterClick() {
    list_->clear();
    if (chkBoxFilter->isChecked()) Fill();
}

// Fills whatever the state of the filter box, so lines may be visible while Checked_Keys() still
// returns nothing.
void Report_Check_List::Refill() {
    list_->clear();
    Fill();
}

void Report_Check_List::Refill_After(int delayMs) {
    QPointer<Report_Check_List> self(this);
    // The timer is bound to this widget and is dropped with it, so a window closed early causes no
    // late fill.
    QTimer::singleShot(delayMs, this, [self] {
        if (self) self->Refill();
    });
}

void Report_Check_List::Fill() {
    try {
        const db::Result rows = context_.session().exec(source_.sql, source_.params);
        // The password level is read at each fill, so a change of level reaches the lines only at
        // the next one.
        for (const Report_List_Line& line :
             List_Lines(source_, rows, context_.values.Password_Level)) {
            auto* item = new QListWidgetItem(line.text, list_);
            // Lines can be ticked but not selected, which leaves one way to mark them.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
            item->setData(Qt::UserRole, line.key);
        }
    } catch (const db::Error& e) {
        // Callers clear the list before filling, so a failed query leaves it empty instead of
        // showing old rows.
        context_.logbook().Log_Exception(source_.logSource, e.message(), source_.routine);
    }
}

// The leading :: reaches the free function; without it the member would call itself without end.
// The same holds for the two other wrappers below.
QString Report_Check_List::Key_Before_Dash(const QString& text) {
    return ::Key_Before_Dash(text);
}

std::optional<QString> Report_Check_List::Confidential_Line(const QString& code,
                                                            const QString& firstName,
                                                            const QString& lastName, int level) {
    return ::Confidential_Line(code, firstName, lastName, level);
}

QStringList Report_Check_List::Checked_Keys() const {
    QStringList keys;
    if (!chkBoxFilter->isChecked()) return keys;
    for (int i = 0; i < list_->count(); ++i) {
        const QListWidgetItem* item = list_->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        // A line without a key is skipped even when ticked, since an empty key would match only
        // rows with an empty column.
        if (item->checkState() == Qt::Checked && !key.isEmpty()) keys << key;
    }
    return keys;
}

QString Report_Check_List::Key_Condition(const QString& column, db::Params& params) const {
    return ::Key_Condition(column, Checked_Keys(), params);
}
