// "Change Login": another administrator logs in on the open connection without restarting the
// program.
#pragma once

#include "core/MessageDlg.h"

namespace VelmGrid {
class THistoryCombo;
}
class QLineEdit;
class QPushButton;

class TdlgChangeLogin : public TVelmDialog {
  Q_OBJECT
public:
  // Drop-down entries shown and history entries kept.
  static constexpr int kShownHistory = 50;
  static constexpr int kKeptHistory = 500;

  explicit TdlgChangeLogin(QWidget* parent = nullptr);

  VelmGrid::THistoryCombo* cbUserName = nullptr;
  QLineEdit* edPassword = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

  void btnOKClick();
  // Runs the dialog; after OK every window re-applies its rights (VELM_ADMIN_RELOGIN).
  static bool CreateAndShow(QWidget* owner);
};
