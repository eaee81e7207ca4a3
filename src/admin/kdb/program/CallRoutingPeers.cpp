// The central lists' answers to the call-routing checks: the users' DIDs and extensions (and,
// once the central lists hold them, the system services').
#include "core/CentralLists.h"
#include "core/VelmUsers.h"

#include "CallRoutingSites.h"

namespace {

using namespace KDB_CallRouting;

class TCentralListPeers final : public TCallRoutingPeers {
public:
  void CollectDIDs(const TFile& file) const override {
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
  bool HasServiceWithExtension(const QString&) const override { return false; }
};

const bool kInstalled = [] {
  static const TCentralListPeers peers;
  SetCallRoutingPeers(&peers);
  return true;
}();

}  // namespace
