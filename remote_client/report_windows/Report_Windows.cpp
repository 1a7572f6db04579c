/*
 * Joins the report definitions with functions that create their windows, and serves the result to
 * lookups and to the AppContext. A hash from window class name to factory is matched against the
 * definitions the first time the registry is asked for; after that the joined list stays unchanged
 * until the program ends. Lookup and registration both walk that list, so a report needs a
 * definition and a factory to be reached through either.
 */
#include "remote_client/report_windows/Report_Windows.h"

#include <QHash>
#include <stdexcept>

#include "remote_client/report_definitions/Report_Definitions.h"
#include "remote_client/report_windows/Report_AccDetail.h"
#include "remote_client/report_windows/Report_AccOverview.h"
#include "remote_client/report_windows/Report_BusyHour.h"
#include "remote_client/report_windows/Report_CallDirectory.h"
#include "remote_client/report_windows/Report_DepDetailed.h"
#include "remote_client/report_windows/Report_DepOverview.h"
#include "remote_client/report_windows/Report_DepSummary.h"
#include "remote_client/report_windows/Report_ExtDetail.h"
#include "remote_client/report_windows/Report_ExtOverview.h"
#include "remote_client/report_windows/Report_ExtSummary.h"
#include "remote_client/report_windows/Report_PinDetail.h"
#include "remote_client/report_windows/Report_PinOverview.h"
#include "remote_client/report_windows/Report_TopPin.h"
#include "remote_client/report_windows/Report_TopReport.h"
#include "remote_client/report_windows/Report_TrunkDetail.h"
#include "remote_client/report_windows/Report_TrunkUsage.h"
#include "remote_client/startup/AppContext.h"

namespace {

using Factory = std::function<TReport_Window*(AppContext&, QWidget*)>;

// The class name is passed as text beside the template argument, and nothing ties the two
// together: the text has to match the definition's windowClass. The factory returns a bare pointer
// from new, with the given parent handed to the constructor.
template <class W>
std::pair<QString, Factory> Window(const char* windowClass) {
    return {QString::fromLatin1(windowClass),
            [](AppContext& c, QWidget* p) -> TReport_Window* { return new W(c, p); }};
}

// The window class of each report's definition.
const QHash<QString, Factory>& Windows() {
    static const QHash<QString, Factory> windows = {
        Window<TfrmReport_ExtOverview>("TfrmReport_ExtOverview"),
        Window<TfrmReport_ExtDetail>("TfrmReport_ExtDetail"),
        Window<TfrmReport_ExtSummary>("TfrmReport_ExtSummary"),
        Window<TfrmReport_DepSummary>("TfrmReport_DepSummary"),
        Window<TfrmReport_DepDetailed>("TfrmReport_DepDetailed"),
        Window<TfrmReport_DepOverview>("TfrmReport_DepOverview"),
        Window<TfrmReport_PinOverview>("TfrmReport_PinOverview"),
        Window<TfrmReport_PinDetail>("TfrmReport_PinDetail"),
        Window<TfrmReport_TopPin>("TfrmReport_TopPin"),
        Window<TfrmReport_AccOverview>("TfrmReport_AccOverview"),
        Window<TfrmReport_AccDetail>("TfrmReport_AccDetail"),
        Window<TfrmReport_TrunkUsage>("TfrmReport_TrunkUsage"),
        Window<TfrmReport_TrunkDetail>("TfrmReport_TrunkDetail"),
        Window<TfrmReport_BusyHour>("TfrmReport_BusyHour"),
        Window<TfrmReport_TopReport>("TfrmReport_TopReport"),
        Window<TfrmReport_CallDirectory>("TfrmReport_CallDirectory"),
    };
    return windows;
}

}  // namespace

const QList<Report_Window_Entry>& Report_Registry() {
    static const QList<Report_Window_Entry> registry = [] {
        QList<Report_Window_Entry> entries;
        for (const Report_Definition& d : Report_Definitions()) {
            // value() returns an empty function for an unknown class, which tests false. The throw
            // leaves the static unset, so the next call builds the list again instead of finding
            // half of one.
            const Factory make = Windows().value(d.windowClass);
            if (!make) throw std::logic_error("no window for " + d.windowClass.toStdString());
            // Keeps the address of the definition, so the definitions must stay in place as long
            // as the registry is used.
            entries.append({&d, make});
        }
        return entries;
    }();
    return registry;
}

const Report_Window_Entry* Find_Report_Entry(const QString& name) {
    const Report_Definition* d = Find_Report_Definition(name);
    if (!d) return nullptr;
    for (const Report_Window_Entry& e : Report_Registry())
        if (e.definition == d) return &e;
    return nullptr;
}

void Register_Report_Windows(AppContext& context) {
    for (const Report_Window_Entry& e : Report_Registry())
        context.Windows.add(e.definition->windowClass, e.make);
    // The company "Most" button stays hidden: it has no report behind it.
}
