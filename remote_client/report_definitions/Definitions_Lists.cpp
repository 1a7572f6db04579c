/*
 * Holds the reports that print a reference table as it stands, here account codes and
 * destinations. List turns plain texts into a Report_Definition whose script ignores the choices
 * and returns one fixed statement. Printed_Lists keeps the definitions for the life of the
 * program, and Printed_List finds one by its runner name.
 */
#include <stdexcept>

#include "remote_client/report_definitions/Report_Definitions.h"

namespace {

// A reference list printed as it stands: one statement, no choices.
Report_Definition List(const char* runnerName, const char* window, const char* templateFile,
                       const char* statement, const char* queryFailure, int printed,
                       const char* printedText, const char* printedSource) {
    Report_Definition d;
    d.runnerName = QString::fromLatin1(runnerName);
    d.info.objectName = QString::fromLatin1(window);
    d.info.templateFile = QString::fromLatin1(templateFile);
    d.info.auditType = 1;
    d.info.okItemID = printed;
    d.info.okItemName = QString::fromLatin1(printedText);
    d.info.okSource = QString::fromLatin1(printedSource);
    // Copies the window name, so objectName must be set before this line.
    d.info.failLogSource = d.info.objectName;
    d.info.failLogText = QString::fromLatin1(queryFailure);
    d.info.templateFailLogText = QStringLiteral("Fastreport: LoadFromFile / ShowReport Failed.");
    const QString sql = QString::fromLatin1(statement);
    // The text is captured by value because the script outlives this call; a reference to the
    // local would dangle.
    d.script = [sql](const Report_Choices&) { return QList<Report_Statement>{{sql, {}}}; };
    return d;
}

}  // namespace

const QList<Report_Definition>& Printed_Lists() {
    // Built once, on the first call. In the SQL, coalesce keeps a missing first or last name from
    // turning the joined name into NULL.
    static const QList<Report_Definition> lists = {
        List("account-code-list", "frmAccountCodes", "AccountCode_List.fr3",
             "SELECT coalesce(FirstName, '') || ' ' || coalesce(LastName, '') AS "
             "\"Account Code Name\", Code, Address, Unknown_AccCode FROM AccountCode "
             "ORDER BY Code",
             "Print Account Code List Information SQL Query Failed.", 503,
             "Print Account Code Information Generated",
             "frmAccountCodes.cmdPrintClick(Sender: TObject)"),
        List("destination-list", "frmDestinations", "Destination_List.fr3",
             "SELECT DestinationName, PhoneNumber, CategoryDesc FROM Destinations "
             "ORDER BY DestinationName",
             "Print Destination List Information SQL Query Failed.", 505,
             "Print Destination Information Generated",
             "frmDestinations.cmdPrintClick(Sender: TObject)"),
    };
    return lists;
}

const Report_Definition& Printed_List(const QString& runnerName) {
    // Looping by reference matters: the result refers to the element in the static list, not to a
    // copy that ends with the loop.
    for (const Report_Definition& d : Printed_Lists())
        if (d.runnerName == runnerName) return d;
    // An unknown name raises an exception, as there is no definition to refer to.
    throw std::logic_error("no printed list " + runnerName.toStdString());
}
