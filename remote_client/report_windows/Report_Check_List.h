#pragma once

#include <QStringList>
#include <QWidget>

#include "platform/db/session.h"

class AppContext;
class QCheckBox;
class QListWidget;

// A report's "Filter ..." box over a check list of reference rows. The
// list is filled from the server when the box is ticked and emptied when it
// is unticked; at run time the ticked lines give the keys the report is
// limited to.
class Report_Check_List : public QWidget {
    Q_OBJECT
public:
    struct Source {
        QString sql;                 // rows: the line's text, then its key (program constant)
        bool keyBeforeDash = false;  // the key is the text before its first "-"
        QString logSource;           // the window's name for the exception log
        QString routine;             // "Populate_..." the exception log names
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

public slots:
    void chkBoxFilterClick();

private:
    void Fill();

    AppContext& context_;
    Source source_;
    QCheckBox* chkBoxFilter = nullptr;
    QListWidget* list_ = nullptr;
};
