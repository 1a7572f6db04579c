#pragma once

#include "remote_client/reference/Reference_Description.h"

// Alert rules (list window frmAlertRules, dialog frmAddEdit_AlertRules): a
// rule's name, whether it is on, its kind, and the parameters of that kind,
// the dialog showing those of the kind chosen.
const Reference_Description& Alert_Rules_Description();
