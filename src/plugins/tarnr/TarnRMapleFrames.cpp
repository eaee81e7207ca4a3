// The gateway models' frames.
#include "TarnBaseFrames.h"

const TPluginFrameClass* TarnRMapleProfileFrameClass(const QByteArray&) { return nullptr; }
const TPluginFrameClass* TarnRMapleDeviceFrameClass(const QByteArray&) { return nullptr; }
