#pragma once

#include "remote_client/reference/Reference_Description.h"

// Extensions (list window frmExtensions, dialog frmAddEdit_Extension), with
// their extension budgets.
const Reference_Description& Extensions_Description();

// The department drop-down that extensions and PIN numbers share.
Reference_Field Department_Lookup();
