/*
 * Runs plug-in frames and modules on behalf of the program's windows. The show functions read the
 * IPluginFrame from a widget's dynamic property, keep the frame if its module has the wanted
 * device type, and otherwise free it and let a module found through TDevicePluginManager make
 * another. Frame messages go by number through PerformMessage, with defaults when nobody answers.
 * Validation calls end in a TConflictDetails that is overwritten each time. The only lasting state
 * is the frame variable the caller owns.
 */
#include "dphost/DevicePluginUtils.h"

#include <QVariant>
#include <QWidget>

#include <stdexcept>

#include "dphost/PluginManager.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

TObjectConflictType CL2OCT(int level) {
  switch (level) {
    case clvError: return octError;
    case clvWarning: return octWarning;
    default: return octNone;
  }
}

// Reverses CL2OCT for errors and warnings. Other types collapse to clvNone, so a round trip does
// not bring them back.
TConflictLevel OCT2CL(int type) {
  switch (type) {
    case octError: return clvError;
    case octWarning: return clvWarning;
    default: return clvNone;
  }
}

TConflictLevel SafeConflictLevel(int value) { return value >= 0 && value <= 2 ? TConflictLevel(value) : clvNone; }
TConflictKind SafeConflictKind(int value) { return value >= 0 && value <= 1 ? TConflictKind(value) : ckdLogical; }

TPluginFrameFlags GetPFF(bool condition, TPluginFrameFlag flag) { return condition ? PluginFrameFlag(flag) : 0; }

IDevicePluginModule* ModuleForDeviceType(const QString& deviceType) {
  return TDevicePluginManager::Instance().Find(deviceType);
}

IPluginFrame* PluginFrameIntf(QObject* frame) {
  if (!frame) return nullptr;
  const QVariant v = frame->property(DP_FRAME_PROPERTY);
  // The number is taken as an IPluginFrame address with no adjustment, so the property must hold
  // that interface pointer and not the address of the QObject.
  return v.isValid() ? reinterpret_cast<IPluginFrame*>(v.value<quintptr>()) : nullptr;
}

namespace {
template <class I>
I* query(QObject* frame, const TGUID& iid) {
  IPluginFrame* f = PluginFrameIntf(frame);
  void* out = nullptr;
  // Null covers three cases alike: no frame, no interface property, and a frame that does not
  // support the requested interface.
  if (!f || f->QueryInterface(iid, &out) != DP_S_OK) return nullptr;
  return static_cast<I*>(out);
}

// A null module gives an empty type.
QString module_type(IDevicePluginModule* m) {
  return m ? qtvcl::CodePage1252::ToUnicode(DPNameText(m->getDeviceType())) : QString();
}

// Throws in every build, unlike the assert macro, so a broken frame rule surfaces as
// std::logic_error.
void assertion(bool condition) {
  if (!condition) throw std::logic_error("Assertion failure");
}
}  // namespace

IPluginDeviceFrame* PluginDeviceFrameIntf(QObject* frame) { return query<IPluginDeviceFrame>(frame, IID_IPluginDeviceFrame); }
IPluginProfileFrame* PluginProfileFrameIntf(QObject* frame) {
  return query<IPluginProfileFrame>(frame, IID_IPluginProfileFrame);
}

QString DeviceTypeForFrame(QObject* frame) {
  IPluginFrame* f = PluginFrameIntf(frame);
  return f ? module_type(f->getModule()) : QString();
}

void PluginFrame_Free(QObject*& frame) {
  if (!frame) return;
  IPluginFrame* f = PluginFrameIntf(frame);
  // Checked before the widget is touched: when this throws, the frame is still attached and the
  // variable still set.
  assertion(f && f->getModule());
  // Widgets need QWidget::setParent, which is a different function from the QObject one. Detaching
  // first also means that the old parent can no longer delete an object its module is about to
  // free.
  if (auto* w = qobject_cast<QWidget*>(frame)) {
    w->hide();
    w->setParent(nullptr);
  } else {
    frame->setParent(nullptr);
  }
  IDevicePluginModule* m = f->getModule();
  // The module gets the address of the caller's variable and may clear it; the next line makes it
  // null in either case.
  m->FreeFrame(&frame);
  frame = nullptr;
}

void PluginFrame_HideDevice(QObject* frame) {
  if (IPluginDeviceFrame* f = PluginDeviceFrameIntf(frame))
    if (f->getDisplaying()) f->HideDevice();
}

void PluginFrame_HideProfile(QObject* frame) {
  if (IPluginProfileFrame* f = PluginProfileFrameIntf(frame))
    if (f->getDisplaying()) f->HideProfile();
}

bool PluginFrame_SmartShowDevice(const QString& deviceType, IPluginFrameContainer* container, IDevice* device,
                                 QObject*& frame, TPluginFrameFlags flags, IDeviceProfileList* profiles) {
  IPluginDeviceFrame* f = nullptr;
  if (frame) {
    f = PluginDeviceFrameIntf(frame);
    // A variable that holds anything but a device frame with a module, such as a profile frame, is
    // an internal error and throws.
    assertion(f && f->getModule());
    if (module_type(f->getModule()) != deviceType) {
      // Freeing also clears frame, and that is what leads into the creation branch below.
      PluginFrame_Free(frame);
      f = nullptr;
    } else if (f->getDisplaying()) {
      // Same type: the frame is reused, but the device it shows is taken down before the next one
      // is put in.
      f->HideDevice();
    }
  }
  if (!frame) {
    if (IDevicePluginModule* m = ModuleForDeviceType(deviceType)) {
      frame = m->CreateDeviceFrame(container);
      f = frame ? PluginDeviceFrameIntf(frame) : nullptr;
      // A module may decline by returning null, which ends in false. A frame without the device
      // interface throws instead.
      assertion(!frame || f);
    }
  }
  return f ? f->ShowDevice(device, profiles, flags) : false;
}

// Follows the same steps as PluginFrame_SmartShowDevice but asks for the profile interface, so the
// two kinds cannot share one frame variable.
bool PluginFrame_SmartShowProfile(const QString& deviceType, IPluginFrameContainer* container,
                                  IDeviceProfile* profile, QObject*& frame, TPluginFrameFlags flags) {
  IPluginProfileFrame* f = nullptr;
  if (frame) {
    f = PluginProfileFrameIntf(frame);
    assertion(f && f->getModule());
    if (module_type(f->getModule()) != deviceType) {
      PluginFrame_Free(frame);
      f = nullptr;
    } else if (f->getDisplaying()) {
      f->HideProfile();
    }
  }
  if (!frame) {
    if (IDevicePluginModule* m = ModuleForDeviceType(deviceType)) {
      frame = m->CreateProfileFrame(container);
      f = frame ? PluginProfileFrameIntf(frame) : nullptr;
      assertion(!frame || f);
    }
  }
  return f ? f->ShowProfile(profile, flags) : false;
}

QString ConstructMessageString(const QStringList& texts, const QString& separator) {
  QStringList parts;
  for (const QString& t : texts)
    if (!t.isEmpty()) parts << t;
  return parts.join(separator);
}

// ---- frame messages ----

namespace {
// True only if the frame exists and handles the message. out is cleared first, so an unanswered
// message cannot leave an old value in it.
bool frame_message(IPluginFrame* frame, std::uint32_t message, std::uintptr_t params, std::uintptr_t& out) {
  out = 0;
  return frame && frame->PerformMessage(message, params, &out);
}
}  // namespace

std::int32_t DPF_GetRangeStartNumber(IPluginFrame* frame) {
  std::uintptr_t out = 0;
  // Without a frame, or with one that does not answer, numbering starts at 1.
  return frame_message(frame, 1, 0, out) ? static_cast<std::int32_t>(out) : 1;
}

void DPF_SetMaxAnalogPortId(IPluginFrame* frame, std::int32_t value) {
  std::uintptr_t out = 0;
  frame_message(frame, 2, static_cast<std::uintptr_t>(value), out);
}

void DPF_NameChanged(IPluginFrame* frame, const QString& name) {
  // The local holds the bytes that the message points to, so the pointer is good only until this
  // function returns.
  const QByteArray text = qtvcl::CodePage1252::FromUnicode(name);
  std::uintptr_t out = 0;
  frame_message(frame, 3, reinterpret_cast<std::uintptr_t>(text.constData()), out);
}

QString DPF_GetActiveTab(IPluginFrame* frame) {
  std::uintptr_t out = 0;
  // An answered message with a zero result means no text, just like an unanswered one.
  if (!frame_message(frame, 4, 0, out) || out == 0) return QString();
  return DLLStrGetFree(reinterpret_cast<PAnsiString>(out), frame);
}

void DPF_SetActiveTab(IPluginFrame* frame, const QString& tab) {
  // The tab goes out as UTF-16, while DPF_NameChanged sends code page 1252 bytes; a frame has to
  // read each message in its own encoding.
  const std::u16string text = tab.toStdU16String();
  std::uintptr_t out = 0;
  frame_message(frame, 5, reinterpret_cast<std::uintptr_t>(text.c_str()), out);
}

std::int32_t DPF_GetRangeStartNumber(QObject* frame) { return DPF_GetRangeStartNumber(PluginFrameIntf(frame)); }
void DPF_SetMaxAnalogPortId(QObject* frame, std::int32_t value) { DPF_SetMaxAnalogPortId(PluginFrameIntf(frame), value); }
void DPF_NameChanged(QObject* frame, const QString& name) { DPF_NameChanged(PluginFrameIntf(frame), name); }
QString DPF_GetActiveTab(QObject* frame) { return DPF_GetActiveTab(PluginFrameIntf(frame)); }
void DPF_SetActiveTab(QObject* frame, const QString& tab) { DPF_SetActiveTab(PluginFrameIntf(frame), tab); }

// ---- module calls ----

namespace {
// Sets all three fields even when there is nothing to report, so no earlier verdict shows through.
// A null message becomes empty details.
void verdict(IDevicePluginModule* module, TConflictLevel level, PAnsiString message, TConflictDetails& conflict) {
  conflict.SetConfType(CL2OCT(level));
  conflict.SetDetails(message ? DLLStrGetFree(message, module) : QString());
  conflict.SetSubType(0);
}
void no_module(TConflictDetails& conflict) {
  conflict.SetConfType(octNone);
  conflict.SetDetails(QString());
  conflict.SetSubType(0);
}
}  // namespace

void DPMod_ValidateProfile(IDevicePluginModule* module, IDeviceProfile* profile, IDevicePluginServant* servant,
                           TConflictDetails& conflict) {
  if (!module) return no_module(conflict);
  PAnsiString message = nullptr;
  const TConflictLevel level = module->ValidateProfile(profile, servant, &message);
  verdict(module, level, message, conflict);
}

void DPMod_ValidateDevice(IDevicePluginModule* module, IDevice* device, IDeviceProfile* profile,
                          IDevicePluginServant* servant, TConflictDetails& conflict) {
  if (!module) return no_module(conflict);
  PAnsiString message = nullptr;
  const TConflictLevel level = module->ValidateDevice(device, profile, servant, &message);
  verdict(module, level, message, conflict);
}

// Takes a handle from DPMod_PrepareProfile in place of the profile. The handle goes back through
// DPMod_FreePreparedProfile once the devices are checked.
void DPMod_ValidateDevice(IDevicePluginModule* module, IDevice* device, TProfileHandle prepared,
                          IDevicePluginServant* servant, TConflictDetails& conflict) {
  if (!module) return no_module(conflict);
  PAnsiString message = nullptr;
  const TConflictLevel level = module->ValidateDevice(device, prepared, servant, &message);
  verdict(module, level, message, conflict);
}

TProfileHandle DPMod_PrepareProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                    IDevicePluginServant* servant) {
  return module ? module->ValidateDevice_PrepareProfile(profile, servant) : 0;
}

// Handle 0 is accepted even with a null module, so whatever DPMod_PrepareProfile returned can be
// passed on without a test.
void DPMod_FreePreparedProfile(IDevicePluginModule* module, TProfileHandle handle) {
  if (!handle) return;
  assertion(module != nullptr);
  module->ValidateDevice_FreePreparedProfile(handle);
}

bool DPMod_UpdateVelmConfigInProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                     IDevicePluginServant* servant, const TVelmConfigChangeList& changes) {
  return module ? module->UpdateVelmConfigInProfile(profile, servant, &changes) : false;
}

bool DPMod_IsConfigParameterUsedByProfile(IDevicePluginModule* module, IDeviceProfile* profile,
                                          IDevicePluginServant* servant, TVelmConfigParameter parameter,
                                          const QString& value, std::uint32_t data) {
  if (!module) return false;
  // Keeps the converted text alive for the length of the call below.
  const QByteArray text = qtvcl::CodePage1252::FromUnicode(value);
  return module->IsConfigParameterInUse(profile, servant, parameter, text.constData(), data);
}
