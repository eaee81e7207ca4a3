// Precompiled for the window areas: the Qt set and the server records, whose generated headers
// must be read first with their prefixed names (see core/ServerRecords.h).
#pragma once
#include "VelmQtPch.h"
#include "core/ServerRecords.h"
