// The area's start-up: the policy module is registered so that the module singleton is made as
// the class that also holds the policy tables.
#include "forms/security/SPMDb.h"

namespace {

const bool kSecurityRegistered = [] {
  SPM::RegisterSPMDbModule();
  return true;
}();

}  // namespace
