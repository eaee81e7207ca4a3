// Runs modal dialogs and message boxes. Tests script the answers: each queued answer closes
// the next modal dialog with that result once its modal loop runs. Without a queued answer on a
// headless platform (offscreen, minimal) nothing blocks: the dialog is not run and the default
// answer is returned. Every question asked is recorded.
#pragma once

#include "AdminKitExport.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

namespace qtvcl {

class VELM_ADMINKIT_EXPORT DialogRunner {
public:
  // A script sees the dialog (already shown, inside its modal loop) and returns its result.
  using Script = std::function<int(QDialog*)>;

  // Runs the dialog modally and returns its result code.
  static int ExecModal(QDialog* dialog);

  // A message box with standard buttons; returns the button chosen (the Escape button's when
  // the box is closed otherwise).
  static QMessageBox::StandardButton MessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

  // Scripting (tests). For a message box an answer naming one of its standard buttons clicks it.
  static void PushAnswer(int result);
  static void PushScript(Script script);
  static int PendingAnswers();
  static void ClearScript();
  // "title: text" of every dialog and message box run since the last ClearScript.
  static QStringList Asked();

  // Whether unscripted dialogs return their default at once (true by default on headless platforms).
  static bool IsHeadless();
  static void SetHeadless(bool on);
};

}  // namespace qtvcl
