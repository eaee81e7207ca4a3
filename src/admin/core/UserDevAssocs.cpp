/*
 * Keeps the links between users and devices together with a queue of the changes still to be sent.
 * Edits on a copy change its links at once and, if asked to, push an action; Velm_SubmittChanges
 * then sends the queue and remembers what was sent. Cloning that copy into the central list
 * announces the sent actions to all windows, which fetch them by serial number and can merge them
 * into their own copies without queuing them again. Users and devices deleted elsewhere are
 * removed with their links and their queued actions.
 */
#include "core/UserDevAssocs.h"

#include "common/VelmStatedObject.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"

#include <cstring>

namespace {
// Announcements kept for windows that have not yet served theirs.
constexpr size_t kAnnouncementsKept = 256;
// Raised before use, so the first announcement has serial 1.
qintptr g_lastAnnouncement = 0;

// Both parts must agree: box 1, id 5 and box 2, id 5 are different objects.
bool same(const DB_ID& a, const DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }
}  // namespace

// True for an assign and an unassign of the same pair, in whichever order they stand.
bool TVelmUserDevAssAction::IsUndo4(const TVelmUserDevAssAction& o) const {
  return same(UserId, o.UserId) && same(DeviceID, o.DeviceID) && Action != o.Action;
}

void TVelmUserDevAssAction::Velm_Perform() const {
  IPC_DBMgr::UserDeviceAssocAction a;
  a.Association.UserId = Rec(UserId);
  a.Association.DeviceID = Rec(DeviceID);
  a.ActionKind = Action;
  PerformUserDeviceAssocAction(a);
}

// Drops pairs of actions that cancel each other. From assign U1-D1, assign U2-D1, unassign U1-D1
// only assign U2-D1 is left. The order of the remaining actions does not change.
void TVelmUserDevAssActionQueue::CleanUp() {
  std::vector<TVelmUserDevAssAction> l(FItems.begin(), FItems.end());
  FItems.clear();
  size_t i = 0;
  while (i + 1 < l.size()) {
    size_t j = i + 1;
    while (j < l.size() && !l[i].IsUndo4(l[j])) ++j;
    if (j < l.size()) {
      // The later one goes first; erasing i before it would shift j by one. Afterwards i stays, as
      // the next action has moved into its place.
      l.erase(l.begin() + std::ptrdiff_t(j));
      l.erase(l.begin() + std::ptrdiff_t(i));
      // One step for each dropped action. With the step per sent action in Velm_PerformActions,
      // the progress adds up to the length of the queue before the clean-up.
      ProgressStepIt();
      ProgressStepIt();
    } else {
      ++i;
    }
  }
  FItems.assign(l.begin(), l.end());
}

// Forgets the user's unsent actions; true if there were any.
bool TVelmUserDevAssActionQueue::FlushUser(const DB_ID& user) {
  const auto n = FItems.size();
  std::erase_if(FItems, [&](const TVelmUserDevAssAction& a) { return same(a.UserId, user); });
  return FItems.size() != n;
}

bool TVelmUserDevAssActionQueue::FlushDevice(const DB_ID& device) {
  const auto n = FItems.size();
  std::erase_if(FItems, [&](const TVelmUserDevAssAction& a) { return same(a.DeviceID, device); });
  return FItems.size() != n;
}

// Queued actions hold ids of their own, so they have to be renamed along with the links, or they
// would be sent under the old id.
void TVelmUserDevAssActionQueue::ReplaceUserId(const DB_ID& o, const DB_ID& n) {
  for (auto& a : FItems)
    if (same(a.UserId, o)) a.UserId = n;
}

void TVelmUserDevAssActionQueue::ReplaceDeviceId(const DB_ID& o, const DB_ID& n) {
  for (auto& a : FItems)
    if (same(a.DeviceID, o)) a.DeviceID = n;
}

// Sends the actions in the order they were queued. An action leaves the queue only after it was
// performed and noted in sent, so if one throws, it and those behind it are still queued.
void TVelmUserDevAssActionQueue::Velm_PerformActions(std::vector<TVelmUserDevAssAction>& sent) {
  CleanUp();
  sent.clear();
  while (!FItems.empty()) {
    FItems.front().Velm_Perform();
    sent.push_back(FItems.front());
    FItems.pop_front();
    ProgressStepIt();
  }
}

std::vector<DB_ID> TVelmUserDevAssList::GetDevIdsByUserID(const DB_ID& user) const {
  std::vector<DB_ID> out;
  for (const auto& l : FItems)
    if (same(l.UserId, user)) out.push_back(l.DeviceID);
  return out;
}

std::vector<DB_ID> TVelmUserDevAssList::GetUserIdsByDevID(const DB_ID& device) const {
  std::vector<DB_ID> out;
  for (const auto& l : FItems)
    if (same(l.DeviceID, device)) out.push_back(l.UserId);
  return out;
}

bool TVelmUserDevAssList::IsUserAssociated(const DB_ID& user) const {
  for (const auto& l : FItems)
    if (same(l.UserId, user)) return true;
  return false;
}

bool TVelmUserDevAssList::IsDeviceAssociated(const DB_ID& device) const {
  for (const auto& l : FItems)
    if (same(l.DeviceID, device)) return true;
  return false;
}

int TVelmUserDevAssList::GetAssociationIndex(const DB_ID& user, const DB_ID& device) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (same(FItems[i].UserId, user) && same(FItems[i].DeviceID, device)) return int(i);
  return -1;
}

// Returns the index of the new link, or -1 if the pair is already linked, in which case nothing is
// queued either. Pass queue as false for changes the system already has.
int TVelmUserDevAssList::AddAssociation(const DB_ID& user, const DB_ID& device, bool queue) {
  if (IsAssociationExists(user, device)) return -1;
  FItems.push_back({user, device});
  if (queue) FActions.Push(user, device, IPC_DBMgr::udakAssign);
  return Count() - 1;
}

// Queues the unassign only if the link existed, so an unknown pair leaves both list and queue
// alone.
bool TVelmUserDevAssList::DeleteAssociation(const DB_ID& user, const DB_ID& device, bool queue) {
  const int at = GetAssociationIndex(user, device);
  if (at < 0) return false;
  FItems.erase(FItems.begin() + at);
  if (queue) FActions.Push(user, device, IPC_DBMgr::udakUnAssign);
  return true;
}

// Unlike RemoveDevAssociations, this queues an unassign for every link it removes, so the system
// learns of them.
bool TVelmUserDevAssList::DeleteAssociation(const DB_ID& device) {
  bool any = false;
  // Runs backwards, so an erased link shifts only those already visited.
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count() || !same(FItems[size_t(i)].DeviceID, device)) continue;
    // A copy, because the link it comes from is erased during the call.
    const DB_ID user = FItems[size_t(i)].UserId;
    // The call stands left of the or, so it runs for every link even when any is already true.
    any = DeleteAssociation(user, device, true) || any;
  }
  return any;
}

// For a device that no longer exists: its links and unsent actions vanish and no unassign is
// queued. Returns the number of links removed, not counting actions.
int TVelmUserDevAssList::RemoveDevAssociations(const DB_ID& device) {
  const auto n = FItems.size();
  std::erase_if(FItems, [&](const TVelmUserDevAssociation& l) { return same(l.DeviceID, device); });
  FActions.FlushDevice(device);
  return int(n - FItems.size());
}

int TVelmUserDevAssList::RemoveUsrAssociations(const DB_ID& user) {
  const auto n = FItems.size();
  std::erase_if(FItems, [&](const TVelmUserDevAssociation& l) { return same(l.UserId, user); });
  FActions.FlushUser(user);
  return int(n - FItems.size());
}

// Renames the id in the links and in the queue together, so the two keep agreeing.
void TVelmUserDevAssList::UpdateUserId(const DB_ID& o, const DB_ID& n) {
  for (auto& l : FItems)
    if (same(l.UserId, o)) l.UserId = n;
  FActions.ReplaceUserId(o, n);
}

void TVelmUserDevAssList::UpdateDeviceId(const DB_ID& o, const DB_ID& n) {
  for (auto& l : FItems)
    if (same(l.DeviceID, o)) l.DeviceID = n;
  FActions.ReplaceDeviceId(o, n);
}

// Replaces the links with those of the system. The queue is not touched, so unsent actions survive
// a reload.
void TVelmUserDevAssList::Velm_GetUserDevAssList() {
  FItems.clear();
  IPC_DBMgr::UserDeviceAssocList l;
  // Lets Release free the record even if the query throws before filling it.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    IPC_DBMgr::UserDeviceAssocList* l;
    ~Release() { IPC_DBMgr::UserDeviceAssocList_Free(l); }
  } release{&l};
  GetUserDeviceAssocList(l);
  FItems.reserve(l.List.len);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) FItems.push_back({Id(l.List.val[i].UserId), Id(l.List.val[i].DeviceID)});
}

void TVelmUserDevAssList::Velm_SubmittChanges() { FActions.Velm_PerformActions(FSubmitted); }

// Copies the links and the unsent actions, but not the list of sent ones. Only a copy into the
// central list, made after something was sent, is announced.
TVelmUserDevAssList& TVelmUserDevAssList::Clone(TVelmUserDevAssList& target) const {
  if (&target == this) return target;
  target.FItems = FItems;
  target.FActions = FActions;
  if (&target == CentralLists().UserDevAssocs && !FSubmitted.empty()) {
    // The message is posted: the sent actions travel as a copy kept by the target, since this
    // copy may be gone (a window reloading after its Apply) before the others read them.
    const qintptr serial = ++g_lastAnnouncement;
    target.FAnnounced.push_back({serial, FSubmitted});
    while (target.FAnnounced.size() > kAnnouncementsKept) target.FAnnounced.pop_front();
    // The first parameter merely identifies the sending copy and must not be followed, as that
    // copy may be gone. The serial leads to the actions through AnnouncedActions of the central
    // list.
    NotifyAllForms(VELM_USER_DEV_ASSOC_CHANGE, reinterpret_cast<qintptr>(this), serial);
  }
  return target;
}

// Null once the announcement has been pushed out: the 257th drops the first. The pointer leads
// into the kept entry and is valid only as long as that entry is.
const std::vector<TVelmUserDevAssAction>* TVelmUserDevAssList::AnnouncedActions(qintptr serial) const {
  for (const TAnnouncement& a : FAnnounced)
    if (a.Serial == serial) return &a.Actions;
  return nullptr;
}

// Applies actions that were already sent, hence without queuing. It stops at the first one that
// does not fit, such as an assign of a pair already linked; the actions before it stay applied, so
// false means this copy no longer matches.
bool TVelmUserDevAssList::MergeWithActionList(const std::vector<TVelmUserDevAssAction>& actions) {
  for (const auto& a : actions) {
    if (a.Action == IPC_DBMgr::udakAssign) {
      if (AddAssociation(a.UserId, a.DeviceID, false) == -1) return false;
    } else if (a.Action == IPC_DBMgr::udakUnAssign) {
      if (!DeleteAssociation(a.UserId, a.DeviceID, false)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Counts the links that disappear with deleted users and devices. A link whose user and device
// were both deleted counts once, because the pass over the users has already removed it.
void TVelmUserDevAssList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  for (xrpc_uint32_t i = 0; i < n->del_Users.List.len; ++i) r.Deleted += RemoveUsrAssociations(Id(n->del_Users.List.val[i]));
  for (xrpc_uint32_t i = 0; i < n->del_ResidentDevices.List.len; ++i)
    r.Deleted += RemoveDevAssociations(Id(n->del_ResidentDevices.List.val[i]));
}
