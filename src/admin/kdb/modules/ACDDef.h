// The call-group configuration's working copy: the editable copy of the Acd module's
// `acd_groups` with a snapshot of the last load, save or merge; loading, saving inside the
// caller's transaction, and the merge of another administrator's group changes.
#pragma once

#include "ACDServiceRefs.h"
#include "KDBMirror_Acd.h"

#include <memory>
#include <vector>

struct TransactionDescription;

namespace KDB_Acd {

// System-service kinds that have a group record.
enum : int { kServiceOperator = 0, kServiceACD = 3, kServiceHuntGroup = 9, kServiceAdvancedACD = 10 };
bool IsACDServiceKind(int kind);


class TVelmACDConfig {
public:
  TVelmACDConfig();
  ~TVelmACDConfig();
  TVelmACDConfig(const TVelmACDConfig&) = delete;
  TVelmACDConfig& operator=(const TVelmACDConfig&) = delete;

  TACDConfig* ACDConfig() const { return FACDConfig.get(); }
  TACDConfig* OriginalACDConfig() const { return FOriginalACDConfig.get(); }

  // Reloads the module and takes a copy; a library error is shown and answers false.
  bool Velm_LoadConfig();
  // Queues the editable copy in the caller's open transaction; a library error is shown and
  // answers false (the snapshot then stays).
  bool Velm_SaveConfig(const TransactionDescription& transaction);
  // Reads the system's current configuration and merges its changed groups into the editable
  // copy; a library error is shown and changes nothing.
  void MergeACDConfigs(const std::vector<TACDServiceRef>& services);
  void MergeACDConfigs(const TVelmSystemServiceList& services) { MergeACDConfigs(ACDServiceRefs(services)); }
  // The merge on a configuration already read.
  void InternalMergeACDConfigs(const TACDConfig& newConfig, const std::vector<TACDServiceRef>& services);
  // Removes the groups whose service is not a call-group service of `services`.
  void DeleteUnreferencedGroups(const std::vector<TACDServiceRef>& services);

  TACDGroup* GetACDGroupByServiceID(const ::DB_ID& id) const;
  TACDGroup* GetOriginalGroupByServiceID(const ::DB_ID& id) const;

private:
  std::unique_ptr<TACDConfig> FACDConfig;
  std::unique_ptr<TACDConfig> FOriginalACDConfig;
};

}  // namespace KDB_Acd
