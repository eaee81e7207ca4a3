// The logged-in administrator's password change.
#pragma once

#include "platform/VelmExport.h"

// Each text is taken up to 95 characters; a refusal is reported to the host as a logical error
// with the system's reason.
VELM_EXTERN_C_API void DMC_AdminChangeNetAdminPassword(const char* oldPassword, const char* newPassword);
