// The area's small tool windows, registered with the window registry by class name at start-up.
#include "PhoneLookup.h"

namespace {

const bool kPhoneServicesToolsRegistered = [] {
  RegisterPhoneLookup();
  return true;
}();

}  // namespace
