// The central lists' answers to the call-routing objects: the DIDs and extensions of the system
// services and the users, the service a route names and a user's phones.
#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"

#include "CallRoutingSites.h"

namespace {

using namespace KDB_CallRouting;

class TCentralListPeers final : public TCallRoutingPeers {
public:
  void CollectDIDs(const TFile& file) const override {
    if (const TVelmSystemServiceList* services = CentralLists().SystemServices)
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        if (s->InternalObjectState() == iosDeleted) continue;
        file(s->DID(), s, TLocations::TDIDOwnerKind::Service, s->PlanName);
        file(s->FaxDID, s, TLocations::TDIDOwnerKind::Service, s->PlanName);
      }
    const TVelmUserList* users = CentralLists().VelmUsers;
    if (!users) return;
    for (int i = 0; i < users->Count(); ++i) {
      const TVelmUser* u = users->VelmUsers(i);
      if (u->InternalObjectState() == iosDeleted) continue;
      file(u->DID, u, TLocations::TDIDOwnerKind::User, u->UniqueID);
      file(u->FaxDID, u, TLocations::TDIDOwnerKind::User, u->UniqueID);
    }
  }
  bool HasNativeUserWithExtension(const QString& extension) const override {
    const TVelmUserList* users = CentralLists().VelmUsers;
    if (!users) return false;
    const QString e = extension.left(8);
    for (int i = 0; i < users->Count(); ++i) {
      const TVelmUser* u = users->VelmUsers(i);
      if (!u->IsAlien() && u->StrippedExtension().compare(e, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
  }
  bool HasServiceWithExtension(const QString& extension) const override {
    const TVelmSystemServiceList* services = CentralLists().SystemServices;
    return services && services->HasServiceWithExtension(extension.left(8));
  }
  // Auto attendants show as such, with their plan's name.
  std::optional<TSystemServiceRef> SystemService(const DB_ID& id) const override {
    const TVelmSystemServiceList* services = CentralLists().SystemServices;
    const TVelmSystemService* service = services ? services->GetServiceById(id) : nullptr;
    if (!service) return std::nullopt;
    return TSystemServiceRef{service->ServiceType == stAA, service->PlanName};
  }
  std::optional<TUserPhones> UserPhones(const DB_ID& id) const override {
    const TVelmUserList* users = CentralLists().VelmUsers;
    const TVelmUser* user = users ? users->GetVelmUserByUserId(id) : nullptr;
    if (!user) return std::nullopt;
    return TUserPhones{user->HomePhone, user->CellPhone};
  }
};

const bool kInstalled = [] {
  static const TCentralListPeers peers;
  SetCallRoutingPeers(&peers);
  return true;
}();

}  // namespace
