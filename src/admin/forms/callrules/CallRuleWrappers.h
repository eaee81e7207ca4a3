// The UI-test wrappers of the call-rule dialogs and the account-code list.
#pragma once

// Registers the wrappers (also done once when the program starts).
void RegisterCallRuleWrappers();
