// The area's dialogs and their UI-test wrappers, registered at start-up.
#include "CallGroupsWrappers.h"

namespace {

const bool kCallGroupsRegistered = [] {
  RegisterCallGroupsWrappers();
  return true;
}();

}  // namespace
