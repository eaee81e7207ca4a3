// The central lists' answers to the call-routing checks: the DIDs and extensions of the system
// services and the users.
#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"

#include "CallRoutingSites.h"

namespace {

using namespace KDB_CallRouting;

// Answers the call-routing checks from the central lists as they stand at the time of each call;
// it holds no data of its own.
class TCentralListPeers final : public TCallRoutingPeers {
public:
  void CollectDIDs(const TFile& file) const override {
    // A missing service list only skips this loop, and the users are still collected.
    if (const TVelmSystemServiceList* services = CentralLists().SystemServices)
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        if (s->InternalObjectState() == iosDeleted) continue;
        file(s->DID(), s, TLocations::TDIDOwnerKind::Service, s->PlanName);
        // Both numbers go to the callback unfiltered, even when empty, along with the owner and
        // its label: PlanName for a service, UniqueID for a user.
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
    // Only the first eight characters take part, so "123456789" is looked up as "12345678".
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
};

// Exists for its initialiser, which installs the peers during static initialisation without any
// explicit call. The object is a function-local static because its address is handed out and must
// stay valid after the lambda returns.
const bool kInstalled = [] {
  static const TCentralListPeers peers;
  SetCallRoutingPeers(&peers);
  return true;
}();

}  // namespace
