#include "BasePluginSettingsFrame.h"

#include <stdexcept>

#include "DPFrame.h"

TBasePluginSettingsFrame::TBasePluginSettingsFrame(QWidget* parent) : QFrame(parent) {}

TPluginFrame* TBasePluginSettingsFrame::GetPluginFrame() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* f = qobject_cast<TPluginFrame*>(w)) return f;
  return nullptr;
}

bool TBasePluginSettingsFrame::SilentMode() const {
  TPluginFrame* f = GetPluginFrame();
  return f && f->SilentMode();
}

bool TBasePluginSettingsFrame::PushSilentMode(bool value) {
  TPluginFrame* f = GetPluginFrame();
  return f ? f->PushSilentMode(value) : false;
}

bool TBasePluginSettingsFrame::PopSilentMode() {
  TPluginFrame* f = GetPluginFrame();
  return f ? f->PopSilentMode() : false;
}

bool TBasePluginSettingsFrame::ValidateSetModified() {
  TPluginFrame* f = GetPluginFrame();
  if (!f) throw std::logic_error("Assertion failure");
  return f->ValidateSetModified();
}

void TBasePluginSettingsFrame::DoChange() {
  if (FOnChange) FOnChange(this);
}
