// The data manager's configuration transactions on the library's connection, for tests and test
// hosts: the same channel the configuration clients use.
#pragma once

#include <cstdint>

#include "IPC_DBMgr.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/DBMgr_Connection.h"

namespace config_test {

// Opens a transaction; false when the call failed (reported to the host).
inline bool start_transaction(TransactionDescription* t) {
  return run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDb(__FILE__, __LINE__)->admin().StartTransaction(t);
  });
}

// Commits the open transaction: the data manager's answer, or 1 when the call failed.
inline std::int32_t commit_transaction(bool silent = false) {
  std::int32_t result = 1;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_DBMgr::ChangeNotification n{};
    if (silent)
      h.GetDb(__FILE__, __LINE__)->admin().SilentCommitTransaction(&n);
    else
      h.GetDb(__FILE__, __LINE__)->admin().CommitTransaction(&n);
    result = n.Error;
  });
  return result;
}

}  // namespace config_test
