#pragma once

#include "remote_client/reference/Reference_Description.h"

// Carriers' bills imported (list window frmBills), level 9: the bills with
// their lines and totals, Import (frmImport_Bill), Delete, the formats
// window, and the reconciliation report of the chosen bill where the
// program has that report ("bill-check").
const Reference_Description& Bills_Description();
