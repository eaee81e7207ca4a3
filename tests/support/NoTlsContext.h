// The library's TLS context replaced, for a scope, by one for a suite the TLS library refuses:
// none is left and the reason is recorded, as when ADLL_Init could not start the TLS layer. The
// tunnel's own context comes back at the end.
//
// Where the library is linked statically a velmsim in the same process shares the context:
// start it before, since its start makes the tunnel's context again.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "uilib/LibAGlobal.h"

// The fixed start of the library's reason for the suite below.
inline constexpr char kNoSuchSuiteReason[] =
    "the TLS library offers no anonymous Diffie-Hellman suite (ADH-NO-SUCH, TLS 1.0): ";

class NoTlsContext {
 public:
  NoTlsContext() {
    char why[512] = {};
    if (tls_context_reset("ADH-NO-SUCH", why, sizeof why)) ADD_FAILURE() << "the TLS library took ADH-NO-SUCH";
    reason_ = why;
  }
  ~NoTlsContext() {
    char why[512] = {};
    if (!tls_context_reset(nullptr, why, sizeof why))
      ADD_FAILURE() << "the tunnel's TLS context did not come back: " << why;
  }
  NoTlsContext(const NoTlsContext&) = delete;
  NoTlsContext& operator=(const NoTlsContext&) = delete;

  // The reason the library recorded.
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};
