// The user-device assignment: the working copy of the associations with the window's rules
// (limits, the confirmation when a device has other users, filters, tracking order, merging of
// assignments applied elsewhere, Apply), and the confirmation dialog.
#pragma once

#include "core/MessageDlg.h"

#include "common/VelmTypes.h"

#include <functional>
#include <memory>
#include <vector>

class QRadioButton;
class QPushButton;
class TVelmUserDevAssList;
struct TVelmUserDevAssAction;

// "This device is already assigned to one or more different users."
class TdlgUserDevAssignConfirm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgUserDevAssignConfirm(QWidget* parent = nullptr);
  // 0 checks "remove the other assignments", 1 "leave them".
  void InitDialog(int index);
  int ChoiceIndex() const;

  QRadioButton *rbRemoveAss, *rbLeaveAss;
  QPushButton *btOk, *btCancel;
};

// The filters of both sides.
enum TAssignFilter : int { afAll = 0, afAssigned = 1, afFree = 2 };
// The track kind option.
enum TAssignFormTracking : int { aftNothing = 0, aftDevices = 1, aftUsers = 2 };

class TUserDevAssignModel {
public:
  TUserDevAssignModel();
  ~TUserDevAssignModel();

  // Copies the central associations (links and queue) into the working copy; changes are dropped.
  void Load(const TVelmUserDevAssList& central);
  TVelmUserDevAssList& Edited() const { return *FEdited; }
  bool AssocsChanged() const { return FAssocsChanged; }

  bool UserPasses(const DB_ID& user, TAssignFilter filter) const;
  bool DevicePasses(const DB_ID& device, TAssignFilter filter) const;

  // Assigns a device to a user. `userCount` is the number of users in the window. When the device
  // has other users `confirm` is asked with the last choice (0 remove them, 1 keep them) and
  // answers false for Cancel or true with the choice. Returns the error shown, empty when it
  // assigned or was cancelled.
  QString Assign(const DB_ID& user, const DB_ID& device, int userCount,
                 const std::function<bool(int& choice)>& confirm);
  // Removes the association; false when there was none.
  bool Free(const DB_ID& user, const DB_ID& device);
  int ConfirmChoice() const { return FConfirmDlgRbIndex; }

  // Rows (object ids in grid order) with the associated ids brought to the top, k-th associated
  // id to row k, in the working copy's order.
  static void BringToTop(std::vector<DB_ID>& rows, const std::vector<DB_ID>& associated);
  // The picture state of a row: 0 associated with the other side's current object (only while
  // tracking it), 1 associated with anything, 2 free.
  int UserState(const DB_ID& user, const DB_ID& currentDevice, bool tracking) const;
  int DeviceState(const DB_ID& device, const DB_ID& currentUser, bool tracking) const;

  // Another list's applied assignments: replayed onto unapplied changes; on a clash, or without
  // changes, the working copy becomes the central list. True when a clash discarded changes.
  // `sender` names the list that sent them (this window's own are ignored); `applied` is none
  // when they are no longer known, which counts as a clash.
  bool MergeApplied(const void* sender, const std::vector<TVelmUserDevAssAction>* applied,
                    const TVelmUserDevAssList& central);

  // Sends the queued actions in one transaction (progress: one step per queued action) and copies
  // the working copy into the central list. A communication error ends it silently (false); a
  // server-library error is shown and the working copy reloaded from the central list (false).
  bool Apply(TVelmUserDevAssList& central, QWidget* owner);

  static constexpr int kMaxDevicesPerUser = 8;
  static constexpr int kAssociationsPerUser = 4;

private:
  std::unique_ptr<TVelmUserDevAssList> FEdited;
  bool FAssocsChanged = false;
  int FConfirmDlgRbIndex = 0;
};
