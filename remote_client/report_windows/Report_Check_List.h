#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/db/session.h"

class AppContext;
class QCheckBox;
class QListWidget;

// A report's "Filter ..." box over a check list of reference rows. The
// list is filled from the server when the box is ticked (or on request, at
// once or after a delay) and emptied when it is unticked; at run time the
// ticked lines give the keys the report is limited to.
class Report_Check_List : public QWidget {
    Q_OBJECT
public:
    // The text of row `row`'s line at the password level; nullopt: the row
    // gets no line at this level.
    using Line_Text = std::function<std::optional<QString>(const db::Result&, int row, int level)>;

    struct Source {
        QString sql;                 // the rows, in list order (program constant)
        bool keyBeforeDash = false;  // the key is the line's text before its first "-"
        QString logSource;           // the window's name for the exception log
        QString routine;             // "Populate_..." the exception log names
        db::Params params;           // the statement's parameters
        Line_Text line;              // null: column 0 is the line's text
        int keyColumn = 1;           // the kept key, unless keyBeforeDash
        bool trimKey = true;         // false: the kept key as the row has it, blanks and all
    };

    Report_Check_List(AppContext& context, const QString& filterCaption, const QString& listName,
                      Source source, QWidget* parent = nullptr);

    QCheckBox* filterBox() const { return chkBoxFilter; }
    QListWidget* list() const { return list_; }

    // The keys of the ticked lines; empty when the box is not ticked or no
    // line is (the report then covers every row of its range).
    QStringList Checked_Keys() const;

    // "AND (<column> = ANY($n::text[]))" with the keys appended to
    // `params`, or "" when there are none.
    QString Key_Condition(const QString& column, db::Params& params) const;

    // The key of a line text under the before-the-dash rule; empty when the
    // text has no dash.
    static QString Key_Before_Dash(const QString& text);

    // The line of a confidential code (PIN number, account code) by level:
    // "**** - " and the names at 0 and 1, the code and the names at 5 and 9,
    // no line at any other level; "????" for each name when both are empty.
    static std::optional<QString> Confidential_Line(const QString& code, const QString& firstName,
                                                    const QString& lastName, int level);

    // Empties the list and fills it from the source now, or once the event
    // loop has run for `delayMs` (a window that fills its list on opening
    // shows first).
    void Refill();
    void Refill_After(int delayMs);

public slots:
    void chkBoxFilterClick();

private:
    void Fill();

    AppContext& context_;
    Source source_;
    QCheckBox* chkBoxFilter = nullptr;
    QListWidget* list_ = nullptr;
};
