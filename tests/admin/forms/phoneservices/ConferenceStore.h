// Stores the first conference server's main number and slots as another administrator would.
#pragma once

#include "IPC_Transaction.h"
#include "kdb/modules/ConfigurationModules.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#undef slots

// `refreshAfter`: the module reads the stored servers back at once instead of waiting for the
// change notice.
inline void storeConferenceServer(const QString& ext, const QString& did,
                                  const std::vector<std::pair<QString, QString>>& slots, bool refreshAfter) {
  namespace K = KDB_ConfServerSettings;
  auto& m = ConfServerSettingsModule();
  m.RefreshAll();
  std::unique_ptr<K::ConfServers> c(m.Clone_conf_servers());
  if (c->servers->Count() == 0) c->servers->Add(K::TConfServerConfig::CreateInstance(c.get()));
  K::TConfServerConfig* server = c->servers->GetItem(0);
  server->main_num->extension = ext;
  server->main_num->DID = did;
  server->ConfID_Length = 4;
  server->slots->Clear();
  int port = 0;
  for (const auto& [e, d] : slots) {
    auto* slot = K::TSlotRecord::CreateInstance(server);
    slot->port_id = ++port;
    slot->pair->extension = e;
    slot->pair->DID = d;
    server->slots->Add(slot);
  }
  TransactionDescription t = StartTransaction();
  m.QueueForUpdate(t, {c.get()});
  CommitTransaction();
  if (refreshAfter) m.RefreshAll();
}
