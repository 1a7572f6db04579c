#pragma once

#include "remote_client/reference/Reference_Description.h"

// Divisions (list window frmDivision, dialog frmAddEdit_Divisions).
const Reference_Description& Division_Description();
