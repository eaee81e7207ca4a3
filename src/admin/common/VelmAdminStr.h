// Shared display texts of VelmAdmin's windows.
#pragma once

#include "AdminKitExport.h"

#include <QString>

// The caption followed by " (Read Only)" when the window opens without edit rights.
VELM_ADMINKIT_EXPORT QString GetFormCaption(const QString& caption, bool editable);
