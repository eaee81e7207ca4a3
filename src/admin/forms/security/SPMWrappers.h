// The UI-test wrappers of the security policy window and its node dialogs.
#pragma once

namespace SPM {

// Registers the wrappers (at start-up).
void RegisterSPMWrappers();

}  // namespace SPM
