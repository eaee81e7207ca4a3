// The base of the settings sub-frames (provisioning, codecs, failover, lines): reaches the
// plug-in frame it sits on through its parents.
#pragma once

#include <QFrame>

#include <functional>

class TPluginFrame;

class TBasePluginSettingsFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TBasePluginSettingsFrame(QWidget* parent = nullptr);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  const std::function<void(TBasePluginSettingsFrame*)>& OnChange() const { return FOnChange; }
  void SetOnChange(std::function<void(TBasePluginSettingsFrame*)> f) { FOnChange = std::move(f); }

  virtual void UpdateControls() {}
  virtual void EnDisableControls() {}
  virtual void InitControls() {}

  // The nearest parent that is a plug-in frame; null when there is none.
  TPluginFrame* GetPluginFrame() const;
  // That frame's silent mode (false without a frame).
  bool SilentMode() const;
  bool PushSilentMode(bool value);
  bool PopSilentMode();
  // Forwarded to the frame; an assertion failure (std::logic_error) without one.
  bool ValidateSetModified();
  // Fires OnChange when set.
  void DoChange();

 private:
  bool FReadOnly = false;
  std::function<void(TBasePluginSettingsFrame*)> FOnChange;
};
