// The node tree's view of a PSTN window's adapter: the tree sets the filter here and the window
// hands it on to the adapter.
#pragma once

#include "AdapterPSTN.h"
#include "core/velmsSelect.h"

#include <functional>

class TPSTNNodeBridge : public TPSTNNodeAdapter {
public:
  explicit TPSTNNodeBridge(TCommonPSTNAdapter& adapter) : FAdapter(adapter) {}
  int NodeCount() const override { return FAdapter.NodeCount(); }
  TErrorLevel NodeErrorLevel(int nodeId) const override {
    if (!FAdapter.HasNode(nodeId)) return elNone;
    const TKDBObject* config = FAdapter.KDBObjectByNodeId(nodeId);
    return config ? config->MaxErrorLevel() : elNone;
  }
  // The tree chose a node (or all of them).
  void Apply() {
    FAdapter.SetFilterId(FilterId);
    FAdapter.SetFiltered(Filtered);
  }
  void Follow() {
    FilterId = FAdapter.FilterId();
    Filtered = FAdapter.Filtered();
  }

private:
  TCommonPSTNAdapter& FAdapter;
};
