#pragma once

#include "remote_client/reference/Reference_Description.h"

// Carriers' bill formats (list window frmBillFormats, dialog
// frmAddEdit_BillFormats), level 9: how a carrier writes its call detail
// file, described once by name.
const Reference_Description& Bill_Formats_Description();
