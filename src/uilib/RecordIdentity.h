// Shared values and text forms of the record identities: the empty object id, the null database
// identity and its decimal text, and the successor of a user right.
#pragma once

#include "IPC_DBIdentity.h"
#include "IPC_Global.h"
#include "IPC_UserRights.h"

#include <string>

// The object id {0xFFFF, 0}; one process-wide object, built on the first call.
const TID& empty_TID();
// The null identity {0, -1}; one process-wide object, built on the first call.
const DB_ID& null_DB_ID();

// An identity from its text: null or empty text gives the null identity; "<box>.<db>" is read as
// two hexadecimal numbers; any other text as a signed 64-bit decimal whose high half is the box
// id and whose low half the database id. A text that is no such number gives the null identity.
DB_ID DB_IDFromText(const char* text);
// The 64-bit value (box id in the high half, database id as an unsigned low half) in decimal.
std::string DB_IDToText(const DB_ID& id);

// urNo becomes urYes, every other value urNo.
UserRightType SuccUserRightType(UserRightType right);
