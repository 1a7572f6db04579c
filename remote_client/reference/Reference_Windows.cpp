/*
 * Fills the context's window registry with a factory for each reference window, stored under a
 * class name. Nothing is built at registration: a dialog comes into being when its factory is
 * called with a context and a parent. Most entries share TReference_List and differ only in their
 * description.
 */
#include "remote_client/reference/Reference_Windows.h"

#include "remote_client/reference/Account_Code_Form.h"
#include "remote_client/reference/Alert_Rules_Form.h"
#include "remote_client/reference/Bill_Formats_Form.h"
#include "remote_client/reference/Bills_Form.h"
#include "remote_client/reference/Company_Details.h"
#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Destinations_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "remote_client/reference/Extensions_Form.h"
#include "remote_client/reference/PinNumbers_Form.h"
#include "remote_client/reference/Reference_List.h"
#include "remote_client/reference/TrunkLines_Form.h"
#include "remote_client/startup/AppContext.h"

namespace {

// Only the function pointer is captured, so the description is fetched when the window opens.
// TReference_List keeps the returned reference, so the function must return an object that
// outlives the window, not a temporary.
void add(AppContext& context, const char* windowClass,
         const Reference_Description& (*description)()) {
    context.Windows.add(QString::fromLatin1(windowClass),
                        [description](AppContext& c, QWidget* parent) -> QDialog* {
                            return new TReference_List(c, description(), parent);
                        });
}

}  // namespace

void Register_Reference_Windows(AppContext& context) {
    add(context, "TfrmDivision", &Division_Description);
    add(context, "TfrmDepartments", &Departments_Description);
    add(context, "TfrmExtensions", &Extensions_Description);
    add(context, "TfrmPinNumbers", &PinNumbers_Description);
    add(context, "TfrmAccountCodes", &Account_Code_Description);
    add(context, "TfrmDestinations", &Destinations_Description);
    add(context, "TfrmTrunkLines", &TrunkLines_Description);
    add(context, "TfrmAlertRules", &Alert_Rules_Description);
    add(context, "TfrmBills", &Bills_Description);
    add(context, "TfrmBillFormats", &Bill_Formats_Description);
    // The company window is a dialog class of its own without a description, so it is registered
    // directly instead of through add().
    context.Windows.add(
        QStringLiteral("TfrmCompany"),
        [](AppContext& c, QWidget* parent) -> QDialog* { return new TfrmCompany(c, parent); });
}
