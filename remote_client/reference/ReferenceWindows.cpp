/*
 * Registers the division and department windows by class name, both as a TReference_List that
 * differs only in its description.
 */
#include "remote_client/reference/ReferenceWindows.h"

#include "remote_client/reference/Departments_Form.h"
#include "remote_client/reference/Division_Form.h"
#include "remote_client/reference/ReferenceList.h"
#include "remote_client/startup/AppContext.h"

namespace {

void add(AppContext& context, const char* windowClass,
         const Reference_Description& (*description)()) {
    // Only the function pointer is captured, so a description is first asked for when its window
    // is created.
    context.Windows.add(QString::fromLatin1(windowClass),
                        [description](AppContext& c, QWidget* parent) -> QDialog* {
                            return new TReference_List(c, description(), parent);
                        });
}

}  // namespace

void Register_Reference_Windows(AppContext& context) {
    add(context, "TfrmDivision", &Division_Description);
    add(context, "TfrmDepartments", &Departments_Description);
}
