/*
 * Shows the program's message boxes and turns the pressed button into an mr... result. The Show...
 * helpers only choose kind and buttons; all of them end in the longer VelmMessageDlg, which either
 * records the box and answers it by itself in UTC mode or runs it through DialogRunner. The
 * discard helpers at the end use the same boxes to decide whether a window reloads, closes or
 * stays as it is.
 */
#include "core/MessageDlg.h"

#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "core/VelmConnection.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/TextRules.h"

#include "uilib/UTC_Mode.h"

#include <QApplication>
#include <QCloseEvent>

namespace {

QStringList& Suppressed() {
  static QStringList list;
  return list;
}

// Filled in step with Suppressed(), so the same index in both lists belongs to the same box.
QStringList& SuppressedCaptions() {
  static QStringList list;
  return list;
}

QString KindTitle(TMsgDlgType type) {
  return type == mtWarning       ? QStringLiteral("Warning")
         : type == mtError       ? QStringLiteral("Error")
         : type == mtInformation ? QStringLiteral("Information")
                                 : QStringLiteral("Confirm");
}

// The order of the tests is the priority: mbYes | mbNo | mbCancel answers mrYes, mbOK | mbCancel
// answers mrOk. A set without any of these four, such as mbRetry | mbAbort, answers mrCancel even
// though no Cancel button was offered.
int UTCAnswer(unsigned buttons) {
  if (buttons & mbYes) return mrYes;
  if (buttons & mbOK) return mrOk;
  if (buttons & mbAll) return mrAll;
  if (buttons & mbYesToAll) return mrYesToAll;
  return mrCancel;
}

struct ButtonMap {
  unsigned Btn;
  QMessageBox::StandardButton Std;
  int Result;
};
// mbAll and mbYesToAll share one Qt button, so the way back depends on the row order and the mask:
// a box with only mbYesToAll gives mrYesToAll, one with both gives mrAll because that row comes
// first.
const ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},          {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},             {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll}, {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
    {mbHelp, QMessageBox::Help, mrHelp},       {mbClose, QMessageBox::Close, mrClose},
};

// While a box with a help context is shown, the box carries that context: the help module's
// binding of its Help button then asks for that topic (and for no other).
class TBoxHelpContext : public QObject {
public:
  // The box is created inside DialogRunner and cannot be reached from here, so the filter watches
  // the whole application. A context of 0 installs nothing.
  explicit TBoxHelpContext(int context) : m_context(context) {
    if (m_context > 0 && qApp) qApp->installEventFilter(this);
  }
  ~TBoxHelpContext() override {
    if (m_context > 0 && qApp) qApp->removeEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Polish || e->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched); box && !box->property("HelpContext").isValid())
        box->setProperty("HelpContext", m_context);
    // False lets the event go on to its receiver; true would swallow the box's own Show event.
    return false;
  }

private:
  int m_context;
};

}  // namespace

QStringList SuppressedMessages() { return Suppressed(); }
QStringList SuppressedMessageCaptions() { return SuppressedCaptions(); }

int VelmMessageDlg(const QString& message, TMsgDlgType type, unsigned buttons, int helpCtx, const QString& title) {
  return VelmMessageDlg(nullptr, title, message, type, buttons, helpCtx);
}

int VelmMessageDlg(QWidget* owner, const QString& caption, const QString& message, TMsgDlgType type, unsigned buttons,
                   int helpCtx, unsigned defaultBtn) {
  const QString title = caption.isEmpty() ? KindTitle(type) : caption;
  if (CMN_Is_UTC_Mode(nullptr)) {
    Suppressed().append(message);
    SuppressedCaptions().append(title);
    // Indexed by the type, so the order must match the enumerators of TMsgDlgType.
    static const char* const kKinds[] = {"warning", "error", "information", "confirmation"};
    __DP(QStringLiteral("UTC"), 1,
         QStringLiteral("Message box answered without showing (%1): ").arg(QLatin1String(kKinds[type])) + message);
    return UTCAnswer(buttons);
  }
  QMessageBox::StandardButtons std;
  QMessageBox::StandardButton byEnter = QMessageBox::NoButton;
  // defaultBtn counts only when it is also in buttons: with mbYes | mbNo, a default of mbNo makes
  // Enter press No, while mbCancel leaves NoButton.
  for (const ButtonMap& b : kButtons) {
    if (buttons & b.Btn) std |= b.Std;
    if (buttons & defaultBtn & b.Btn) byEnter = b.Std;
  }
  QMessageBox::Icon icon = type == mtWarning     ? QMessageBox::Warning
                           : type == mtError     ? QMessageBox::Critical
                           : type == mtInformation ? QMessageBox::Information
                                                 : QMessageBox::Question;
  // The box carries its help context: F1 in it, and its Help button when the buttons include one,
  // ask for that topic (through the help module); Help keeps the box.
  const TBoxHelpContext boxHelp(helpCtx);
  // Only Help runs another round; any other answer leaves the loop with a result.
  for (;;) {
    const QMessageBox::StandardButton r =
        qtvcl::DialogRunner::MessageBox(owner && owner->isVisible() ? owner : QApplication::activeWindow(), icon, title, message, std,
                                        byEnter);
    if (r == QMessageBox::Help && (buttons & mbHelp)) {
      // Unattended runs answer once more only when a script asks for it.
      if (qtvcl::DialogRunner::IsHeadless() && qtvcl::DialogRunner::PendingAnswers() == 0) return mrHelp;
      continue;
    }
    for (const ButtonMap& b : kButtons)
      if (b.Std == r && (buttons & b.Btn)) return b.Result;
    // An answer that matches no offered button ends here, so even a Yes/No box can return
    // mrCancel. Callers should test for the answer they need, as DiscardConfirmed does with mrYes.
    return mrCancel;
  }
}

int ShowInfoDlg(const QString& m, bool cancelBtn, int h) {
  return VelmMessageDlg(m, mtInformation, mbOK | (cancelBtn ? mbCancel : 0u), h);
}
int ShowErrorDlg(const QString& m, int h) { return VelmMessageDlg(m, mtError, mbOK, h); }
int ShowWarningDlg(const QString& m, int h) { return VelmMessageDlg(m, mtWarning, mbOK, h); }
int ShowWarningQuestionDlg(const QString& m, int h) { return VelmMessageDlg(m, mtWarning, mbYes | mbNo, h); }
int ShowQuestionDlg(const QString& m, bool cancelBtn, int h) {
  return VelmMessageDlg(m, mtConfirmation, mbYes | mbNo | (cancelBtn ? mbCancel : 0u), h);
}

int ShowInfoDlgFmt(const QString& f, const QVariantList& a, bool cancelBtn, int h) {
  return ShowInfoDlg(qtvcl::TextRules::Format(f, a), cancelBtn, h);
}
int ShowErrorDlgFmt(const QString& f, const QVariantList& a, int h) { return ShowErrorDlg(qtvcl::TextRules::Format(f, a), h); }
int ShowWarningDlgFmt(const QString& f, const QVariantList& a, int h) {
  return ShowWarningDlg(qtvcl::TextRules::Format(f, a), h);
}
int ShowWarningQuestionDlgFmt(const QString& f, const QVariantList& a, int h) {
  return ShowWarningQuestionDlg(qtvcl::TextRules::Format(f, a), h);
}
int ShowQuestionDlgFmt(const QString& f, const QVariantList& a, bool cancelBtn, int h) {
  return ShowQuestionDlg(qtvcl::TextRules::Format(f, a), cancelBtn, h);
}

// Without a connection object the box is still shown; only an existing connection that reports
// itself broken silences it.
void ShowError(const QString& message) {
  TConnection* c = VelmConnection();
  if (!c || !c->ConnectionBroken()) VelmMessageDlg(message, mtError, mbOK, 0);
}

bool DiscardConfirmed() { return ShowQuestionDlg(QStringLiteral("Discard Changes?"), false, 0) == mrYes; }

// True means the administrator agreed to discard, not that the reload worked: it is also returned
// after a library error was shown. Other exception types pass through to the caller.
bool DiscardAndReload(const std::function<void()>& reload) {
  if (!DiscardConfirmed()) return false;
  try {
    reload();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return true;
}

// With changes the window stays open whatever the answer is; only the unchanged case closes it.
void CloseOrDiscard(QWidget* window, bool changed, const std::function<void()>& reload) {
  if (changed) DiscardAndReload(reload);
  else window->close();
}

// The question is asked only when there are edits. Ignoring the event is what keeps the window
// open, so the caller must pass the event it is handling.
bool CloseAllowed(QCloseEvent* e, bool changed) {
  if (changed && !DiscardConfirmed()) {
    e->ignore();
    return false;
  }
  return true;
}

// The two constants are defined apart but must stay equal; changing one alone stops the build
// here.
static_assert(kVelmDialogReconnectMessage == VELM_ADMIN_DISPATH_RECONNECT);
static_assert(mrCancel == 2);
