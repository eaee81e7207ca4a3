// The route targets a dial-plan source or destination is picked from, by route kind, with the
// texts that also show an existing route.
#pragma once

#include "kdb/modules/CallRouting.h"

#include <QStringList>

#include <memory>
#include <set>
#include <utility>
#include <vector>

// What the route list needs of a PSTN adapter (PCM, FXO or BRI voice groups): the branch slaves
// and each node's groups that may serve as a route.
class IRoutePSTNAdapter {
public:
  struct Group {
    std::int32_t Number = 0;
    bool KosherAsSource = false, KosherAsDestination = false;
  };
  virtual ~IRoutePSTNAdapter() = default;
  // The number of branch slaves (node indexes run from -1, the local node, to this less one).
  virtual int GetNodeCount() const = 0;
  virtual std::int32_t GetNodeIdByIdx(int index) const = 0;
  virtual std::vector<Group> Groups(int nodeIndex) const = 0;
};
// The adapters of the three kinds (rtVoiceGroupPCM, rtVoiceGroupFXO, rtVoiceGroupBRI); none until
// they are set, and then no voice group is listed.
void SetRoutePSTNAdapter(KDB_CallRouting::TRouteType kind, std::shared_ptr<IRoutePSTNAdapter> adapter);
std::shared_ptr<IRoutePSTNAdapter> RoutePSTNAdapter(KDB_CallRouting::TRouteType kind);

using TRouteGroupsSet = std::set<KDB_CallRouting::TRouteType>;

class TRouteList {
public:
  TRouteList();
  ~TRouteList();
  TRouteList(const TRouteList&) = delete;
  TRouteList& operator=(const TRouteList&) = delete;

  void FillRouteList(const TRouteGroupsSet& kinds, bool forExternal);
  void FillEmergencyRoutes();
  void ClearRouteList() { FRoutes.clear(); }
  void ReloadExternal();
  QStringList Texts() const;
  int Count() const { return int(FRoutes.size()); }
  const KDB_CallRouting::TRoute* Route(int i) const { return FRoutes.at(size_t(i)).second.get(); }
  // The route of a text; null when none.
  const KDB_CallRouting::TRoute* RouteOfText(const QString& text) const;
  const QStringList& ExternalPlans() const { return FExtDialPlans; }
  static QString GetRouteAsText(const KDB_CallRouting::TRoute& route, bool forSource, bool forExternal);

  static const TRouteGroupsSet& SourceSet();
  static const TRouteGroupsSet& DestinationSet();
  static const TRouteGroupsSet& UnrecognisedSet();
  static const TRouteGroupsSet& EmergencySet();

private:
  void Append(std::unique_ptr<KDB_CallRouting::TRoute> route, bool forSource, bool forExternal);
  std::vector<std::pair<QString, std::unique_ptr<KDB_CallRouting::TRoute>>> FRoutes;
  QStringList FExtDialPlans;
};
