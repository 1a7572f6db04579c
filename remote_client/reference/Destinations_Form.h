#pragma once

#include "remote_client/reference/Reference_Description.h"

// The call directory (list window frmDestinations, dialog
// frmAdd_Edit_Destinations).
const Reference_Description& Destinations_Description();

// How a number may be shown: for a private number its last `digits`
// characters become "x" (all of it when it is not longer), else the number.
QString Show_PhoneNumber(const QString& number, bool isPrivate, int digits);
