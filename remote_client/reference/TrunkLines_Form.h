#pragma once

#include "remote_client/reference/Reference_Description.h"

// Trunk lines (list window frmTrunkLines): read only, no buttons but Close.
const Reference_Description& TrunkLines_Description();
