#include "DPFeatureFrame.h"

TPluginFeatureFrame::TPluginFeatureFrame(QWidget* parent) : QFrame(parent) {}

TPluginFeatureFrame::~TPluginFeatureFrame() = default;

void TPluginFeatureFrame::AfterConstruction() {
  if (FStarted) return;
  FStarted = true;
  StartupControls();
}

void TPluginFeatureFrame::BeforeDestruction() {
  if (!FStarted) return;
  FStarted = false;
  ShutdownControls();
}
