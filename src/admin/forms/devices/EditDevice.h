// The dialog that edits one device of the managed devices window's working copy in its plug-in's
// device frame; it sends nothing to the system.
#pragma once

#include <functional>
#include <cstdint>
#include <vector>

class TConflictDetails;

#include <memory>

#include "core/DPServants.h"
#include "core/DevicePluginCalls.h"
#include "core/MessageDlg.h"

class QPushButton;
class QWidget;
class TframeConflictLine;
struct TDeviceEditSession;

class TdlgEditDevice : public TVelmDialog, public IPluginFrameContainer {
  Q_OBJECT
public:
  explicit TdlgEditDevice(QWidget* parent = nullptr);
  ~TdlgEditDevice() override;

  // Shows the device's frame; false (after the error box) when the frame cannot be shown.
  bool InitEditDialog(TDeviceEditSession& session);
  // Another administrator changed the devices or profiles: the administrator is told, and the
  // dialog ends with Cancel.
  void ProcessExternalChanges();
  QObject* CurrentFrame() const { return FPluginFrame; }
  bool Modified() const { return FModified; }
  // Saves the frame into the device; false while the frame refuses.
  bool ValidateAndClose();
  // Called after a successful save: the plug-in's verdict on the device.
  std::function<void(TDeviceEditSession&, IDevicePluginServant*)> OnValidateDevice;

  QWidget* pnFrameContainer;
  TframeConflictLine* frameConflictLine;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // IPluginFrameContainer
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  void SetModified(bool modified) override;
  void SetConflict(TConflictLevel level, TConflictKind kind, const char* message) override;

protected:
  // The conflict line's hint follows the window.
  void moveEvent(QMoveEvent* event) override;

private:
  void UpdateButtons();

  TDeviceEditSession* FSession = nullptr;
  std::unique_ptr<TDPServant> FServant;
  QObject* FPluginFrame = nullptr;
  bool FModified = false;
  TConflictLevel FConflictLevel = clvNone;
};

class TMDevicesModel;
// The plug-ins' verdicts on the devices of the working copy (those of a profile not marked
// deleted): each profile prepared once by its module, all of its devices validated against it.
// Answers the number of validations; a loaded module that prepares nothing raises
// std::logic_error.
int UpdateDevicesInternalConflicts(TMDevicesModel& model, const std::vector<std::int64_t>& ids);

// The plug-in's verdict on a session's device, with the profile it now has, into `conflict`.
void ValidateSessionDevice(TDeviceEditSession& session, IDevicePluginServant* servant, TConflictDetails& conflict);

// Runs a device's plug-in frame without showing it and flushes it, so that the plug-in writes the
// values it derives into the device; the frame's conflicts and modified reports are ignored.
class TDummyEditDevice : public IPluginFrameContainer {
public:
  explicit TDummyEditDevice(TDeviceEditSession& session);
  // False when the frame could not be shown or refused to save.
  static bool ForceSave(TDeviceEditSession& session);

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  void SetModified(bool) override {}
  void SetConflict(TConflictLevel, TConflictKind, const char*) override {}

private:
  std::unique_ptr<TDPServant> FServant;
};
