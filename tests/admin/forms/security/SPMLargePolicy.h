// The policy of about 2,000 nodes that the security policy tests load: 20 networks of 49 hosts
// under each side's private part of a loaded tree, with the seeded nodes.
#pragma once

#include <cstdint>

#include <QString>

#include "forms/security/SPMNodes.h"

namespace spm_test {

// Adds the networks and hosts to `tree`; false when a side's private part is missing.
inline bool AddLargePolicy(SPM::TSPMNodeTree& tree) {
  for (const char* side : {"LAN\\Private", "WAN\\Private"}) {
    SPM::TSPMNode* p = tree.FindNode(QString::fromLatin1(side));
    if (!p) return false;
    for (int n = 0; n < 20; ++n) {
      auto* net = static_cast<SPM::TNetworkSPMNode*>(p->AddChildNode(KDB_SPMDb::TSPMNodeId::spmniNetwork));
      net->SetIP(0x0A000000u | std::uint32_t(n << 8));
      net->SetNML(24);
      for (int h = 0; h < 49; ++h)
        static_cast<SPM::THostSPMNode*>(net->AddChildNode(KDB_SPMDb::TSPMNodeId::spmniHost))
            ->SetIP(0x0A000000u | std::uint32_t(n << 8) | std::uint32_t(h + 1));
    }
  }
  return true;
}

}  // namespace spm_test
