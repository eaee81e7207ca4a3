/*
 * Keeps the installed factory in a function-local static, built on first use, and returns null
 * while it is empty.
 */
#include "core/AdminSwitch.h"

namespace {
TAdminSwitchFactory& Factory() {
  static TAdminSwitchFactory f;
  return f;
}
}  // namespace

void SetAdminSwitchFactory(TAdminSwitchFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TAdminSwitch> CreateAdminSwitch(QMainWindow* mainForm, QMenu* switchMenu, QToolBar* bar) {
  return Factory() ? Factory()(mainForm, switchMenu, bar) : nullptr;
}
