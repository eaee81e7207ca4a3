#include "DPFrame.h"

#include <QApplication>
#include <QTabWidget>
#include <QVariant>

#include <stdexcept>

#include "DPFeatureFrame.h"
#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "qtvcl/DialogRunner.h"

namespace {

std::unique_ptr<TBasicFrameHelper> make_basic_helper(TPluginFrame* frame) {
  return std::make_unique<TBasicFrameHelper>(frame);
}

TConflictLevel to_level(TDeviceConflictLevel l) {
  switch (l) {
    case dclWarning: return clvWarning;
    case dclError: return clvError;
    default: return clvNone;
  }
}

}  // namespace

TPluginFrame::TPluginFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : QFrame(owner), FModule(module), FContainer(container) {
  setFocusPolicy(Qt::ClickFocus);  // so a display's end can take the focus from an edited control
  // Leaving the frame (another profile, OK) with a refused text on a page behind another shows it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // No new focus widget: a page changing in front, or the window going inactive.
    if (!FDisplaying || !old || !now || (old != this && !isAncestorOf(old))) return;
    if (now == this || isAncestorOf(now)) return;
    // A list, menu or dialog opened from the frame is not leaving it.
    if (now->window() != window()) return;
    ShowInputErrorControl(false);
  });
}

TPluginFrame::~TPluginFrame() {
  // A frame deleted with its parent, not through FreePluginFrame: end the display without the
  // derived frame's hooks, which are gone.
  disconnect(qApp, nullptr, this, nullptr);
  FPluginObjectProxy.reset();
  FDisplaying = false;
}

void TPluginFrame::AfterConstruction() {
  if (FStarted) return;
  FHelper = GetFrameHelperClass()(this);
  setProperty(DP_FRAME_PROPERTY, QVariant::fromValue(reinterpret_cast<quintptr>(FrameIntf())));
  FStarted = true;
  StartupControls();
}

void TPluginFrame::BeforeDestruction() {
  if (!FStarted) return;
  FStarted = false;
  ShutdownControls();
  if (FDisplaying) DisplayFinalize();
  for (TPluginFeatureFrame* f : FeatureFrames()) f->BeforeDestruction();
}

TFrameHelperClass TPluginFrame::GetFrameHelperClass() const { return &make_basic_helper; }

QList<TPluginFeatureFrame*> TPluginFrame::FeatureFrames() const { return findChildren<TPluginFeatureFrame*>(); }

bool TPluginFrame::PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) { return false; }

bool TPluginFrame::DisplayInitialize(TPluginFrameFlags flags) {
  if (FDisplaying) DisplayFinalize();
  FCurrentModified = false;
  FCurrentConflict.Clear();
  FFlags = flags;
  FSilentMode = true;
  FSilentModeHistory.clear();

  CreatePluginObjectProxy(FPluginObjectProxy);
  if (!FPluginObjectProxy) throw std::logic_error("Assertion failure");
  FPluginObjectProxy->Initialize(flags, false);

  const QList<TPluginFeatureFrame*> features = FeatureFrames();
  for (TPluginFeatureFrame* f : features) f->FrameInitialize(this);
  InitControls();
  for (TPluginFeatureFrame* f : features) f->InitControls();
  EnDisableControls();
  Validate();

  FSilentMode = false;
  FSilentModeHistory.clear();
  FIsNew = (flags & PluginFrameFlag(pffCreating)) != 0;
  UpdateModifiedState(FIsNew);
  UpdateConflictState();
  FDisplaying = true;
  return true;
}

void TPluginFrame::DisplayFinalize() {
  if (focusPolicy() != Qt::NoFocus) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus)) setFocus();
  }
  DoneControls();
  const QList<TPluginFeatureFrame*> features = FeatureFrames();
  for (TPluginFeatureFrame* f : features) f->DoneControls();
  for (TPluginFeatureFrame* f : features) f->FrameFinalize();
  FPluginObjectProxy.reset();
  FDisplaying = false;
}

void TPluginFrame::InitControls() {
  if (FPluginObjectProxy && FPluginObjectProxy->KDBTreeUsed() && !FPluginObjectProxy->CustomLoaded())
    ShowCustomFieldsWarning();
}

void TPluginFrame::ShowCustomFieldsWarning() {
  qtvcl::DialogRunner::MessageBox(nullptr, QMessageBox::Warning, sCantLoadCustomFields_Title,
                                  sCantLoadCustomFields_Msg, QMessageBox::Ok);
}

void TPluginFrame::EnDisableControls() {
  for (TPluginFeatureFrame* f : FeatureFrames()) f->EnDisableControls();
}

bool TPluginFrame::Validate() {
  if (!FPluginObjectProxy) return true;
  FPluginObjectProxy->Validate();
  const TDeviceConflict& c = FPluginObjectProxy->Conflict();
  if (!c.Equals(FCurrentConflict)) {
    FCurrentConflict.Assign(c);
    UpdateConflictState();
  }
  return c.Level != dclError;
}

bool TPluginFrame::ValidateSetModified() {
  const bool ok = Validate();
  UpdateModifiedStateIfNeeded(true);
  return ok;
}

bool TPluginFrame::FlushChanges(bool force) {
  const bool valid = Validate();
  if (!valid) ShowInputErrorControl(true);
  const bool write = valid || force;
  if (write && FPluginObjectProxy) {
    if (!FPluginObjectProxy->FlushChanges()) {
      // Nothing was stored: the failure is the frame's conflict and the changes stay unsaved.
      FCurrentConflict.Assign(FPluginObjectProxy->Conflict());
      UpdateConflictState();
      return false;
    }
    if (FCurrentModified) UpdateModifiedState(false);
  }
  return write;
}

void TPluginFrame::ShowInputErrorControl(bool focus) {
  if (FCurrentConflict.Level != dclError || !IsConflictExternal(FCurrentConflict)) return;
  QObject* object = FCurrentConflict.AObject;
  if (!object || !object->isWidgetType() || !isAncestorOf(static_cast<QWidget*>(object))) return;
  auto* control = static_cast<QWidget*>(object);
  for (QWidget* page = control; page && page != this; page = page->parentWidget()) {
    QWidget* stack = page->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (tabs && tabs->indexOf(page) >= 0 && tabs->currentWidget() != page) tabs->setCurrentWidget(page);
  }
  if (focus && control->isVisible() && control->isEnabled()) control->setFocus();
}

void TPluginFrame::UpdateConflictState() {
  if (FSilentMode || !FContainer) return;
  const TConflictKind kind = IsConflictExternal(FCurrentConflict) ? ckdUserInput : ckdLogical;
  FContainer->SetConflict(to_level(FCurrentConflict.Level), kind, FCurrentConflict.Message.constData());
}

void TPluginFrame::UpdateModifiedState(bool modified) {
  if (FSilentMode) return;
  if (FContainer) {
    FContainer->SetModified(modified);
    FCurrentModified = modified;
  }
}

void TPluginFrame::UpdateModifiedStateIfNeeded(bool modified) {
  if (modified != FCurrentModified) UpdateModifiedState(modified);
}

bool TPluginFrame::PushSilentMode(bool value) {
  FSilentModeHistory.push_back(FSilentMode);
  FSilentMode = value;
  return FSilentMode;
}

bool TPluginFrame::PopSilentMode() {
  if (!FSilentModeHistory.empty()) {
    FSilentMode = FSilentModeHistory.back();
    FSilentModeHistory.pop_back();
  }
  return FSilentMode;
}

bool TPluginFrame::IsConflictExternal(const TDeviceConflict& conflict) const {
  auto* ext = dynamic_cast<TExtPluginObjectProxy*>(FPluginObjectProxy.get());
  if (!ext) return false;
  TDeviceConflictList& list = ext->ExternalConflicts();
  for (int i = 0; i < list.Count(); ++i)
    if (list.Items(i)->Equals(conflict)) return true;
  return false;
}

bool TPluginFrame::ProcessInputError(bool isError, const TDeviceConflict& conflict) {
  auto* ext = dynamic_cast<TExtPluginObjectProxy*>(FPluginObjectProxy.get());
  if (!ext) return !isError;
  TDeviceConflictList& list = ext->ExternalConflicts();
  const int i = list.FindByObject(conflict.AObject);
  if (i >= 0 && !isError) {
    list.Remove(list.Items(i));
  } else if (i < 0 && isError) {
    list.Add(conflict.Clone());
  } else if (i >= 0 && isError) {
    list.Items(i)->Level = conflict.Level;
    list.Items(i)->Message = conflict.Message;
  }
  return !isError;
}

bool TPluginFrame::ProcessInputError(bool isError, QObject* control, const QString& message,
                                     TDeviceConflictLevel level) {
  return ProcessInputError(isError, TDeviceConflict(level, message, control));
}

void FreePluginFrame(TPluginFrame* frame) {
  if (!frame) return;
  frame->BeforeDestruction();
  delete frame;
}

TPluginFrame* AsPluginFrame(QObject* object) { return qobject_cast<TPluginFrame*>(object); }
