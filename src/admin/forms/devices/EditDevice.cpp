/*
 * Shows a device plug-in's frame in a dialog, or runs it unseen, and collects the plug-ins'
 * verdicts on devices and profiles. Both classes hand themselves to the plug-in as the frame's
 * container and forward its string and message calls to a TDPServant built from the session's
 * lists. In the dialog InitEditDialog has to come first; the plug-in then reports through
 * SetModified and SetConflict, which decide whether OK is enabled, and OK flushes the frame into
 * the device. The update functions write verdicts into the model's conflict slots and answer how
 * many validations ran.
 */
#include "forms/devices/EditDevice.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "common/DebugOutput.h"
#include "core/CentralServices.h"
#include "core/DevicePluginCalls.h"
#include "core/DeviceTypeFeatures.h"
#include "core/Globals.h"
#include "dphost/DevicePluginUtils.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/MDevicesModel.h"
#include "qtvcl/CodePage1252.h"

// The system's FXS port count (core/ResidentDevices.h, whose server records this unit, beside the
// plug-in boundary, cannot include).
std::function<int()>& DeviceAnalogPortCount();

TdlgEditDevice::TdlgEditDevice(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgEditDevice"));
  auto* layout = new QVBoxLayout(this);
  pnFrameContainer = new QWidget(this);
  pnFrameContainer->setObjectName(QStringLiteral("pnFrameContainer"));
  auto* frameLayout = new QVBoxLayout(pnFrameContainer);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnFrameContainer, 1);
  frameConflictLine = new TframeConflictLine(this);
  layout->addWidget(frameConflictLine);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);
  // accept() follows only a successful save, so a frame that refuses its values keeps the dialog
  // open.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (btnOK->isEnabled() && ValidateAndClose()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  UpdateButtons();
}

// The frame is freed in the destructor's body, while FServant and the container interface that the
// frame was given still exist; members and child widgets are destroyed after it.
TdlgEditDevice::~TdlgEditDevice() { PluginFrame_Free(FPluginFrame); }

void TdlgEditDevice::moveEvent(QMoveEvent* event) {
  TVelmDialog::moveEvent(event);
  frameConflictLine->RefreshHints();
}

void TdlgEditDevice::ProcessExternalChanges() {
  ShowInfoDlg(QStringLiteral("Another administrator of the Velm has changed the devices configuration. The dialog will now be closed."));
  hide();
  reject();
}

bool TdlgEditDevice::InitEditDialog(TDeviceEditSession& session) {
  if (!session.Device) throw std::logic_error("Assertion failure");
  // A device of a type with profiles edits with one of the type's profiles.
  if (DP_HasProfile(session.DeviceType)) {
    // An id is the pair of boxID and dbID, so both halves must match; the same dbID under another
    // boxID is a different profile.
    const DB_ID wanted = session.Device->Values().ProfileID;
    const bool among = std::any_of(session.Profiles.begin(), session.Profiles.end(), [&](const auto& p) {
      const DB_ID id = p->Values().ProfileID;
      return id.boxID == wanted.boxID && id.dbID == wanted.dbID;
    });
    if (session.Profiles.empty() || !among) throw std::logic_error("Assertion failure");
  }
  // The session is kept by pointer and used again in ValidateAndClose, so it must outlive the
  // dialog's use.
  FSession = &session;
  // The servant must exist before the plug-in receives this container, because FreeStr uses
  // FServant without testing it.
  FServant = std::make_unique<TDPServant>(session.Lists);
  const TPluginFrameFlags flags = GetPFF(Globals().optDebugMode, pffDebug);
  if (!PluginFrame_SmartShowDevice(session.DeviceType, this, session.Device->Intf(), FPluginFrame, flags,
                                   session.ProfileList->Intf())) {
    ShowErrorDlg(QStringLiteral("Can't show \"Edit %1 Device\" frame").arg(session.DeviceType));
    return false;
  }
  if (DeviceTypeIsAnalog()(session.DeviceType)) {
    // The system's FXS port count is the frame's maximum port; a library error is shown and the
    // dialog goes on.
    try {
      // The first call yields the stored function and the second runs it. If none was set,
      // std::bad_function_call is raised, which the handler below also shows.
      DPF_SetMaxAnalogPortId(FPluginFrame, DeviceAnalogPortCount()());
    } catch (const std::exception& e) {
      ShowErrorDlg(QString::fromLocal8Bit(e.what()));
    }
  }
  if (auto* w = qobject_cast<QWidget*>(FPluginFrame)) {
    w->setParent(pnFrameContainer);
    pnFrameContainer->layout()->addWidget(w);
    // Giving a widget a new parent hides it, so it has to be shown again.
    w->show();
    // The client area grows to the frame, never shrinks.
    resize(std::max(width(), w->sizeHint().width() + 24), std::max(height(), w->sizeHint().height() + 90));
  }
  setWindowTitle(QStringLiteral("Edit %1 Device").arg(session.DeviceType));
  UpdateButtons();
  return true;
}

// Finds the profile by the device's current ProfileID and passes null when the session holds no
// match. Without a device nothing is validated and the conflict stays as it was.
void ValidateSessionDevice(TDeviceEditSession& s, IDevicePluginServant* servant, TConflictDetails& conflict) {
  if (!s.Device) return;
  IDeviceProfile* profile = nullptr;
  const DB_ID wanted = s.Device->Values().ProfileID;
  for (const auto& p : s.Profiles) {
    const DB_ID id = p->Values().ProfileID;
    if (id.boxID == wanted.boxID && id.dbID == wanted.dbID) profile = p->Intf();
  }
  DPMod_ValidateDevice(ModuleForDeviceType(s.DeviceType), s.Device->Intf(), profile, servant, conflict);
}

int UpdateDevicesInternalConflicts(TMDevicesModel& model, const std::vector<std::int64_t>& ids) {
  __DP(QStringLiteral("DevicePlugins"), 2,
       QStringLiteral("UpdateDevicesInternalConflicts() BEGIN - %1 devices").arg(qulonglong(ids.size())));
  int validated = 0;
  // Writes the closing trace from its destructor, so it also appears when a plug-in call raises.
  // It holds the counter by reference and therefore reports the final number, not the zero it
  // started with.
  struct EndTrace {
    const int& Count;
    ~EndTrace() {
      __DP(QStringLiteral("DevicePlugins"), 2,
           QStringLiteral("UpdateDevicesInternalConflicts() END - %1 devices updated").arg(Count));
    }
  } endTrace{validated};
  for (const TMDevicesModel::TProfileDevices& group : model.DevicesByProfile(ids)) {
    // The group's first device supplies the profile objects and the servant's lists for the whole
    // group; when its session can't be made, the group is skipped.
    std::unique_ptr<TDeviceEditSession> first = model.EditSession(group.Devices.front());
    if (!first) continue;
    IDeviceProfile* profile = nullptr;
    for (const auto& p : first->Profiles) {
      const DB_ID id = p->Values().ProfileID;
      // Packs the pair into one 64-bit key, boxID in the upper half: boxID 2 and dbID 5 give
      // 0x0000000200000005. The cast of dbID to 32 unsigned bits keeps a negative value from
      // spreading its sign into the upper half.
      if ((std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID))) == group.ProfileId) profile = p->Intf();
    }
    IDevicePluginModule* module = ModuleForDeviceType(group.DeviceType);
    TDPServant servant(first->Lists);
    const TProfileHandle handle = DPMod_PrepareProfile(module, profile, servant.Intf());
    // A null module may go on with a null handle; only a module that is present must have prepared
    // something.
    if (module && !handle) throw std::logic_error("The device plug-in did not prepare the profile");
    // Frees the prepared profile at the end of the group and also when a validation raises. Being
    // declared after the servant, it runs before the servant is destroyed.
    struct Release {
      IDevicePluginModule* m;
      TProfileHandle h;
      ~Release() { DPMod_FreePreparedProfile(m, h); }
    } release{module, handle};
    for (std::int64_t id : group.Devices) {
      // The session already made for the first device is reused once. After the move `first` is
      // null, so it must be tested before its Id is read.
      std::unique_ptr<TDeviceEditSession> s = first && id == first->Id ? std::move(first) : model.EditSession(id);
      TConflictDetails* conflict = model.DeviceConflictSlot(id);
      if (!s || !conflict) continue;
      DPMod_ValidateDevice(module, s->Device->Intf(), handle, servant.Intf(), *conflict);
      ++validated;
    }
  }
  return validated;
}

int UpdateSimpleDevicesInternalConflicts(TMDevicesModel& model) {
  int validated = 0;
  TDPServant servant(model.ServantLists());
  for (std::int64_t id : model.SimpleDeviceIds()) {
    std::unique_ptr<TDeviceEditSession> s = model.EditSession(id);
    TConflictDetails* conflict = model.DeviceConflictSlot(id);
    if (!s || !s->Device || !conflict) continue;
    // The cast picks the overload that takes a profile object rather than a prepared handle;
    // simple devices are validated without a profile.
    DPMod_ValidateDevice(ModuleForDeviceType(s->DeviceType), s->Device->Intf(), static_cast<IDeviceProfile*>(nullptr),
                         servant.Intf(), *conflict);
    ++validated;
  }
  __DP(QStringLiteral("DevicePlugins"), 2,
       QStringLiteral("UpdateSimpleDevicesInternalConflicts() END - %1 devices updated").arg(validated));
  return validated;
}

// The model walks the profiles and counts them; the callback only looks up the module for the
// profile's type and lets it fill that profile's conflict.
int UpdateProfilesInternalConflicts(TMDevicesModel& model) {
  TDPServant servant(model.ServantLists());
  const int validated = model.ForEachProfile([&](const QString& type, IDeviceProfile* profile, TConflictDetails& conflict) {
    DPMod_ValidateProfile(ModuleForDeviceType(type), profile, servant.Intf(), conflict);
  });
  __DP(QStringLiteral("DevicePlugins"), 2,
       QStringLiteral("UpdateProfilesInternalConflicts() END - %1 profiles updated").arg(validated));
  return validated;
}

// Flushes first, so that the validation handler sees the values just saved. No frame, or a refused
// flush, answers false and the handler isn't called; closing is left to the caller.
bool TdlgEditDevice::ValidateAndClose() {
  IPluginFrame* f = PluginFrameIntf(FPluginFrame);
  if (!f || !f->FlushChanges(false)) return false;
  if (OnValidateDevice && FSession && FServant) OnValidateDevice(*FSession, FServant->Intf());
  return true;
}

// OK needs a reported change and a conflict below clvError, so it starts disabled and is judged
// again after either report.
void TdlgEditDevice::UpdateButtons() { btnOK->setEnabled(FModified && FConflictLevel < clvError); }

// The four accepted ids receive the same container pointer. Nothing is counted, since AddRef and
// Release just answer -1: the plug-in can't prolong the dialog's life by holding it.
std::int32_t TdlgEditDevice::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IDevicePluginServant ||
      iid == IID_IPluginFrameContainer) {
    *obj = static_cast<IPluginFrameContainer*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}
void TdlgEditDevice::FreeStr(PAnsiString* s) { FServant->Intf()->FreeStr(s); }
void TdlgEditDevice::FreeStr(PUnicodeString* s) { FServant->Intf()->FreeStr(s); }
bool TdlgEditDevice::PerformMessage(std::uint32_t m, std::uintptr_t p, std::uintptr_t* out) {
  return FServant && FServant->Intf()->PerformMessage(m, p, out);
}

void TdlgEditDevice::SetModified(bool modified) {
  FModified = modified;
  UpdateButtons();
}

// The level is normalized before it is stored, because UpdateButtons compares it. The message
// arrives as code page 1252 bytes, and a null one becomes an empty text.
void TdlgEditDevice::SetConflict(TConflictLevel level, TConflictKind kind, const char* message) {
  FConflictLevel = SafeConflictLevel(level);
  frameConflictLine->UpdateConflict(FConflictLevel, SafeConflictKind(kind), QString(),
                                    qtvcl::CodePage1252::ToUnicode(QByteArray(message ? message : "")));
  UpdateButtons();
}

TDummyEditDevice::TDummyEditDevice(TDeviceEditSession& session)
    : FServant(std::make_unique<TDPServant>(session.Lists)) {}

// Shows the frame in a container on the stack, flushes it once and frees it. A frame without the
// plug-in interface counts as not saved.
bool TDummyEditDevice::ForceSave(TDeviceEditSession& session) {
  if (!session.Device || !session.ProfileList) return false;
  TDummyEditDevice container(session);
  QObject* frame = nullptr;
  const TPluginFrameFlags flags = TPluginFrameFlags(GetPFF(Globals().optDebugMode, pffDebug));
  if (!PluginFrame_SmartShowDevice(session.DeviceType, &container, session.Device->Intf(), frame, flags,
                                   session.ProfileList->Intf()))
    return false;
  IPluginFrame* f = PluginFrameIntf(frame);
  const bool saved = f && f->FlushChanges(false);
  // The frame has to go before this function returns, as it was given a pointer to the local
  // container.
  PluginFrame_Free(frame);
  return saved;
}

std::int32_t TDummyEditDevice::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IDevicePluginServant ||
      iid == IID_IPluginFrameContainer) {
    *obj = static_cast<IPluginFrameContainer*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}
void TDummyEditDevice::FreeStr(PAnsiString* s) { FServant->Intf()->FreeStr(s); }
void TDummyEditDevice::FreeStr(PUnicodeString* s) { FServant->Intf()->FreeStr(s); }
// Needs no test for the servant, unlike the dialog's version, because the constructor creates it.
bool TDummyEditDevice::PerformMessage(std::uint32_t m, std::uintptr_t p, std::uintptr_t* out) {
  return FServant->Intf()->PerformMessage(m, p, out);
}
