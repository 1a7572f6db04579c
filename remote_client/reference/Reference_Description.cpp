#include "remote_client/reference/Reference_Description.h"

bool Level_In(const QList<int>& levels, int level) {
    return levels.contains(level);
}

QString Fill_Template(const QString& text, const Reference_Values& values) {
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('{'), i);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        out += Ref_Text(values, text.mid(open + 1, close - open - 1));
        i = close + 1;
    }
    return out;
}

void Describe_List(Reference_Description& d, const QString& windowName, const QString& title,
                   const QString& gridName, const QString& placementFile, const QString& heading) {
    d.windowName = windowName;
    d.caption = QStringLiteral("Kalvo Remote:  ") + title;
    d.heading = heading.isEmpty() ? title : heading;
    d.gridName = gridName;
    d.placementFile = placementFile;
}

void Describe_Query(Reference_Description& d, const QString& statement, const QString& failure,
                    const QString& keyField) {
    d.listStatement = statement;
    d.listFailure = failure;
    d.keyField = keyField;
}

void Describe_Delete(Reference_Description& d, const QString& statement, const QString& failure,
                     const QString& noun, const QString& nameField, const QString& numberField,
                     int deleted, int deleteFailed) {
    d.deleteStatement = statement;
    d.deleteFailure = failure;
    d.noun = noun;
    d.nameField = nameField;
    d.numberField = numberField;
    d.deleted = deleted;
    d.deleteFailed = deleteFailed;
}

void Describe_Dialog(Reference_Dialog_Description& g, const QString& windowName,
                     const QString& what, bool information) {
    const QString tail = information ? QStringLiteral(" Information") : QString();
    g.windowName = windowName;
    g.addHeading = QStringLiteral("Add ") + what;
    g.editHeading = QStringLiteral("Edit ") + what;
    g.addCaption = QStringLiteral("Kalvo Remote:  ") + g.addHeading + tail;
    g.editCaption = QStringLiteral("Kalvo Remote:  ") + g.editHeading + tail;
}

void Describe_Saves(Reference_Dialog_Description& g, const Save_Statement& insert,
                    const Save_Statement& update) {
    g.insertStatement = insert.statement;
    g.insertParams = insert.params;
    g.insertFailure = insert.failure;
    g.inserted = insert.done;
    g.insertFailed = insert.failed;
    g.updateStatement = update.statement;
    g.updateParams = update.params.isEmpty() ? insert.params : update.params;
    g.updateFailure = update.failure;
    g.updated = update.done;
    g.updateFailed = update.failed;
}

void Describe_Written(Reference_Dialog_Description& g, const QString& table,
                      const QStringList& columns, const QString& rowName) {
    g.table = table;
    g.writtenColumns = columns;
    g.rowName = rowName;
}

void Describe_Budget(Reference_Dialog_Description& g, const QString& flagKey,
                     const QString& checkBox, int budgetKind, const QString& amountColumn,
                     const QString& confirmRemoval, const QString& addSource,
                     const QString& removeSource, const QString& kind, const QString& tag,
                     int removedPositive, int removed) {
    Budget_Step b;
    b.flagKey = flagKey;
    b.checkBox = checkBox;
    b.budgetKind = budgetKind;
    b.amountColumn = amountColumn;
    b.confirmRemoval = confirmRemoval;
    b.addSource = addSource;
    b.removeSource = removeSource;
    const QString budgets = kind + QStringLiteral(" Budgets");
    b.addedPrefix = budgets + QStringLiteral(": ") + tag + QLatin1Char(' ');
    b.renamedPrefix = tag + QStringLiteral(": ");
    b.removedPositivePrefix =
        budgets + QStringLiteral(" removed with possitive balance: ") + tag + QLatin1Char(' ');
    b.removedPrefix = budgets + QStringLiteral(" removed: ") + tag + QLatin1Char(' ');
    b.removedPositive = removedPositive;
    b.removed = removed;
    g.budget = b;
}

Print_List Print_List_Of(const Report_Definition& list) {
    const Report_Window_Info& i = list.info;
    return {QStringLiteral("reports/") + i.templateFile,
            list.script({}).value(0).sql,
            i.failLogText,
            i.templateFailLogText,
            i.okItemID,
            i.okItemName,
            i.okSource};
}
