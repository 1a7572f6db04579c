#pragma once

#include "remote_client/reference/Reference_Description.h"

// Departments (list window frmDepartments, dialog frmAddEdit_Departments).
const Reference_Description& Departments_Description();
