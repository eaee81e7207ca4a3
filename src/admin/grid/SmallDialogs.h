// Small dialogs many windows open: one IPv4 address, a progress box for long loops, the reboot
// confirmation, changing and re-entering a password, and editing one name.
//
// What the dialogs need of the program around them (its error box, UI-test mode, simulator
// check, system name) comes through TSmallDialogsHost, which the program fills at start-up;
// unset, errors go to a plain message box and the checks answer false.
#pragma once

#include "AdminKitExport.h"
#include "utc/VelmDialog.h"

#include <QDialog>

#include <functional>
#include <stdexcept>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace VelmGrid {

class TCustomVelmIPAddress;
using TVelmIPAddress = TCustomVelmIPAddress;

struct VELM_ADMINKIT_EXPORT TSmallDialogsHost {
  std::function<void(const QString& message)> ShowError;
  std::function<bool()> IsUTCMode;
  std::function<bool()> IsSimulator;
  std::function<QString()> SystemName;
  static TSmallDialogsHost& Instance();
};

// Raised by a password verification procedure; shown in the error box, the dialog stays open.
class VELM_ADMINKIT_EXPORT EPasswordError : public std::runtime_error {
 public:
  explicit EPasswordError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
  QString Message() const { return FMessage; }

 private:
  QString FMessage;
};

using TVerifyPasswordProc = std::function<void(const QString& newPassword, const QString& oldPassword)>;
using TDiscardChangesProcedure = std::function<void()>;

// The internal messages of the progress box (sent to every window of the program).
constexpr quint32 VELM_PROGRESS_STEP = 2232;
constexpr quint32 VELM_STOP_PROGRESS = 2235;

class VELM_ADMINKIT_EXPORT TdlgInputIP : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgInputIP(QWidget* parent = nullptr);
  quint32 IPAddress() const;
  void SetIPAddress(quint32 ip);
  void SetPromptText(const QString& text);
  void SetCaption(const QString& text) { setWindowTitle(text); }
  TVelmIPAddress* velmip() const { return FIP; }
  QPushButton* OKBtn() const { return FOk; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* FPrompt;
  TVelmIPAddress* FIP;
  QPushButton* FOk;
};

// Modeless progress box: frameless and on top, closed only by StopProgress (or its Cancel button).
class VELM_ADMINKIT_EXPORT TdlgProgress : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgProgress(QWidget* parent = nullptr);
  ~TdlgProgress() override;
  void StartProgress(int count, const QString& caption, bool showCancel);
  void StepIt();
  void StopProgress();
  QProgressBar* pbProgress() const { return FBar; }
  QLabel* lblProgressCaption() const { return FCaption; }
  QPushButton* CancelButton() const { return FCancel; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* FCaption;
  QProgressBar* FBar;
  QPushButton* FCancel;
  bool FCursorSet = false;
  bool FStopping = false;
};

class VELM_ADMINKIT_EXPORT TdlgRebootConfirm : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgRebootConfirm(QWidget* parent = nullptr);
  void SetNames(const QString& actionName, const QString& systemName);
  QLabel* lblWarning() const { return FWarning; }
  QPushButton* btnOk() const { return FReboot; }
  QPushButton* btnDiscard() const { return FDiscard; }
  QPushButton* btnCancel() const { return FCancel; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* FWarning;
  QPushButton* FReboot;
  QPushButton* FDiscard;
  QPushButton* FCancel;
};

// True exactly when the administrator chooses to reboot; "Discard Changes" calls discardProc.
VELM_ADMINKIT_EXPORT bool IsRebootConfirmed(const QString& actionName, const QString& systemName,
                                            const TDiscardChangesProcedure& discardProc);

class VELM_ADMINKIT_EXPORT TdlgUserPassword : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgUserPassword(QWidget* parent = nullptr);
  void RestrictEdits(int maxLength);
  QLineEdit* meOldPassword() const { return FOld; }
  QLineEdit* meNewPassword() const { return FNew; }
  QLineEdit* meConfirmPassword() const { return FConfirm; }
  QPushButton* btnOk() const { return FOk; }
  TVerifyPasswordProc VerifyProc;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void btnOkClick();
  QLineEdit* FOld;
  QLineEdit* FNew;
  QLineEdit* FConfirm;
  QPushButton* FOk;
};

VELM_ADMINKIT_EXPORT bool ShowChangePwdDlg(QWidget* caller, const QString& caption, int maxPassLength,
                                           const TVerifyPasswordProc& verifyProc, QString& newPassword);
VELM_ADMINKIT_EXPORT bool ShowChangePwdDlg(QWidget* caller, const QString& caption, int maxPassLength,
                                           const TVerifyPasswordProc& verifyProc);

class VELM_ADMINKIT_EXPORT TConfirmPasswordDlg : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TConfirmPasswordDlg(QWidget* parent = nullptr);
  QLabel* labelPrompt() const { return FPrompt; }
  QLineEdit* Password() const { return FPassword; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* FPrompt;
  QLineEdit* FPassword;
};

// True when the administrator confirms with OK and the text equals correctPassword exactly.
VELM_ADMINKIT_EXPORT bool ConfirmPassword(const QString& prompt, const QString& correctPassword);

class VELM_ADMINKIT_EXPORT TdlgTextNameEdit : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TdlgTextNameEdit(QWidget* parent = nullptr);
  QLineEdit* edTextName() const { return FName; }
  QPushButton* btnOk() const { return FOk; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* FName;
  QPushButton* FOk;
};

}  // namespace VelmGrid
