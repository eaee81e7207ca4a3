#include "AAWindows.h"

#include "frmAAEditU.h"
#include "frmProjectMgrU.h"
#include "frmScheduler.h"

#include "AAVarSpelling.h"
#include "TTSpeechEdit.h"

#include "common/SoundPlayer.h"
#include "core/StartupHooks.h"
#include "core/WindowRegistry.h"

void RegisterAutoAttendantWindows() {
  TWindowRegistry::Register(QStringLiteral("TfrmAAScheduler"), [](QWidget* owner) -> QWidget* {
    auto* w = new TfrmAAScheduler(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmProjectMgr"), [](QWidget* owner) -> QWidget* {
    auto* w = new TfrmProjectMgr(owner);
    w->setAttribute(Qt::WA_DeleteOnClose);
    return w;
  });
  // Project files and compilations take the stored spelling of the call variables.
  AA_InstallVarSpellingConverter();
  AA_InstallScriptEditor();
  RegisterAutoAttendantWrappers();
  // The prompt windows play through the desktop's sound tool in the program.
  StartupHooks().ProgramStart.push_back([] { AA_SetSoundPlayer(NewSoundPlayer()); });
}

namespace {
const bool registered = [] {
  RegisterAutoAttendantWindows();
  return true;
}();
}  // namespace
