// What the group, cluster and expansion-unit windows share: a system call whose failure is shown
// to the administrator.
#pragma once

#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

class QIcon;
class QListWidget;
class QSpinBox;
class QWidget;
namespace qtvcl {
class StringList;
}
namespace VelmGrid {
class THyperStaticText;
}

namespace VelmCluster {

// Runs f; a failure of the system call is shown, never thrown on. False when it failed (and was
// shown).
template <class F>
bool Guarded(F&& f) {
  try {
    f();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

// The glyph of an error level (TErrorLevel) as an icon; none for no error.
QIcon LevelIcon(int level);
// One line per error, each with its level's glyph (lines as GetErrors gives them).
void AddErrorLines(QListWidget* list, const qtvcl::StringList& lines);

// The hidden in-cell editor of a disconnect time-out: 10 to 120 seconds.
QSpinBox* NewTimeoutSpin(QWidget* parent);

// A link of the cluster windows: drawn in the link colour with the pointing hand, underlined under
// the mouse, a tab stop that Enter or Space follows; its Click notice runs it.
VelmGrid::THyperStaticText* NewLink(const QString& text, const char* name, QWidget* parent);

}  // namespace VelmCluster
