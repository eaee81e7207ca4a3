// A sub-frame placed on a plug-in frame, told when each display starts and ends.
#pragma once

#include <QFrame>

class TPluginFrame;

class TPluginFeatureFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TPluginFeatureFrame(QWidget* parent = nullptr);
  ~TPluginFeatureFrame() override;

  // Run by MakeFeatureFrame after construction and by the frame's destruction before it.
  void AfterConstruction();
  void BeforeDestruction();

  TPluginFrame* PluginFrame() const { return FPluginFrame; }

  virtual void FrameInitialize(TPluginFrame* frame) { FPluginFrame = frame; }
  virtual void FrameFinalize() {}
  virtual void StartupControls() {}
  virtual void ShutdownControls() {}
  virtual void InitControls() {}
  virtual void DoneControls() {}
  virtual void EnDisableControls() {}

 private:
  TPluginFrame* FPluginFrame = nullptr;
  bool FStarted = false;
};

template <class F, class... Args>
F* MakeFeatureFrame(Args&&... args) {
  auto* f = new F(std::forward<Args>(args)...);
  f->AfterConstruction();
  return f;
}
