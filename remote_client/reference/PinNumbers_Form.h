#pragma once

#include "remote_client/reference/Reference_Description.h"

// PIN numbers (list window frmPinNumbers, dialog frmAdd_Edit_PinNumbers),
// with their PIN budgets.
const Reference_Description& PinNumbers_Description();
