#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/db/session.h"
#include "remote_client/report_definitions/Report_Definition.h"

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
    using Line_Text = Report_List_Source::Line_Text;
    using Source = Report_List_Source;

    Report_Check_List(AppContext& context, const QString& filterCaption, const QString& listName,
                      Source source, QWidget* parent = nullptr);
    // The list a report's definition describes.
    Report_Check_List(AppContext& context, const Report_List& list, QWidget* parent = nullptr);

    QCheckBox* filterBox() const { return chkBoxFilter; }
    QListWidget* list() const { return list_; }

    // The keys of the ticked lines; empty when the box is not ticked or no
    // line is (the report then covers every row of its range).
    QStringList Checked_Keys() const;

    // "AND (<column> = ANY($n::text[]))" with the keys appended to
    // `params`, or "" when there are none.
    QString Key_Condition(const QString& column, db::Params& params) const;

    // ::Key_Before_Dash and ::Confidential_Line of the definitions.
    static QString Key_Before_Dash(const QString& text);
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
