#pragma once

#include "remote_client/reference/Reference_Description.h"

// Account codes (list window frmAccountCodes, dialog frmAddEdit_AccountCodes).
const Reference_Description& Account_Code_Description();
