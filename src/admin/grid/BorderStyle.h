// Border of a control's window: none, or the single sunken frame.
#pragma once

#include <QtGlobal>

namespace VelmGrid {

enum class TBorderStyle : quint8 { bsNone, bsSingle };

}  // namespace VelmGrid
