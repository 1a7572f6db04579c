/*
 * Joins the report families into one list, built on first use, which both lookups search from the
 * front, so the first match wins.
 */
#include "remote_client/report_definitions/Report_Definitions.h"

#include <stdexcept>

const QList<Report_Definition>& Report_Definitions() {
    // Static and const: the pointers and references the lookups hand out point into this list and
    // stay valid after they return.
    static const QList<Report_Definition> all = [] {
        QList<Report_Definition> l;
        l << Extension_Reports() << Department_Reports() << Pin_Reports() << Account_Reports()
          << Trunk_Reports() << Company_Reports() << Bill_Reports();
        return l;
    }();
    return all;
}

const Report_Definition* Find_Report_Definition(const QString& name) {
    const QString wanted = name.trimmed();
    for (const Report_Definition& d : Report_Definitions())
        if (d.runnerName.compare(wanted, Qt::CaseInsensitive) == 0 ||
            d.windowClass.compare(wanted, Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Unlike Find_Report_Definition, matches case exactly, without trimming, and throws instead of
// returning null.
const Report_Definition& Report_Definition_Of(const QString& windowClass) {
    for (const Report_Definition& d : Report_Definitions())
        if (d.windowClass == windowClass) return d;
    throw std::logic_error("no report is shown by " + windowClass.toStdString());
}
