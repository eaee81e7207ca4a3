// The base of every plug-in frame: the editing widget a module makes, the host parents into its
// device or profile dialog, shows an object in, and later asks to write the edits back.
//
// How a family builds a frame on it:
// - Derive from TPluginProfileFrame or TPluginDeviceFrame (never from TPluginFrame directly) and
//   name the proxy class (GetProfileProxyClass / GetDeviceProxyClass).
// - Build the controls in the constructor; connect them in StartupControls; fill them from the
//   proxy in InitControls (silent mode is on there); enable them in EnDisableControls (the
//   flags hold pffReadOnly for a read-only administrator).
// - A change handler first returns when SilentMode() is on, else stores the edit into the proxy
//   and calls ValidateSetModified(). Input errors of one control go through ProcessInputError.
// - Sub-frames placed on the frame derive from TPluginFeatureFrame (told of each display) or
//   TBasePluginSettingsFrame (finds the frame through its parents).
// - Frames are made with MakePluginFrame<F>(...) and freed through the module's FreeFrame (or
//   FreePluginFrame), so that StartupControls and ShutdownControls run around the frame's life.
#pragma once

#include <QFrame>
#include <QList>

#include <memory>
#include <vector>

#include "DeviceConflicts.h"
#include "PluginObjectProxies.h"
#include "plugins/sdk/DevicePluginSDK.h"

class TBasicFrameHelper;
class TPluginFeatureFrame;
class TPluginFrame;

// The class-level factory of a frame's helper.
using TFrameHelperClass = std::unique_ptr<TBasicFrameHelper> (*)(TPluginFrame* frame);

class TPluginFrame : public QFrame {
  Q_OBJECT
 public:
  TPluginFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  ~TPluginFrame() override;

  // Second and last-but-one steps of the frame's life (MakePluginFrame and FreePluginFrame run
  // them): the helper is made and StartupControls runs; ShutdownControls runs and a running
  // display ends.
  void AfterConstruction();
  void BeforeDestruction();

  // The frame's boundary interface (IPluginProfileFrame or IPluginDeviceFrame).
  virtual IPluginFrame* FrameIntf() = 0;

  // IPluginFrame's work.
  bool FlushChanges(bool force);
  virtual bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output);

  TPluginObjectProxy* PluginObjectProxy() const { return FPluginObjectProxy.get(); }
  IPluginFrameContainer* Container() const { return FContainer; }
  IDevicePluginModule* Module() const { return FModule; }
  TPluginFrameFlags Flags() const { return FFlags; }
  bool HasFlag(TPluginFrameFlag f) const { return (FFlags & PluginFrameFlag(f)) != 0; }
  bool Displaying() const { return FDisplaying; }
  bool SilentMode() const { return FSilentMode; }
  bool IsNew() const { return FIsNew; }
  TBasicFrameHelper* Helper() const { return FHelper.get(); }
  const TDeviceConflict& CurrentConflict() const { return FCurrentConflict; }

  // Checks the proxy and reports a changed verdict; false only for an error.
  bool Validate();
  // Validate, then report modified (once).
  virtual bool ValidateSetModified();
  // Records (is-error), updates or removes the input error of one control; answers !isError.
  bool ProcessInputError(bool isError, const TDeviceConflict& conflict);
  bool ProcessInputError(bool isError, QObject* control, const QString& message, TDeviceConflictLevel level);
  bool PushSilentMode(bool value);
  bool PopSilentMode();
  bool IsConflictExternal(const TDeviceConflict& conflict) const;
  void UpdateConflictState();
  void UpdateModifiedState(bool modified);
  void UpdateModifiedStateIfNeeded(bool modified);

  // The feature frames placed on this frame, in widget-tree order.
  QList<TPluginFeatureFrame*> FeatureFrames() const;

 protected:
  virtual void CreatePluginObjectProxy(std::unique_ptr<TPluginObjectProxy>& proxy) = 0;
  virtual bool DisplayInitialize(TPluginFrameFlags flags);
  virtual void DisplayFinalize();
  virtual void StartupControls() {}
  virtual void ShutdownControls() {}
  virtual void InitControls();
  virtual void DoneControls() {}
  virtual void EnDisableControls();
  virtual TFrameHelperClass GetFrameHelperClass() const;

  // The message box of an unloadable Custom text (tests replace it).
  virtual void ShowCustomFieldsWarning();

 private:
  // Brings the tab pages of the control holding the frame's input error to the front.
  void ShowInputErrorControl(bool focus);

  IDevicePluginModule* FModule;
  IPluginFrameContainer* FContainer;
  TPluginFrameFlags FFlags = 0;
  std::unique_ptr<TPluginObjectProxy> FPluginObjectProxy;
  bool FDisplaying = false;
  bool FSilentMode = false;
  std::vector<bool> FSilentModeHistory;
  bool FCurrentModified = false;
  TDeviceConflict FCurrentConflict;
  std::unique_ptr<TBasicFrameHelper> FHelper;
  bool FIsNew = false;
  bool FStarted = false;
};

// Makes a frame and runs its after-construction step.
template <class F, class... Args>
F* MakePluginFrame(Args&&... args) {
  auto* f = new F(std::forward<Args>(args)...);
  f->AfterConstruction();
  return f;
}

// Runs the frame's before-destruction step and deletes it.
void FreePluginFrame(TPluginFrame* frame);

// The frame object a module handed out, as its plug-in frame (null for any other object).
TPluginFrame* AsPluginFrame(QObject* object);
