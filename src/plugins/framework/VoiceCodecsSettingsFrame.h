// The voice codecs of a profile: which the phones offer, in which order, with their payload and
// jitter buffer sizes, in a grid with priority actions.
#pragma once

#include "BasePluginSettingsFrame.h"
#include "DPClassLib.h"

#include <memory>

class QAction;
class QCheckBox;
class QToolBar;
namespace VelmGrid {
class TVedavoGrid;
class TVelmSpinEdit;
}
class TCodecsMediator;

class TVoiceCodecsSettingsFrame : public TBasePluginSettingsFrame {
  Q_OBJECT
 public:
  // The frame's own message: renumber the priorities after a codec was switched on or off.
  static constexpr int kAdjustPrioritiesMessage = 1025;

  explicit TVoiceCodecsSettingsFrame(QWidget* parent = nullptr);
  ~TVoiceCodecsSettingsFrame() override;

  TVoiceCodecs* Codecs() const { return FCodecs; }
  void SetCodecs(TVoiceCodecs* codecs);
  void UpdateControls() override;
  void EnDisableControls() override;
  // The visible codec of the grid's current row; null when none.
  TVoiceCodec* CurrentCodec() const;
  void SetCurrentRow(int row);
  int CurrentRow() const;

  QToolBar* tbCodecs;
  QAction* aIncPriority;
  QAction* aDecPriority;
  VelmGrid::TVedavoGrid* pvgCodecs;
  VelmGrid::TVelmSpinEdit* velmseJitBuf;
  QCheckBox* cbSRTP;

 protected:
  bool event(QEvent* e) override;

 private:
  friend class TCodecsMediator;
  void Move(int delta);
  void CodecChanged();

  TVoiceCodecs* FCodecs = nullptr;
  std::unique_ptr<TCodecsMediator> FMediator;
};
