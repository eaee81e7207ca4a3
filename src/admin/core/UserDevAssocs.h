// User-device links of the central lists and the queue of assign/unassign actions that an
// edited copy sends on Apply (cleaned of actions that cancel each other first).
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"
#include "common/VelmTypes.h"
#include "core/DBMgrConnection.h"

#include <deque>
#include <memory>
#include <vector>

struct TVelmUserDevAssociation {
  DB_ID UserId;
  DB_ID DeviceID;
};

struct TVelmUserDevAssAction : TVelmUserDevAssociation {
  IPC_DBMgr::UserDeviceAssocActionKind Action = IPC_DBMgr::udakAssign;
  // Same pair, other kind.
  bool IsUndo4(const TVelmUserDevAssAction& other) const;
  void Velm_Perform() const;
};

class TVelmUserDevAssActionQueue {
public:
  void Push(const TVelmUserDevAssAction& a) { FItems.push_back(a); }
  void Push(const DB_ID& user, const DB_ID& device, IPC_DBMgr::UserDeviceAssocActionKind kind) {
    Push(TVelmUserDevAssAction{{user, device}, kind});
  }
  int Count() const { return int(FItems.size()); }
  const TVelmUserDevAssAction& operator[](int i) const { return FItems.at(size_t(i)); }
  void Clear() { FItems.clear(); }
  // Drops every pair of actions that undo each other (whatever stands between them).
  void CleanUp();
  bool FlushUser(const DB_ID& user);
  bool FlushDevice(const DB_ID& device);
  void ReplaceUserId(const DB_ID& oldId, const DB_ID& newId);
  void ReplaceDeviceId(const DB_ID& oldId, const DB_ID& newId);
  // Sends the queue oldest first; what was sent goes to `sent`. A failure stops and passes on,
  // leaving the rest queued.
  void Velm_PerformActions(std::vector<TVelmUserDevAssAction>& sent);

private:
  std::deque<TVelmUserDevAssAction> FItems;
};

class TVelmUserDevAssList {
public:
  int Count() const { return int(FItems.size()); }
  const TVelmUserDevAssociation& operator[](int i) const { return FItems.at(size_t(i)); }
  std::vector<DB_ID> GetDevIdsByUserID(const DB_ID& user) const;
  std::vector<DB_ID> GetUserIdsByDevID(const DB_ID& device) const;
  bool IsUserAssociated(const DB_ID& user) const;
  bool IsDeviceAssociated(const DB_ID& device) const;
  int GetAssociationIndex(const DB_ID& user, const DB_ID& device) const;
  bool IsAssociationExists(const DB_ID& user, const DB_ID& device) const {
    return GetAssociationIndex(user, device) >= 0;
  }
  // -1 when already linked; else the new link's index.
  int AddAssociation(const DB_ID& user, const DB_ID& device, bool queueAction);
  bool DeleteAssociation(const DB_ID& user, const DB_ID& device, bool queueAction);
  // Unlinks every user of the device, last link first, queuing the actions.
  bool DeleteAssociation(const DB_ID& device);
  // Remove without queuing, and drop the queued actions of the device (user).
  int RemoveDevAssociations(const DB_ID& device);
  int RemoveUsrAssociations(const DB_ID& user);
  void UpdateUserId(const DB_ID& oldId, const DB_ID& newId);
  void UpdateDeviceId(const DB_ID& oldId, const DB_ID& newId);
  int ChangesCount() const { return FActions.Count(); }
  void CleanUp() { FActions.CleanUp(); }
  const TVelmUserDevAssActionQueue& Actions() const { return FActions; }
  const std::vector<TVelmUserDevAssAction>& SubmittedActions() const { return FSubmitted; }
  void Clear() { FItems.clear(); }
  // The actions announced with that number by a copy cloned into this list (the second
  // parameter of VELM_USER_DEV_ASSOC_CHANGE); none when unknown or long gone. The first
  // parameter names the sending copy only: it may be freed before the message is served.
  const std::vector<TVelmUserDevAssAction>* AnnouncedActions(qintptr serial) const;

  void Velm_GetUserDevAssList();
  void Velm_SubmittChanges();
  // Copies links and queued actions into target; copying into the global list announces the
  // submitted actions to the other windows.
  TVelmUserDevAssList& Clone(TVelmUserDevAssList& target) const;
  // Folds another list's sent actions into this edited copy; false at the first that clashes.
  bool MergeWithActionList(const std::vector<TVelmUserDevAssAction>& actions);
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r);

private:
  std::vector<TVelmUserDevAssociation> FItems;
  TVelmUserDevAssActionQueue FActions;
  std::vector<TVelmUserDevAssAction> FSubmitted;
  // What copies cloned into this list sent, by announcement number, the latest last.
  struct TAnnouncement {
    qintptr Serial;
    std::vector<TVelmUserDevAssAction> Actions;
  };
  std::deque<TAnnouncement> FAnnounced;
};
