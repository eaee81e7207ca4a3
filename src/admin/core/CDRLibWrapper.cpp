// The reports library beside the program: loaded with the main window, unloaded with it, and told
// the CDR database's connection string when the CDR settings are stored.
#include "core/CDRLibWrapper.h"

#include "common/DebugOutput.h"
#include "common/VelmIni.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

// ---- reports library ---------------------------------------------------------------------------

TVelmCDRLibWrapper::~TVelmCDRLibWrapper() { UnLoadCDRLib(); }

TVelmCDRLibWrapper& TVelmCDRLibWrapper::Instance() {
  static TVelmCDRLibWrapper wrapper;
  return wrapper;
}

QString TVelmCDRLibWrapper::LibName() { return GetProgramFolder() + QStringLiteral("libVelmCDRLib.so"); }

bool TVelmCDRLibWrapper::LoadCDRLib() {
  if (FHandle) return true;
  const QString name = LibName();
  if (!QFileInfo::exists(name)) {
    FLoadError = QStringLiteral("The reports library %1 is not installed: reports are not available").arg(name);
  } else {
    FHandle = ::dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL);
    const char* why = FHandle ? nullptr : ::dlerror();
    FLoadError = FHandle ? QString()
                         : QStringLiteral("The reports library %1 cannot be loaded (%2): reports are not available")
                               .arg(name, QString::fromLocal8Bit(why ? why : "unknown error"));
  }
  if (!FLoadError.isEmpty()) __DP(QStringLiteral("Reports"), 0, FLoadError);
  return FHandle != nullptr;
}

void TVelmCDRLibWrapper::UnLoadCDRLib() {
  if (!FHandle) return;
  CloseReportsWindow();
  ::dlclose(FHandle);
  FHandle = nullptr;
}

void TVelmCDRLibWrapper::SetConnectionString(const QString& text) {
  if (!FHandle) return;
  using TSetConnectionString = void (*)(const char16_t*);
  if (auto f = reinterpret_cast<TSetConnectionString>(::dlsym(FHandle, "SetConnectionString")))
    f(reinterpret_cast<const char16_t*>(text.utf16()));
}

void TVelmCDRLibWrapper::CloseReportsWindow() {
  if (!FHandle) return;
  using TCloseReportsWindow = void (*)();
  if (auto f = reinterpret_cast<TCloseReportsWindow>(::dlsym(FHandle, "CloseReportsWindow"))) f();
}
