/*
 * Carries out test requests on live Qt widgets and reports the outcome as numbers or texts. A
 * request reaches a wrapper through SetParams, after the registry has made that wrapper from a
 * window handle or a widget; the UTC... methods then read the request's name and parameters and
 * press, set or read controls. A press that opens a modal dialog blocks until the dialog closes,
 * so a waiter is armed first and the dialog's show event answers the request from inside the
 * press. The handle table, the registry and the single waiter slot are shared by the whole
 * process.
 */
#include "utc/UTCWrapper.h"

#include "common/AdminGlyphs.h"
#include "grid/DialogPanel.h"
#include "grid/IPAddressEditors.h"
#include "grid/PatchedControls.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "grid/VelmSortedGrid.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace {

const char kHandleProperty[] = "_velm_utc_handle";

// Numbers start at 1, since 0 and -1 are taken, and next only grows, so the number of a destroyed
// window is not given out again. The QPointers turn null by themselves when a window dies; its
// entry stays until WindowOf meets it.
struct HandleTable {
  int next = 1;
  QHash<int, QPointer<QWidget>> windows;
  QPointer<QWidget> mainForm;
};

HandleTable& Handles() {
  static HandleTable t;
  return t;
}

class TWrapperManager : public IWrapperManager {
public:
  void RegisterWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) override {
    // The first registration of a class stays: a second one is ignored, and its factory will not
    // match in UnregisterWrapper either.
    if (!formClass || !wrapper || m_list.contains(formClass)) return;
    m_list.insert(formClass, wrapper);
  }
  TUTCGenericWrapper* GetWrapper(qintptr handle) override {
    // No window is involved, so the plain generic wrapper serves the requests that need none, such
    // as GetWndByClass. The caller owns the returned object, here and in the other overload.
    if (handle == -1) return new TUTCGenericWrapper();
    QWidget* w = handle == 0 ? UTCHandles::MainForm() : UTCHandles::WindowOf(int(handle));
    return w ? GetWrapper(w) : nullptr;
  }
  TUTCGenericWrapper* GetWrapper(QWidget* control) override {
    if (!control) return nullptr;
    // The lookup takes the widget's exact class and does not climb to its bases, so a derived form
    // without an entry of its own gets no wrapper.
    auto it = m_list.constFind(control->metaObject());
    return it == m_list.constEnd() ? nullptr : (*it)(control);
  }
  bool UnregisterWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) override {
    auto it = m_list.find(formClass);
    if (it == m_list.end() || *it != wrapper) return false;
    m_list.erase(it);
    return true;
  }

private:
  QHash<const QMetaObject*, TUTCWrapperFactory> m_list;
};

// Wrapper is a borrowed pointer. It stays valid because the wrapper's destructor calls
// DropModalWaiter, which empties the slot if it still holds that wrapper.
struct TModalFormWaiter {
  QString FormClass;
  TUTCGenericWrapper* Wrapper = nullptr;
};
std::unique_ptr<TModalFormWaiter> g_waiter;

}  // namespace

int UTCHandles::HandleOf(QWidget* window) {
  if (!window) return -1;
  // Tested before the stored number, so a window that was numbered earlier answers 0 once it is
  // the main form; WindowOf still finds it under the old number too.
  if (window == Handles().mainForm) return 0;
  bool ok = false;
  // The number lives on the window as a dynamic property, so repeated calls give the same one
  // without searching the table: the first window asked for gets 1 and keeps it, the next gets 2.
  int h = window->property(kHandleProperty).toInt(&ok);
  if (ok && h > 0) return h;
  h = Handles().next++;
  window->setProperty(kHandleProperty, h);
  Handles().windows.insert(h, window);
  return h;
}

QWidget* UTCHandles::WindowOf(int handle) {
  if (handle == 0) return Handles().mainForm;
  auto it = Handles().windows.find(handle);
  if (it == Handles().windows.end()) return nullptr;
  // The window has been destroyed since it was numbered; its entry is cleared out now, on lookup.
  if (!*it) {
    Handles().windows.erase(it);
    return nullptr;
  }
  return *it;
}

void UTCHandles::SetMainForm(QWidget* mainForm) { Handles().mainForm = mainForm; }
QWidget* UTCHandles::MainForm() { return Handles().mainForm; }

extern "C" IWrapperManager* UTC_GetWrapperManager() {
  static TWrapperManager manager;
  return &manager;
}

IWrapperManager* WrapperManager() { return UTC_GetWrapperManager(); }

void RegisterFormWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) {
  WrapperManager()->RegisterWrapper(formClass, wrapper);
}

bool UnregisterFormWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) {
  return WrapperManager()->UnregisterWrapper(formClass, wrapper);
}

namespace {
bool ClassNameIs(const QMetaObject* m, const QString& className) {
  // A controller names a class without the namespace our code puts it in.
  const QLatin1String full(m->className());
  if (className.compare(full, Qt::CaseInsensitive) == 0) return true;
  if (className.contains(QLatin1String("::"))) return false;
  const QString name = full;
  const qsizetype own = name.lastIndexOf(QLatin1String("::"));
  // Skips the two colons: in "A::B" own is 1, and mid(3) leaves "B".
  return own >= 0 && className.compare(name.mid(own + 2), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool WidgetIsOfClass(const QWidget* window, const QString& className) {
  for (const QMetaObject* m = window ? window->metaObject() : nullptr; m; m = m->superClass())
    if (ClassNameIs(m, className)) return true;
  return false;
}

// ---- generic wrapper ---------------------------------------------------------------------------

TUTCGenericWrapper::~TUTCGenericWrapper() { DropModalWaiter(this); }

void TUTCGenericWrapper::SetParams(TUTCRequest* request) { m_request = request; }

void TUTCGenericWrapper::SetResult(int value) {
  if (m_request) m_request->int_result = value;
}

// Answers the request at most once per wrapper, as m_fired is never reset. The request is detached
// before the callback runs, so afterwards CmdName, P2 and P3 are empty and SetResult does nothing:
// the result has to be set first.
void TUTCGenericWrapper::FireEvent() {
  if (m_fired) return;
  TUTCRequest* r = m_request;
  m_request = nullptr;
  m_fired = true;
  if (r && r->fire) {
    // The callback is moved out and the member cleared before the call, so code that runs inside
    // it cannot find and fire it again; a moved-from std::function alone is not guaranteed to be
    // empty.
    auto fire = std::move(r->fire);
    r->fire = nullptr;
    fire(*r);
  }
}

QString TUTCGenericWrapper::CmdName() const {
  return m_request ? QString::fromUtf8(m_request->name) : QString();
}
QString TUTCGenericWrapper::P2() const { return m_request ? QString::fromUtf8(m_request->p2) : QString(); }
QString TUTCGenericWrapper::P3() const { return m_request ? QString::fromUtf8(m_request->p3) : QString(); }

int TUTCGenericWrapper::UTCCommand() {
  const QString name = CmdName();
  if (name == QLatin1String("GetWndByClass")) return FindWindowByClassName(P2().left(255));
  if (name == QLatin1String("NetworkCableUnpluggedEmulation")) return 0;
  int answer = -1;
  // A false return means the name is not a layout command. The final -1 therefore looks the same
  // to the requester as a layout command that failed.
  if (UTCLayoutCommand(name, P2(), answer)) return answer;
  return -1;
}
bool TUTCGenericWrapper::UTCSet() { return false; }
QString TUTCGenericWrapper::UTCGet() {
  QString answer;
  if (UTCLayoutGet(CmdName(), P2(), answer)) return answer;
  return QStringLiteral("Error!!!");
}
bool TUTCGenericWrapper::UTCTableAdd() { return false; }
bool TUTCGenericWrapper::UTCTableFind() { return false; }
QString TUTCGenericWrapper::UTCTableGet() { return QStringLiteral("Error!!!"); }
bool TUTCGenericWrapper::UTCTableSet() { return false; }

bool TUTCGenericWrapper::KosherWindow(QWidget* window) {
  return window && window->isVisible() && window->isEnabled();
}

namespace {
// The first window that `matches`: top-level windows first, then the main window's child forms
// (the MDI children); its handle when it is visible and enabled, else -1.
template <typename Match>
int FirstWindow(Match matches) {
  QList<QWidget*> candidates = QApplication::topLevelWidgets();
  if (QWidget* main = UTCHandles::MainForm()) candidates += main->findChildren<QWidget*>();
  for (QWidget* w : candidates) {
    if (!matches(w)) continue;
    // The first match decides, even when it cannot be used: a hidden window of the class ahead of
    // a visible one gives -1. A usable match is numbered here if it has no handle yet.
    return TUTCGenericWrapper::KosherWindow(w) ? UTCHandles::HandleOf(w) : -1;
  }
  return -1;
}
}  // namespace

int TUTCGenericWrapper::FindWindowByClassName(const QString& className) {
  // The class's own name only: a window of a derived class is another window.
  return FirstWindow([&](QWidget* w) { return ClassNameIs(w->metaObject(), className); });
}

int TUTCGenericWrapper::FindWindow(const QMetaObject* formClass) {
  return FirstWindow([&](QWidget* w) {
    // A null formClass matches nothing, so the answer is -1.
    for (const QMetaObject* m = w->metaObject(); m && formClass; m = m->superClass())
      if (m == formClass) return true;
    return false;
  });
}

int TUTCGenericWrapper::ToInteger(const QString& text) {
  bool ok = false;
  // Blanks around the number are accepted, so " 12 " gives 12; an empty text, "1.5" or a number
  // beyond int fails and throws.
  const int v = text.trimmed().toInt(&ok);
  if (!ok) throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
  return v;
}

int TUTCGenericWrapper::SimpleAction(QAction* action) {
  if (!action) return -1;
  action->setEnabled(action->isEnabled());  // no separate update handler in this platform
  if (!action->isEnabled()) return -1;
  action->trigger();
  return 0;
}

// The search starts when trigger() returns, so the window has to be open by then. A dialog run
// modally would hold trigger() until it closes; ModalAction covers that case.
int TUTCGenericWrapper::WindowAction(QAction* action, const QString& className) {
  if (SimpleAction(action) != 0) return -1;
  return FindWindowByClassName(className);
}

int TUTCGenericWrapper::WindowAction(QAction* action, const QMetaObject* formClass) {
  if (SimpleAction(action) != 0) return -1;
  return FindWindow(formClass);
}

int TUTCGenericWrapper::ModalGridBtn(VelmGrid::TVelmStringGrid* grid, const QString& className) {
  if (!SetModalWaiter(className, this)) return -1;
  if (grid && grid->OnButtonClick) grid->OnButtonClick(grid);
  return 0;
}

int TUTCGenericWrapper::ApplyDialogPanel(VelmGrid::TDialogPanel* panel) {
  if (!panel || !panel->CanApply()) return -1;
  panel->Apply();
  return 0;
}

int TUTCGenericWrapper::CloseDialogPanel(VelmGrid::TDialogPanel* panel) {
  if (!panel || panel->DataChanged()) return -1;
  panel->CancelClose();
  return 0;
}

int TUTCGenericWrapper::ModalAction(QAction* action, const QString& className) {
  if (!action || !action->isEnabled()) return -1;
  // Armed only after the enabled check, so a refused press leaves no waiter behind, and before
  // trigger(), because the dialog shows while trigger() is still running.
  if (!SetModalWaiter(className, this)) return -1;
  action->trigger();
  // A dialog that appeared has already answered through FireEvent with its handle, so this -1
  // stands for a press that brought up no awaited dialog. Fired() tells the two apart.
  return -1;
}

int TUTCGenericWrapper::SimpleButton(QAbstractButton* button) {
  if (!button || !button->isEnabled()) return -1;
  // click() does not move the focus as a mouse press can. Moving it first lets the edit that loses
  // it finish its input; QLineEdit, for one, emits editingFinished then.
  button->setFocus();
  button->click();
  return 0;
}

int TUTCGenericWrapper::WindowButton(QAbstractButton* button, const QString& className) {
  if (!button || !button->isEnabled()) return -1;
  button->click();
  return FindWindowByClassName(className);
}

int TUTCGenericWrapper::ModalButton(QAbstractButton* button, const QString& className) {
  if (!button || !button->isEnabled()) return -1;
  if (!SetModalWaiter(className, this)) return -1;
  button->click();
  return -1;
}

// The first cast that fits decides how the value is written. The answer comes from reading the
// control back, so true means that the control kept the value, not merely that it was written.
bool TUTCGenericWrapper::SetText(QWidget* control, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(control)) {
    e->setText(text);
    // setText does not emit textEdited, so handlers that wait for typing would miss the change.
    // With a maximum length of 3, "abcd" is kept as "abc" and the comparison below gives false.
    emit e->textEdited(text);
    return e->text() == text;
  }
  if (auto* c = qobject_cast<VelmGrid::TPatchedComboBoxEx*>(control)) {
    // A value that is no item leaves no item selected; the answer compares the indexes.
    const int i = c->findText(text, Qt::MatchFixedString);
    // An unknown text gives i = -1, which clears the selection and compares equal below, so the
    // answer is true. The edit text is set afterwards because clearing the selection would wipe
    // it.
    c->setCurrentIndex(i);
    if (i < 0 && c->isEditable()) c->setEditText(text);
    if (i >= 0) emit c->activated(i);
    return c->currentIndex() == i;
  }
  if (auto* c = qobject_cast<QComboBox*>(control)) {
    int i = c->findText(text, Qt::MatchFixedString);
    if (i >= 0) {
      c->setCurrentIndex(i);
      // setCurrentIndex does not emit activated, the signal of a user's choice, so it is sent by
      // hand. A text that is no item leaves a box without editing unchanged.
      emit c->activated(i);
    } else if (c->isEditable()) {
      c->setEditText(text);
    }
    return c->currentText() == text;
  }
  if (auto* s = qobject_cast<QSpinBox*>(control)) {
    const int v = ToInteger(text);
    // setValue clamps to the range: with 0 to 100, "150" becomes 100 and the answer is false. A
    // text that is no integer has already thrown.
    s->setValue(v);
    return s->value() == v;
  }
  if (auto* s = qobject_cast<VelmGrid::TCustomVelmSpinEdit*>(control)) {
    const int v = ToInteger(text);
    s->SetValue(v);
    return s->GetValue() == v;
  }
  if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(control)) {
    ip->SetText(text);
    return ip->Text() == text;
  }
  if (auto* ip = qobject_cast<VelmGrid::TIPAddressEdit*>(control)) {
    ip->SetText(text);
    return ip->Text() == text;
  }
  if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
    p->setPlainText(text);
    return p->toPlainText() == text;
  }
  return false;
}

QString TUTCGenericWrapper::GetText(QWidget* control) {
  if (auto* e = qobject_cast<QLineEdit*>(control)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(control)) return c->currentText();
  if (auto* s = qobject_cast<QSpinBox*>(control)) return QString::number(s->value());
  if (auto* s = qobject_cast<VelmGrid::TCustomVelmSpinEdit*>(control)) return QString::number(s->GetValue());
  if (auto* ip = qobject_cast<VelmGrid::TCustomVelmIPAddress*>(control)) return ip->Text();
  if (auto* ip = qobject_cast<VelmGrid::TIPAddressEdit*>(control)) return ip->Text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(control)) return p->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(control))
    return b->isCheckable() ? (b->isChecked() ? QStringLiteral("True") : QStringLiteral("False")) : b->text();
  return QStringLiteral("Error!!!");
}

int TUTCGenericWrapper::DoCheckBox(QCheckBox* box, const QString& state) {
  if (!box || !box->isEnabled()) return -1;
  // Only "True", in any case, means on; every other text, "1" and "yes" included, means off.
  const bool on = state.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  // click() instead of setChecked(), so that clicked handlers run too. One of them may turn the
  // box back, hence the second look at the state.
  if (box->isChecked() != on) box->click();
  return box->isChecked() == on ? 0 : -1;
}

int TUTCGenericWrapper::ChangeTab(QTabWidget* pages, int index) {
  if (!pages || index < 0 || index >= pages->count()) return -1;
  pages->setCurrentIndex(index);
  return pages->currentIndex() == index ? 0 : -1;
}

// ---- form wrapper ------------------------------------------------------------------------------

namespace {
// The button that Escape stands for: marked as the cancel button, or a dialog's "Cancel".
bool IsCancelButton(QPushButton* button) {
  // A "cancel" property that is set decides alone: with false, even a button captioned "Cancel"
  // does not count. Without it the caption is compared after its mnemonic mark is removed, so
  // "&Cancel" matches.
  const QVariant marked = button->property("cancel");
  if (marked.isValid()) return marked.toBool();
  return button->text().remove(QLatin1Char('&')).compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
}
}  // namespace

TUTCFormWrapper::TUTCFormWrapper(QWidget* control) : FForm(control) {
  if (!IsForm(control)) throw EUTCInvalidCast(control, "a form");
}

TUTCFormWrapper::TUTCFormWrapper(TFrameOf frame) : FFrame(frame.frame) {}

bool TUTCFormWrapper::IsForm(const QWidget* control) {
  // A form inside an MDI area is not a window of its own; it is recognised by the QMdiSubWindow
  // that Qt puts around it.
  return control && (control->isWindow() || qobject_cast<const QMdiSubWindow*>(control->parentWidget()));
}

namespace {
QString UTCControlClassName(const QWidget* control) {
  return control ? QLatin1String(control->metaObject()->className()) : QStringLiteral("nothing");
}
}  // namespace

EUTCInvalidCast::EUTCInvalidCast(const QWidget* control, const char* expected)
    : std::runtime_error(QStringLiteral("Invalid class typecast: %1 is not %2")
                             .arg(UTCControlClassName(control), QLatin1String(expected))
                             .toStdString()) {}

int TUTCFormWrapper::UTCCommand() {
  const QString name = CmdName();
  // Empty for a frame's wrapper and once the form has been destroyed.
  if (!FForm) return -1;
  if (name == QLatin1String("Close")) {
    // The answer 0 says that closing was requested; a form whose closeEvent refuses stays open and
    // gets the same answer.
    FForm->close();
    return 0;
  }
  const bool def = name == QLatin1String("DefaultButton");
  if (def || name == QLatin1String("CancelButton")) {
    for (QAbstractButton* b : FForm->findChildren<QAbstractButton*>()) {
      auto* pb = qobject_cast<QPushButton*>(b);
      // Disabled buttons are passed over, so the search goes on to the next enabled match among
      // all descendants of the form.
      if (!pb || !pb->isEnabled()) continue;
      const bool match = def ? pb->isDefault() : IsCancelButton(pb);
      if (match) return SimpleButton(pb);
    }
    return -1;
  }
  return -1;
}

// Hands this wrapper's own request to a temporary wrapper for the control. That wrapper is
// destroyed on return, which also drops a waiter it armed and whose dialog never came.
TUTCResult TUTCFormWrapper::ProcessChildWrapper(QWidget* control) {
  TUTCResult r;
  std::unique_ptr<TUTCGenericWrapper> child(WrapperManager()->GetWrapper(control));
  if (!child) {
    // Set only when the control is null or its class has no wrapper; a refusal by the child shows
    // in the as_ fields instead.
    r.error = true;
    return r;
  }
  child->SetParams(Request());
  // Without a request the kind becomes -1 and ends in the default branch, as utc_help does; the
  // exception still frees the child through its unique_ptr.
  switch (Request() ? Request()->command : -1) {
    case utc_command: r.as_int = child->UTCCommand(); break;
    case utc_set: r.as_bool = child->UTCSet(); break;
    case utc_get: r.as_string = child->UTCGet(); break;
    case utc_table_add: r.as_bool = child->UTCTableAdd(); break;
    case utc_table_find: r.as_bool = child->UTCTableFind(); break;
    case utc_table_get: r.as_string = child->UTCTableGet(); break;
    case utc_table_set: r.as_bool = child->UTCTableSet(); break;
    default: throw std::logic_error("Unknown UTC command");
  }
  child->SetParams(nullptr);
  return r;
}

// ---- modal waiter ------------------------------------------------------------------------------

bool SetModalWaiter(const QString& className, TUTCGenericWrapper* wrapper) {
  // A second modal operation while one waits is a defect of the test: it reaches the program's
  // error display and presses nothing.
  if (g_waiter) throw std::logic_error("Assertion failure");
  g_waiter = std::make_unique<TModalFormWaiter>(TModalFormWaiter{className, wrapper});
  return true;
}

void CheckForModalWaiter(QWidget* form) {
  // A dialog of another class leaves the waiter armed, so a message that comes up first does not
  // use up the wait.
  if (!g_waiter || !WidgetIsOfClass(form, g_waiter->FormClass)) return;
  // The slot is emptied before the event fires, so a modal operation started from the callback can
  // arm its own waiter without hitting the assertion.
  std::unique_ptr<TModalFormWaiter> w = std::move(g_waiter);
  w->Wrapper->SetResult(UTCHandles::HandleOf(form));
  w->Wrapper->FireEvent();
}

void DropModalWaiter(TUTCGenericWrapper* wrapper) {
  // The owner is compared, so destroying an unrelated wrapper does not cancel someone else's wait.
  if (g_waiter && g_waiter->Wrapper == wrapper) g_waiter.reset();
}

bool ModalWaiterPending() { return bool(g_waiter); }

TUTCDialog::TUTCDialog(QWidget* parent) : QDialog(parent) {}

void TUTCDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // exec() shows the dialog before its event loop starts, so the request is answered here while
  // the pressing call is still inside click() or trigger(). A dialog shown non-modally leaves the
  // waiter alone.
  if (isModal()) CheckForModalWaiter(this);
}
