// The "System Clock" window and its frame: the node's clock beside the PC's, the node's time set
// by hand (local time or GMT) or from the PC's clock, and the node's NTP servers; a change takes
// effect through a restart of the system, which the window asks for and starts. As a page of the
// setup wizard the window asks for no restart: the wizard's finish stores the page and restarts
// the system once.
#pragma once

#include "SystemTime.h"
#include "core/InitialWizardFrm.h"

#include <QWidget>

#include <functional>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QTimer;

class TFrameSystemTime : public QWidget {
  Q_OBJECT
public:
  explicit TFrameSystemTime(QWidget* parent = nullptr);

  QLabel *lblVelmLocal, *lblVelmUTC, *lblVelmTimeZone, *lblPCLocal, *lblPCUTC, *lblPCTimeZone;
  QPushButton *btSetLocalSystemTime, *btSetUTCSystemTime, *btSyncWithPC, *btAdd, *btModify, *btDelete;
  QDateEdit *dtLocalDate, *dtUTCDate;
  QTimeEdit *dtLocalTime, *dtUTCTime;
  QListWidget* lbNTPServers;
  QTimer* tmTick;

  int Velmnode_id() const { return FNode; }
  void SetVelmnode_id(int id);
  void InitSystemTimeFrame();
  bool GetVelmTime();
  bool SetSystemClock(TTypeOfTimeCorrection kind, int node);
  bool SetNTPServers();
  // A new time zone for the node (its name as the system lists it); shown at once and sent by
  // SendTimeZone. The zone the node has already changes nothing.
  void SetTimeZone(const QString& zone);
  // Sends a changed time zone to the frame's node and shows the zone the node then reports;
  // false when the node did not take it (the change stays pending).
  bool SendTimeZone();
  bool IsTimeZoneChanged() const { return FZoneChanged; }
  QString TimeZone() const { return FZoneChanged ? FNewZone : FVelmZone; }
  void dtLocalTimeChange();
  void dtUTCTimeChange();
  // Takes the pickers of the side being edited (GMT when it is, else local) and answers which.
  TTypeOfTimeCorrection TakeEditedTime();
  void btSyncWithPCClick();
  void DiscardChangesDummy();
  void AddServer();
  void ModifyServer();
  void DeleteServer();
  void EnterLocalEdit();
  void EnterUTCEdit();

  // A wizard page's frame: the time buttons stay enabled, a refused or failed time setting is
  // reported without a reload, no restart follows a save, and the PC's time is taken as a GMT edit
  // that the wizard's finish sets.
  bool WizardMode() const { return FWizardMode; }
  void SetWizardMode(bool on) { FWizardMode = on; }
  bool IsNTPServersChanged() const { return FNTPChanged; }
  void SetNTPServerModified(bool changed);
  bool IsUTCTimeChanged() const { return FUTCChanged; }
  bool IsLocalTimeChanged() const { return FLocalChanged; }
  // Cleared on every reload and when GMT editing starts.
  bool IsSyncToPCSelected() const { return FSyncToPC; }
  // The reading: the node's times, the PC time of the answer and the stored round trip.
  const QDateTime& VelmTime() const { return FReading.VelmTime; }
  const QDateTime& VelmUTCTime() const { return FReading.VelmUTCTime; }
  const QDateTime& WhenVelmTimeRequested() const { return FReading.WhenVelmTimeRequested; }
  qint64 RoundTripMs() const { return FReading.RoundTripMs; }
  // The value being set, valid at the PC time WhenCorrected.
  const QDateTime& CorrectedLocalTime() const { return FCorrectedLocal; }
  const QDateTime& CorrectedUTCTime() const { return FCorrectedUTC; }
  const QDateTime& WhenCorrected() const { return FWhenCorrected; }
  bool IsLocalTimeInEditMode() const { return FLocalEdit; }
  bool IsUTCTimeInEditMode() const { return FUTCEdit; }
  void LeaveEditModes();
  const TNTPServerList& Servers() const { return FServers; }
  std::function<void()> OnModified;
  // A PC clock for tests; the current time by default.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

private:
  void Tick();
  void FillNTPList();
  void SetNTPButtons();
  void SetTimeButtons();
  void SetTimeButtonsEnabled(bool on);
  void ShowVelmZone();
  int FNode = -1;
  QString FVelmZone, FNewZone;  // as the node reported it; the one to send
  bool FZoneChanged = false;
  bool FReadOK = false;
  bool FNTPChanged = false, FLocalChanged = false, FUTCChanged = false;
  bool FLocalEdit = false, FUTCEdit = false;
  bool FFilling = false;
  bool FWizardMode = false;
  bool FSyncToPC = false;
  TClockReading FReading;
  QDateTime FCorrectedLocal, FCorrectedUTC, FWhenCorrected;
  TNTPServerList FServers;
};

class TfrmSystemClock : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TfrmSystemClock(QWidget* owner = nullptr);
  ~TfrmSystemClock() override;

  TFrameSystemTime* FrameSystemTime = nullptr;

  bool IsModified() const { return FModified; }
  bool ReadOnly() const { return FReadOnly; }
  void Reload();
  // The button's action: the save of the time or of the NTP list; on its own the window closes
  // once the system restarts.
  void Apply() { ApplyChanges(); }
  // Close, or with changes "Discard Changes?" and a reload (the base's behaviour).
  void CloseCancelClick();
  void ApplyPermissions();

  bool GetReadOnly() override;
  bool CanApply() override;
  bool IsSomethingChanged() override { return FModified; }
  void InitLoad() override { Reload(); }
  bool CheckData(bool quiet) override;
  // No transaction of its own: the clock and the NTP list live on the system itself.
  void ApplyChanges() override;
  // On its own: sets the time or stores the NTP list after the restart question. In wizard mode
  // the page's values wait for AfterSave, after the wizard's commit.
  void SaveData(const TransactionDescription& transaction) override;
  void AfterSave() override;
  void AdjustControls() override;

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  // The wizard's page keeps no placement of its own.
  bool FKeepPlacement = true;

private:
  void SetModified(bool modified);
  void StoreWizardPage();
  bool FModified = false;
  bool FSilent = false;
  bool FReadOnly = false;
  bool FSimulator = false;
};

// The setup wizard's page: the same window as a dialog of its own, centred on the main window.
class TfrmSystemClockModal : public TfrmSystemClock {
  Q_OBJECT
public:
  explicit TfrmSystemClockModal(QWidget* owner = nullptr);

protected:
  void showEvent(QShowEvent* e) override;

private:
  bool FCentred = false;
};
