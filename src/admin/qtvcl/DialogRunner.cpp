/*
 * Answers modal dialogs from a first-in, first-out queue of scripts kept in one process-wide
 * state, next to a log of what was asked. Both entry points write to the log, then take the front
 * script; without one they return a default when headless, or else run the real modal loop. A
 * script therefore has to be queued before the call that opens its dialog.
 */
#include "DialogRunner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <exception>
#include <optional>

namespace qtvcl {

namespace {
struct State {
  std::deque<DialogRunner::Script> scripts;
  QStringList asked;
  // While unset, the platform name decides; once SetHeadless has stored a value, that value wins.
  std::optional<bool> headless;
};
State& state() {
  static State s;
  return s;
}

std::optional<DialogRunner::Script> takeScript() {
  auto& s = state().scripts;
  if (s.empty()) return std::nullopt;
  // Taken off the queue before it runs, so a script that opens another dialog gets the next answer
  // and not its own again.
  DialogRunner::Script script = std::move(s.front());
  s.pop_front();
  return script;
}

// Closes the dialog with the script's answer as soon as the modal loop runs.
int runScripted(QDialog* dialog, const DialogRunner::Script& script) {
  QPointer<QDialog> guard(dialog);
  QTimer timer;
  timer.setSingleShot(true);
  // A zero interval fires on the first pass of the event loop that exec() starts, so the script
  // finds the dialog already open.
  timer.setInterval(0);
  std::exception_ptr failure;
  QObject::connect(&timer, &QTimer::timeout, dialog, [guard, script, &failure] {
    if (!guard) return;
    int answer = QDialog::Rejected;
    try {
      answer = script(guard.data());
    } catch (...) {
      // Exceptions must not cross the modal event loop: close, then rethrow after exec().
      failure = std::current_exception();
      if (guard) guard->reject();
      return;
    }
    if (!guard || !guard->isVisible()) return;  // the script closed it already
    if (auto* box = qobject_cast<QMessageBox*>(guard.data())) {
      // Clicking the real button makes clickedButton() report it to MessageBox. An answer that
      // matches no button of the box goes to done() below.
      if (QAbstractButton* b = box->button(static_cast<QMessageBox::StandardButton>(answer))) {
        b->click();
        return;
      }
    }
    guard->done(answer);
  });
  timer.start();
  const int result = dialog->exec();
  timer.stop();
  if (failure) std::rethrow_exception(failure);
  return result;
}
}  // namespace

bool DialogRunner::IsHeadless() {
  auto& s = state();
  if (s.headless) return *s.headless;
  const QString p = QGuiApplication::platformName();
  return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

void DialogRunner::SetHeadless(bool on) { state().headless = on; }

int DialogRunner::ExecModal(QDialog* dialog) {
  // A null dialog is neither logged nor allowed to use up a queued script.
  if (!dialog) return QDialog::Rejected;
  state().asked << dialog->windowTitle() + QStringLiteral(": ") + QString();
  if (auto script = takeScript()) return runScripted(dialog, *script);
  if (IsHeadless()) return QDialog::Rejected;
  return dialog->exec();
}

QMessageBox::StandardButton DialogRunner::MessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                     const QString& text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton) {
  state().asked << title + QStringLiteral(": ") + text;
  QMessageBox box(icon, title, text, buttons, parent);
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  auto escapeAnswer = [&]() -> QMessageBox::StandardButton {
    // The button the box gives to Escape: Cancel, else No, else the only button.
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort, QMessageBox::Close})
      if (buttons.testFlag(b)) return b;
    // A box with only OK has none of the four buttons above, so it answers the default button if
    // one was given, or else its first button.
    if (defaultButton != QMessageBox::NoButton) return defaultButton;
    for (QAbstractButton* b : box.buttons()) return box.standardButton(b);
    return QMessageBox::NoButton;
  };
  std::optional<Script> script = takeScript();
  if (!script && IsHeadless()) return defaultButton != QMessageBox::NoButton ? defaultButton : escapeAnswer();
  const int r = script ? runScripted(&box, *script) : box.exec();
  if (QAbstractButton* clicked = box.clickedButton()) return box.standardButton(clicked);
  // Reached when no button was clicked. Rejected (0) scripted for a Yes/No box names no button,
  // fails this test too, and ends as No through escapeAnswer.
  if (buttons.testFlag(static_cast<QMessageBox::StandardButton>(r))) return static_cast<QMessageBox::StandardButton>(r);
  return escapeAnswer();
}

void DialogRunner::PushAnswer(int result) {
  // A fixed answer is stored as a script that ignores its dialog, so answers and scripts share one
  // queue and keep their order.
  state().scripts.push_back([result](QDialog*) { return result; });
}

void DialogRunner::PushScript(Script script) { state().scripts.push_back(std::move(script)); }

int DialogRunner::PendingAnswers() { return int(state().scripts.size()); }

// Empties the queue and the log but keeps a headless setting made with SetHeadless.
void DialogRunner::ClearScript() {
  state().scripts.clear();
  state().asked.clear();
}

QStringList DialogRunner::Asked() { return state().asked; }

}  // namespace qtvcl
