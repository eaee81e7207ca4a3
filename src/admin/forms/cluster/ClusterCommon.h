// What the group, cluster and expansion-unit windows share: a system call whose failure is shown
// to the administrator, and the new-password dialog of the group and of the slaves.
#pragma once

#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

class QLineEdit;
class QPushButton;

namespace VelmCluster {

// Runs f; a failure of the system call is shown, never thrown on.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// The new password twice; "OK" only while both are given and equal. The current password is the
// system's to check, never compared here against a stored copy.
class TNewPasswordDlg : public TVelmDialog {
public:
  TNewPasswordDlg(QWidget* parent, const QString& objectName, const QString& title);
  QString Password() const;

  QLineEdit* edNew = nullptr;
  QLineEdit* edConfirm = nullptr;
  QPushButton* ok = nullptr;
};

}  // namespace VelmCluster
